// What finding silent contacts costs: a real program with 500 contacts shown online (fake
// peers that answer), watched for a few minutes with the users' probe period of one minute:
// information requests per contact per minute, the most in any one second, and the program's
// wakeups (voluntary context switches of all its threads) per second, the answers' arrival
// included; then the same program with no contact online, idle.
//
// Run: liveness_bench [minutes]   (3 by default). Addresses: 127.0.48.0/24 and 127.0.49.0/24.
#include "support/peer.h"
#include "support/raw_swarm.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace telmir;

namespace {

// Voluntary context switches of every thread of the process: each one is a thread going to
// sleep, so each wake follows one. (Involuntary ones count preemption by other programs.)
long long contextSwitches(qint64 pid)
{
    long long total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + "/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// Keeps the peer's output read for `milliseconds`, calling `each` about once a second.
template <class Each> void watch(Peer& peer, qint64 milliseconds, Each each)
{
    QElapsedTimer clock, second;
    clock.start();
    second.start();
    while (clock.elapsed() < milliseconds) {
        peer.process().waitForReadyRead(50);
        peer.output();
        if (second.elapsed() >= 1000) {
            second.restart();
            each();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir homes;
    const quint16 port = testsupport::freeUdpPort();

    // ---- 500 contacts shown online ----
    {
        Peer peer("127.0.48.1", port, homes.filePath("watcher"));
        QDir().mkpath(peer.Home() + "/UserData");
        QFile subnets(peer.Home() + "/UserData/IPBound.txt");
        if (!subnets.open(QIODevice::WriteOnly) || subnets.write("127.0.49\r\n") < 0)
            return 1;
        subnets.close();
        RawSwarm swarm(RawSwarm::range("127.0.48", 2, 250) + RawSwarm::range("127.0.49", 1, 250), port);
        if (!swarm.error().isEmpty() || !peer.start() || peer.waitForOutput("Type /help") < 0) {
            std::printf("liveness_500: setup failed %s\n", qPrintable(swarm.error()));
            return 1;
        }
        peer.send("/sweep");
        if (peer.waitForOutput("Sweep finished", 0, 120000) < 0) {
            std::printf("liveness_500: the sweep did not finish\n");
            return 1;
        }
        const int found = int(peer.output().count(QStringLiteral("* Found ")));
        const int requestsBefore = swarm.received(20011);
        const long long switchesBefore = contextSwitches(peer.process().processId());
        int last = requestsBefore, busiestSecond = 0;
        QElapsedTimer clock;
        clock.start();
        watch(peer, qint64(minutes) * 60000, [&] {
            const int now = swarm.received(20011);
            busiestSecond = std::max(busiestSecond, now - last);
            last = now;
        });
        const double seconds = clock.elapsed() / 1000.0;
        const int requests = swarm.received(20011) - requestsBefore;
        const long long switches = contextSwitches(peer.process().processId()) - switchesBefore;
        std::printf("liveness_500 contacts=%d minutes=%.2f info_requests=%d per_contact_per_minute=%.3f "
                    "busiest_second=%d wakeups_per_s=%.2f\n",
                    found, seconds / 60, requests, found ? requests / double(found) / (seconds / 60) : 0.0,
                    busiestSecond, switches / seconds);
        peer.quit();
    }

    // ---- the same program with nobody online ----
    {
        Peer peer("127.0.48.1", port, homes.filePath("idle"));
        if (!peer.start() || peer.waitForOutput("Type /help") < 0)
            return 1;
        QThread::sleep(2); // start-up settles
        const long long before = contextSwitches(peer.process().processId());
        QElapsedTimer clock;
        clock.start();
        watch(peer, 60000, [] {});
        const double seconds = clock.elapsed() / 1000.0;
        std::printf("liveness_idle seconds=%.1f wakeups_per_s=%.3f\n", seconds,
                    (contextSwitches(peer.process().processId()) - before) / seconds);
        peer.quit();
    }
    return 0;
}
