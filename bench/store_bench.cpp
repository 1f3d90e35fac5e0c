// store costs that a user can feel: adding a message (appended to MsgDb.dat at once), loading
// a long history at start, looking contacts up, and filling the image cache at start.
#include "codec/share.h"
#include "store/history_store.h"
#include "store/contact_store.h"
#include "store/image_cache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace telmir;

namespace {

// n as 32 zero-padded hex digits, e.g. 255 gives thirty zeros followed by "ff".
QString signOf(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

// n % 50 gives 50 distinct senders; the timestamp is fixed and only the text and the read flag
// vary.
telmir::HistoryMessage Message(int n, bool read)
{
    return telmir::HistoryMessage {signOf(n % 50), QStringLiteral("第%1条消息, a typical short chat line").arg(n),
                                   QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), false, read};
}

// A private home folder for one benchmark.
struct Home {
    QTemporaryDir dir;
    // Points the global folders at this temporary directory. So each benchmark must build its Home
    // before any store, and its files vanish when Home goes out of scope.
    Home()
    {
        homeFolder = dir.path();
        programFolder = dir.filePath(QStringLiteral("program"));
        userFolderName = localAddress = QStringLiteral("127.0.0.1");
        QDir().mkpath(userFolder());
    }
};

void addMessageToDisk(benchmark::State& state)
{
    Home home;
    HistoryStore chats;
    chats.load();
    const telmir::HistoryMessage message = Message(1, false);
    for (auto _ : state)
        chats.addMessage(message);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(addMessageToDisk);

void loadHistory(benchmark::State& state)
{
    Home home;
    {
        HistoryStore chats;
        for (int n = 0; n < state.range(0); ++n)
            chats.addMessage(Message(n, true));
        chats.save();
    }
    for (auto _ : state) {
        HistoryStore chats;
        chats.load();
        benchmark::DoNotOptimize(chats.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(loadHistory)->Arg(10000)->Unit(benchmark::kMillisecond);

void recentSignsOfLongHistory(benchmark::State& state)
{
    Home home;
    HistoryStore chats;
    // Never saved: recentSigns runs over 10000 messages in memory that share 50 signs.
    for (int n = 0; n < 10000; ++n)
        chats.addMessage(Message(n, true));
    for (auto _ : state)
        benchmark::DoNotOptimize(chats.recentSigns());
}
BENCHMARK(recentSignsOfLongHistory);

void contactLookup(benchmark::State& state)
{
    Home home;
    ContactStore users;
    for (int n = 0; n < state.range(0); ++n)
        users.add(signOf(n));
    ContactRecord record;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(users.get(signOf(n++ % state.range(0)), record));
}
BENCHMARK(contactLookup)->Arg(250);

void fillImageCache(benchmark::State& state)
{
    Home home;
    for (int n = 0; n < state.range(0); ++n) {
        QFile file(QDir(userImagesFolder()).filePath(QStringLiteral("%1.jpg").arg(n)));
        QDir().mkpath(userImagesFolder());
        file.open(QIODevice::WriteOnly);
        // Each file holds its own byte value and number, so no two files have the same contents.
        file.write(QByteArray(20 * 1024, char(n)) + QByteArray::number(n)); // 20 KB pictures
    }
    for (auto _ : state) {
        // A fresh cache on each iteration, so every iteration reads all the files.
        ImageCache cache;
        cache.loadCache();
        benchmark::DoNotOptimize(cache.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(fillImageCache)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
