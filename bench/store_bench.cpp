// Store costs that a user can feel: adding a message (appended to MsgDb.dat at once), loading
// a long history at start, looking contacts up, and filling the image cache at start.
#include "codec/share.h"
#include "store/chat_store.h"
#include "store/contact_store.h"
#include "store/image_cache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString Sign(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

telmir::HistoryMessage Message(int n, bool read)
{
    return telmir::HistoryMessage{Sign(n % 50), QStringLiteral("第%1条消息, a typical short chat line").arg(n),
                                  QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), false, read};
}

// A private home folder for one benchmark.
struct THome {
    QTemporaryDir dir;
    THome()
    {
        HomeFolder = dir.path();
        ProgramFolder = dir.filePath(QStringLiteral("program"));
        UserFolderName = LocalAddress = QStringLiteral("127.0.0.1");
        QDir().mkpath(UserFolder());
    }
};

void AddMessageToDisk(benchmark::State& state)
{
    THome home;
    Tchat chats;
    chats.Load();
    const telmir::HistoryMessage message = Message(1, false);
    for (auto _ : state)
        chats.AddMessage(message);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AddMessageToDisk);

void LoadHistory(benchmark::State& state)
{
    THome home;
    {
        Tchat chats;
        for (int n = 0; n < state.range(0); ++n)
            chats.AddMessage(Message(n, true));
        chats.Save();
    }
    for (auto _ : state) {
        Tchat chats;
        chats.Load();
        benchmark::DoNotOptimize(chats.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadHistory)->Arg(10000)->Unit(benchmark::kMillisecond);

void RecentSignsOfLongHistory(benchmark::State& state)
{
    THome home;
    Tchat chats;
    for (int n = 0; n < 10000; ++n)
        chats.AddMessage(Message(n, true));
    for (auto _ : state)
        benchmark::DoNotOptimize(chats.RecentSigns());
}
BENCHMARK(RecentSignsOfLongHistory);

void ContactLookup(benchmark::State& state)
{
    THome home;
    Tuser users;
    for (int n = 0; n < state.range(0); ++n)
        users.Add(Sign(n));
    TContactRecord record;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(users.Get(Sign(n++ % state.range(0)), record));
}
BENCHMARK(ContactLookup)->Arg(250);

void FillImageCache(benchmark::State& state)
{
    THome home;
    for (int n = 0; n < state.range(0); ++n) {
        QFile file(QDir(UserImagesFolder()).filePath(QStringLiteral("%1.jpg").arg(n)));
        QDir().mkpath(UserImagesFolder());
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(20 * 1024, char(n)) + QByteArray::number(n)); // 20 KB pictures
    }
    for (auto _ : state) {
        TImageOle cache;
        cache.LoadCache();
        benchmark::DoNotOptimize(cache.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FillImageCache)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
