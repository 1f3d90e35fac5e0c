// real programs on loopback: the time from /msg on one peer until the message is stored on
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

using namespace telmir;

namespace {

constexpr qint64 StoreHeader = 23;
constexpr qint64 ContactRecordBytes = 1160;
constexpr qint64 MessageRecord = 3983;

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

bool launch(Peer& peer) { return peer.start() && peer.waitForOutput("Type /help") >= 0; }

// Waits, polling the file every millisecond, until it reaches `size` bytes; returns the
// milliseconds it took or -1.
double waitForSize(const QString& path, qint64 size, const QElapsedTimer& since, int deadline = 30000)
{
    while (since.elapsed() < deadline) {
        if (fileSize(path) >= size)
            return since.nsecsElapsed() / 1e6;
        QThread::usleep(1000);
    }
    return -1;
}

// `gap`: the pause between messages. The event bus hands the user interface about ten events
// a second and each message makes two, so messages closer than 200 ms queue up behind each other.
void messageLatency(const QString& homes, quint16 port, int gap)
{
    Peer a("127.0.0.50", port, homes + "/a"), b("127.0.0.51", port, homes + "/b");
    if (!launch(a) || !launch(b)) {
        std::printf("message_latency: peers did not start\n");
        return;
    }
    a.send("/sweep");
    const QString contacts = b.userFolder() + "/UserDB.dat";
    QElapsedTimer clock;
    clock.start();
    waitForSize(contacts, StoreHeader + 2 * ContactRecordBytes, clock);

    const QString history = b.userFolder() + "/MsgDb.dat";
    std::vector<double> samples;
    for (int i = 0; i < 30; ++i) {
        const qint64 before = std::max(fileSize(history), StoreHeader);
        QElapsedTimer sent;
        sent.start();
        a.send(QStringLiteral("/msg 127.0.0.51 message number %1").arg(i));
        const double milliseconds = waitForSize(history, before + MessageRecord, sent);
        if (milliseconds >= 0)
            samples.push_back(milliseconds);
        QThread::msleep(gap);
    }
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) {
        std::printf("message_latency: no message arrived\n");
    } else {
        std::printf("message_latency gap_ms=%d samples=%zu median_ms=%.2f min_ms=%.2f max_ms=%.2f\n", gap,
                    samples.size(), samples[samples.size() / 2], samples.front(), samples.back());
    }
    a.quit();
    b.quit();
}

void sweepOfTwentyPeers(const QString& homes, quint16 port)
{
    std::vector<std::unique_ptr<Peer>> peers;
    for (int host = 10; host <= 29; ++host) {
        peers.push_back(std::make_unique<Peer>(QStringLiteral("127.0.0.%1").arg(host), port,
                                               homes + QStringLiteral("/p%1").arg(host)));
        if (!launch(*peers.back())) {
            std::printf("sweep: peer 127.0.0.%d did not start\n", host);
            return;
        }
    }
    Peer sweeper("127.0.0.9", port, homes + "/sweeper");
    if (!launch(sweeper)) {
        std::printf("sweep: the sweeper did not start\n");
        return;
    }
    const QString contacts = sweeper.userFolder() + "/UserDB.dat";
    QElapsedTimer clock;
    clock.start();
    sweeper.send("/sweep");
    const double milliseconds = waitForSize(contacts, StoreHeader + 21 * ContactRecordBytes, clock);
    std::printf("sweep_20_peers seconds=%.3f (the probe to .29 leaves about 0.3 s into the paced sweep)\n",
                milliseconds / 1000);
    sweeper.quit();
    for (auto& peer : peers)
        peer->quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir homes;
    messageLatency(homes.path(), testsupport::freeUdpPort(), 400);
    messageLatency(homes.path() + "/burst", testsupport::freeUdpPort(), 20);
    sweepOfTwentyPeers(homes.path(), testsupport::freeUdpPort());
    return 0;
}
