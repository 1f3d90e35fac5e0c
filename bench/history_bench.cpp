// The history viewer's costs on a large history: 100 000 messages over 250 contacts in
// MsgDb.dat. Opening one contact (count and first page), flipping to another page, and adding
// a message to the loaded history.
#include "codec/share.h"
#include "core/history_pages.h"
#include "store/history_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace telmir;

namespace {

constexpr int Messages = 100000;
constexpr int Contacts = 250;

// Gives each contact a 32-digit, zero-padded hex sign: 17 becomes thirty zeros followed by "11".
QString signOf(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

struct LargeHistory {
    QTemporaryDir dir;
    HistoryStore chats;
    LargeHistory()
    {
        homeFolder = dir.path();
        userFolderName = localAddress = QStringLiteral("127.0.0.1");
        QDir().mkpath(userFolder());
        {
            // The writer lives in its own scope, so it has saved and gone before chats.load()
            // reads the same file.
            HistoryStore writer;
            const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
            // n % Contacts deals the messages out in turn, so contact 17 holds messages 17, 267,
            // 517 and so on, 400 in all, one second apart.
            for (int n = 0; n < Messages; ++n)
                writer.addMessage({signOf(n % Contacts), QStringLiteral("第%1条消息, a typical short chat line").arg(n),
                                   start.addSecs(n), n % 2 == 0, true});
            writer.save();
        }
        chats.load();
    }
};

LargeHistory& history()
{
    // Built on first use and shared by all three benchmarks; history() is called before each
    // timing loop, so the build is never timed.
    static LargeHistory large;
    return large;
}

void openContact(benchmark::State& state)
{
    HistoryStore& chats = history().chats;
    for (auto _ : state)
        benchmark::DoNotOptimize(historyPage(chats, signOf(17), 1));
}
BENCHMARK(openContact)->Unit(benchmark::kMillisecond);

void flipToLastPage(benchmark::State& state)
{
    HistoryStore& chats = history().chats;
    for (auto _ : state) {
        // The count is read again on every pass, so each timing includes the first page as well as
        // the last.
        const qint64 count = historyPage(chats, signOf(17), 1).count;
        benchmark::DoNotOptimize(historyPage(chats, signOf(17), HistoryPage::lastPageStart(count)));
    }
}
BENCHMARK(flipToLastPage)->Unit(benchmark::kMillisecond);

void addMessageToLargeHistory(benchmark::State& state)
{
    HistoryStore& chats = history().chats;
    // Goes to contact 3, so the contact 17 paged above gains no messages.
    const HistoryMessage message {signOf(3), QStringLiteral("one more"), QDateTime::currentDateTime(), false, false};
    for (auto _ : state)
        chats.addMessage(message);
}
BENCHMARK(addMessageToLargeHistory)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
