// Real programs on loopback: the time from /msg on one peer until the message is stored on
// the other, and the time a sweep takes to bring 20 peers into the sweeper's contact store.
#include "support/peer.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qint64 StoreHeader = 23;
constexpr qint64 ContactRecord = 1160;
constexpr qint64 MessageRecord = 3983;

qint64 FileSize(const QString& path) { return QFileInfo(path).size(); }

bool Launch(Peer& peer)
{
    return peer.Start() && peer.WaitForOutput("Type /help") >= 0;
}

// Waits, polling the file every millisecond, until it reaches `size` bytes; returns the
// milliseconds it took or -1.
double WaitForSize(const QString& path, qint64 size, const QElapsedTimer& since, int deadline = 30000)
{
    while (since.elapsed() < deadline) {
        if (FileSize(path) >= size)
            return since.nsecsElapsed() / 1e6;
        QThread::usleep(1000);
    }
    return -1;
}

// `gap`: the pause between messages. The event bus hands the user interface about ten events
// a second and each message makes two, so messages closer than 200 ms queue up behind each other.
void MessageLatency(const QString& homes, quint16 port, int gap)
{
    Peer a("127.0.0.50", port, homes + "/a"), b("127.0.0.51", port, homes + "/b");
    if (!Launch(a) || !Launch(b)) {
        std::printf("message_latency: peers did not start\n");
        return;
    }
    a.Send("/sweep");
    const QString contacts = b.UserFolder() + "/UserDB.dat";
    QElapsedTimer clock;
    clock.start();
    WaitForSize(contacts, StoreHeader + 2 * ContactRecord, clock);

    const QString history = b.UserFolder() + "/MsgDb.dat";
    std::vector<double> samples;
    for (int i = 0; i < 30; ++i) {
        const qint64 before = std::max(FileSize(history), StoreHeader);
        QElapsedTimer sent;
        sent.start();
        a.Send(QStringLiteral("/msg 127.0.0.51 message number %1").arg(i));
        const double milliseconds = WaitForSize(history, before + MessageRecord, sent);
        if (milliseconds >= 0)
            samples.push_back(milliseconds);
        QThread::msleep(gap);
    }
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) {
        std::printf("message_latency: no message arrived\n");
    } else {
        std::printf("message_latency gap_ms=%d samples=%zu median_ms=%.2f min_ms=%.2f max_ms=%.2f\n", gap, samples.size(),
                    samples[samples.size() / 2], samples.front(), samples.back());
    }
    a.Quit();
    b.Quit();
}

void SweepOfTwentyPeers(const QString& homes, quint16 port)
{
    std::vector<std::unique_ptr<Peer>> peers;
    for (int host = 10; host <= 29; ++host) {
        peers.push_back(std::make_unique<Peer>(QStringLiteral("127.0.0.%1").arg(host), port,
                                               homes + QStringLiteral("/p%1").arg(host)));
        if (!Launch(*peers.back())) {
            std::printf("sweep: peer 127.0.0.%d did not start\n", host);
            return;
        }
    }
    Peer sweeper("127.0.0.9", port, homes + "/sweeper");
    if (!Launch(sweeper)) {
        std::printf("sweep: the sweeper did not start\n");
        return;
    }
    const QString contacts = sweeper.UserFolder() + "/UserDB.dat";
    QElapsedTimer clock;
    clock.start();
    sweeper.Send("/sweep");
    const double milliseconds = WaitForSize(contacts, StoreHeader + 21 * ContactRecord, clock);
    std::printf("sweep_20_peers seconds=%.3f (the probe to .29 leaves about 0.3 s into the paced sweep)\n",
                milliseconds / 1000);
    sweeper.Quit();
    for (auto& peer : peers)
        peer->Quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir homes;
    MessageLatency(homes.path(), testsupport::FreeUdpPort(), 400);
    MessageLatency(homes.path() + "/burst", testsupport::FreeUdpPort(), 20);
    SweepOfTwentyPeers(homes.path(), testsupport::FreeUdpPort());
    return 0;
}
