// A file sent between two real programs (console front ends) on loopback, timed from /accept
// until the receiver reports it complete, beside the two copies it is measured against in the
// same run: the bare stream channel (two channels in this process) and TCP.
//
//   file_transfer_bench [--size MB] [--repeat N] [--folder DIR]
//   file_transfer_bench --peers-only --link-mbit RATE --port PORT
//                       --sender ADDRESS[=PROGRAM] --receiver ADDRESS[=PROGRAM] [--size MB] [--repeat N]
//
// The second form times only the peers, against a link of RATE Mbit/s: bench/link_bench.sh runs
// it with programs that start the peers inside network namespaces of its own.
//
// Defaults: 512 MB of random bytes, 3 rounds, the folder $TMPDIR or /tmp. MB means 10^6 bytes.
// Each round runs the three copies one after the other, with pending writes flushed before
// each; the best of each counts, as file writes on a shared machine vary a lot. Every copy is
// compared with the original. CPU of the peers is both programs together.
#include "bench_copies.h"
#include "support/peer.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

using namespace telmir;
using namespace telmir::bench;

namespace {

struct Options {
    std::uint64_t sizeBytes = 512ull * 1000 * 1000;
    int rounds = 3;
    QString folder;
    bool peersOnly = false;
    double linkMbit = 0;
    quint16 port = 0;
    QString senderAddress = QStringLiteral("127.0.0.70"), receiverAddress = QStringLiteral("127.0.0.71");
    QString senderProgram, receiverProgram;
};

// ADDRESS or ADDRESS=PROGRAM
void splitPeer(const QString& value, QString& address, QString& program)
{
    const qsizetype cut = value.indexOf('=');
    address = cut < 0 ? value : value.left(cut);
    program = cut < 0 ? QString() : value.mid(cut + 1);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    const QByteArray tmp = qgetenv("TMPDIR");
    options.folder = tmp.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(tmp);
    for (int i = 1; i < argc; ++i) {
        const QString name = argv[i];
        if (name == "--peers-only") {
            options.peersOnly = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        const QString value = argv[++i];
        if (name == "--size")
            options.sizeBytes = value.toULongLong() * 1000 * 1000;
        else if (name == "--repeat")
            options.rounds = std::max(1, value.toInt());
        else if (name == "--folder")
            options.folder = value;
        else if (name == "--link-mbit")
            options.linkMbit = value.toDouble();
        else if (name == "--port")
            options.port = static_cast<quint16>(value.toUInt());
        else if (name == "--sender")
            splitPeer(value, options.senderAddress, options.senderProgram);
        else if (name == "--receiver")
            splitPeer(value, options.receiverAddress, options.receiverProgram);
    }
    return options;
}

// User and system time of a process, from /proc.
double processCpu(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // the fields after the command name, which may hold spaces
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

// One offer from a to b, accepted into `inbox`; timed from /accept to the receiver's notice.
CopyResult peerCopy(Peer& a, Peer& b, const QString& source, const QString& inbox)
{
    const qsizetype from = b.output().size();
    a.send("/send " + b.signOf().left(8) + " " + source);
    const qsizetype offered = b.waitForOutput("/accept ", from);
    if (offered < 0)
        return {};
    const QString out = b.output();
    const qsizetype open = out.lastIndexOf("* [", offered);
    const QString number = out.mid(open + 3, out.indexOf(']', open) - open - 3);
    const double cpu = processCpu(a.process().processId()) + processCpu(b.process().processId());
    CopyResult result = measure([&] {
        b.send("/accept " + number + " " + inbox);
        return b.waitForOutput(" 成功接收", from, 600000) >= 0;
    });
    result.cpuSeconds = processCpu(a.process().processId()) + processCpu(b.process().processId()) - cpu;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const Options options = parseOptions(argc, argv);
    const std::uint64_t bytes = options.sizeBytes;
    const QString work = QDir(options.folder).filePath(QString("file_transfer_bench.%1").arg(::getpid()));
    const QString source = work + "/payload.bin";
    const QString inbox = work + "/inbox";
    const QString channelFolder = work + "/channel";
    const QString tcpTarget = work + "/tcp.bin";
    if (!QDir().mkpath(inbox) || !QDir().mkpath(channelFolder) || !makeRandomFile(source, bytes)) {
        std::printf("cannot write the source file in %s\n", qPrintable(work));
        return 1;
    }
    struct Cleanup {
        QString folder;
        ~Cleanup() { QDir(folder).removeRecursively(); }
    } cleanup {work};

    const quint16 port = options.port ? options.port : testsupport::freeUdpPort();
    Peer a(options.senderAddress, port, work + "/a"), b(options.receiverAddress, port, work + "/b");
    // the program started is TELMIR_PROGRAM's when set, else this build's
    const auto start = [](Peer& peer, const QString& program) {
        if (!program.isEmpty())
            qputenv("TELMIR_PROGRAM", program.toLocal8Bit());
        return peer.start();
    };
    if (!start(a, options.senderProgram) || !start(b, options.receiverProgram) || a.waitForOutput("Type /help") < 0
        || b.waitForOutput("Type /help") < 0) {
        std::printf("peers did not start\n");
        return 1;
    }
    a.send("/sweep");
    if (a.waitForOutput("Sweep finished: 1") < 0) {
        std::printf("the peers did not meet\n--- sender\n%s\n--- receiver\n%s\n", qPrintable(a.output()),
                    qPrintable(b.output()));
        return 1;
    }

    std::printf("file: %.0f MB of random bytes in %s\n", bytes / 1e6, qPrintable(work));
    int status = 0;
    const auto keep = [&](const char* what, int round, const CopyResult& result, const QString& copy,
                          CopyResult& best) {
        const bool same = result.ok && sameContent(source, copy);
        QFile::remove(copy);
        std::printf("round %d %-8s %8.1f MB/s  %6.2f s  %5.2f CPU s/GB%s\n", round, what, result.mBps(bytes),
                    result.seconds, result.cpuPerGB(bytes),
                    same ? "" : (result.ok ? "  FAILED: copy differs" : "  FAILED: did not finish"));
        std::fflush(stdout);
        if (!same && QString(what) == "peers") {
            std::printf("inbox: %s\n--- sender\n%s\n--- receiver\n%s\n",
                        qPrintable(QDir(inbox).entryList(QDir::Files | QDir::Hidden).join(", ")),
                        qPrintable(a.output().right(1500)), qPrintable(b.output().right(1500)));
            for (const QString& name : QDir(inbox).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(inbox + "/" + name);
        }
        if (!same)
            status = 1;
        else if (!best.ok || result.seconds < best.seconds)
            best = result;
    };
    CopyResult tcp, channel, peers;
    ChannelCopyOptions quiet;
    quiet.verbose = false;
    for (int round = 1; round <= options.rounds; ++round) {
        if (options.peersOnly) {
            keep("peers", round, peerCopy(a, b, source, inbox), inbox + "/payload.bin", peers);
            continue;
        }
        keep("tcp", round, measure([&] { return tcpCopy(source, tcpTarget); }), tcpTarget, tcp);
        keep("channel", round, measure([&] { return channelCopy(source, channelFolder, quiet); }),
             channelFolder + "/payload.bin", channel);
        keep("peers", round, peerCopy(a, b, source, inbox), inbox + "/payload.bin", peers);
    }
    a.quit();
    b.quit();
    if (options.peersOnly) {
        if (!peers.ok)
            return 1;
        const double link = options.linkMbit * 1e6 / 8 / 1e6; // MB/s
        std::printf("best of %d rounds, %.0f MB, %s -> %s: %8.1f MB/s%s", options.rounds, bytes / 1e6,
                    qPrintable(options.senderAddress), qPrintable(options.receiverAddress), peers.mBps(bytes),
                    link > 0 ? "" : "\n");
        if (link > 0)
            std::printf(" = %.1f %% of %.0f Mbit/s\n", 100 * peers.mBps(bytes) / link, options.linkMbit);
        std::printf("file_transfer_bench file_MBps=%.1f link_percent=%.1f\n", peers.mBps(bytes),
                    link > 0 ? 100 * peers.mBps(bytes) / link : 0.0);
        return status;
    }
    if (!tcp.ok || !channel.ok || !peers.ok) {
        std::printf("a copy failed in every round\n");
        return 1;
    }
    const double file = peers.mBps(bytes), bare = channel.mBps(bytes), plain = tcp.mBps(bytes);
    std::printf("best of %d rounds, %.0f MB over loopback:\n", options.rounds, bytes / 1e6);
    std::printf("  file transfer, two peers:  %8.1f MB/s  %5.2f CPU s/GB (both programs)\n", file,
                peers.cpuPerGB(bytes));
    std::printf("  bare stream channel:       %8.1f MB/s  %5.2f CPU s/GB\n", bare, channel.cpuPerGB(bytes));
    std::printf("  TCP copy:                  %8.1f MB/s  %5.2f CPU s/GB\n", plain, tcp.cpuPerGB(bytes));
    std::printf("  file / channel: %.2f (goal 0.80)   file / TCP: %.2f (goal 0.50)   channel / TCP: %.2f\n",
                file / bare, file / plain, bare / plain);
    std::printf("file_transfer_bench file_MBps=%.1f channel_MBps=%.1f tcp_MBps=%.1f\n", file, bare, plain);
    return status;
}
