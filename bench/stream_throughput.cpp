// Throughput of the stream channel against a plain TCP copy of the same file, on loopback,
// and of the channel alone through a relay that loses datagrams.
//
//   stream_throughput [--size MB] [--repeat N] [--loss PERCENT,...] [--folder DIR]
//                     [--socket-buffer BYTES]
//   stream_throughput --link NAMESPACE=ADDRESS,NAMESPACE=ADDRESS [--size MB] [--repeat N]
//
// The second form copies with the channel alone, from a socket in the first network namespace
// to one in the second (paths such as /run/netns/NAME; bench/link_bench.sh makes them).
//
// Defaults: a 512 MB file, 3 rounds, losses 1 and 5 percent, the folder $TMPDIR or /tmp. The
// file and its copies are made here and removed at the end; every copy is compared with the
// original. TCP and channel copies alternate for the rounds and the best of each counts, as
// file writes on a shared machine vary a lot from one copy to the next. MB means 10^6 bytes.
// CPU is the whole process (both ends, and the relay when there is one).
#include "bench_copies.h"
#include "transport/stream_channel.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace telmir;
using namespace telmir::bench;

namespace {

struct Options {
    std::uint64_t sizeBytes = 512ull * 1000 * 1000;
    std::vector<double> lossPercents {1, 5};
    int rounds = 3;
    int socketBuffer = 0; // 0: the channel's own choice
    QString folder;
    ChannelCopyOptions link; // namespaces set: the channel between them only
};

ChannelCopyOptions copyOptions(double lossPercent, int socketBuffer)
{
    ChannelCopyOptions options;
    options.lossPercent = lossPercent;
    options.socketBuffer = socketBuffer;
    return options;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    const QByteArray tmp = qgetenv("TMPDIR");
    options.folder = tmp.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(tmp);
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString name = argv[i];
        const QString value = argv[i + 1];
        if (name == "--size")
            options.sizeBytes = value.toULongLong() * 1000 * 1000;
        else if (name == "--socket-buffer")
            options.socketBuffer = value.toInt();
        else if (name == "--repeat")
            options.rounds = std::max(1, value.toInt());
        else if (name == "--folder")
            options.folder = value;
        else if (name == "--link") {
            const QStringList ends = value.split(',');
            if (ends.size() == 2 && ends[0].contains('=') && ends[1].contains('=')) {
                options.link.senderNamespace = ends[0].section('=', 0, 0);
                options.link.senderAddress = ends[0].section('=', 1);
                options.link.receiverNamespace = ends[1].section('=', 0, 0);
                options.link.receiverAddress = ends[1].section('=', 1);
            }
        } else if (name == "--loss") {
            options.lossPercents.clear();
            for (const QString& part : value.split(',', Qt::SkipEmptyParts))
                options.lossPercents.push_back(part.toDouble());
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    QDir folder(options.folder);
    const QString work = folder.filePath(QString("stream_throughput.%1").arg(::getpid()));
    if (!QDir().mkpath(work)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(work));
        return 1;
    }
    const QString source = work + "/source.bin";
    const QString tcpTarget = work + "/tcp.bin";
    const QString channelFolder = work + "/received";
    QDir().mkpath(channelFolder);
    const std::uint64_t bytes = options.sizeBytes;
    std::printf("file: %.0f MB of random bytes in %s\n", bytes / 1e6, qPrintable(work));
    {
        StreamChannel probe;
        if (options.socketBuffer > 0)
            probe.socketBufferBytes = options.socketBuffer;
        probe.open("127.0.0.1", 0);
        std::printf("channel socket buffer: %d bytes asked, %d granted\n", probe.socketBufferBytes,
                    probe.grantedReceiveBuffer());
    }
    if (!makeRandomFile(source, bytes)) {
        std::fprintf(stderr, "cannot write the source file\n");
        QDir(work).removeRecursively();
        return 1;
    }
    int status = 0;
    const auto check = [&](const char* what, const bench::CopyResult& result, const QString& copy) {
        const bool same = result.ok && sameContent(source, copy);
        QFile::remove(copy);
        if (!same) {
            std::printf("%s: FAILED (%s)\n", what, result.ok ? "copy differs" : "transfer did not finish");
            status = 1;
        }
        return same;
    };

    if (!options.link.senderNamespace.isEmpty()) {
        bench::CopyResult best;
        ChannelCopyOptions link = options.link;
        link.socketBuffer = options.socketBuffer;
        for (int round = 1; round <= options.rounds; ++round) {
            const bench::CopyResult result = measure([&] { return channelCopy(source, channelFolder, link); });
            if (check("channel", result, channelFolder + "/source.bin") && (!best.ok || result.seconds < best.seconds))
                best = result;
            std::printf("round %d channel %s -> %s: %8.1f MB/s  %6.2f s  %5.2f CPU s/GB\n", round,
                        qPrintable(link.senderAddress), qPrintable(link.receiverAddress), result.mBps(bytes),
                        result.seconds, result.cpuPerGB(bytes));
        }
        QDir(work).removeRecursively();
        std::printf("stream_throughput link channel_MBps=%.1f\n", best.mBps(bytes));
        return status;
    }
    bench::CopyResult tcp, channel;
    for (int round = 1; round <= options.rounds; ++round) {
        const bench::CopyResult tcpRound = measure([&] { return tcpCopy(source, tcpTarget); });
        if (check("tcp", tcpRound, tcpTarget) && (!tcp.ok || tcpRound.seconds < tcp.seconds))
            tcp = tcpRound;
        std::printf("round %d tcp:     %8.1f MB/s  %6.2f s  %5.2f CPU s/GB\n", round, tcpRound.mBps(bytes),
                    tcpRound.seconds, tcpRound.cpuPerGB(bytes));
        const bench::CopyResult channelRound = measure(
            [&] { return channelCopy(source, channelFolder, copyOptions(0, options.socketBuffer)); });
        if (check("channel", channelRound, channelFolder + "/source.bin")
            && (!channel.ok || channelRound.seconds < channel.seconds))
            channel = channelRound;
        std::printf("round %d channel: %8.1f MB/s  %6.2f s  %5.2f CPU s/GB\n", round, channelRound.mBps(bytes),
                    channelRound.seconds, channelRound.cpuPerGB(bytes));
    }
    std::printf("best tcp:     %8.1f MB/s  %5.2f CPU s/GB\n", tcp.mBps(bytes), tcp.cpuPerGB(bytes));
    std::printf("best channel: %8.1f MB/s  %5.2f CPU s/GB\n", channel.mBps(bytes), channel.cpuPerGB(bytes));

    for (const double loss : options.lossPercents) {
        std::uint64_t dropped = 0;
        const bench::CopyResult lossy = measure(
            [&] { return channelCopy(source, channelFolder, copyOptions(loss, options.socketBuffer), &dropped); });
        const QString label = QString("channel, %1%% loss").arg(loss);
        check(qPrintable(label), lossy, channelFolder + "/source.bin");
        std::printf(
            "channel %4.1f%% loss: %8.1f MB/s  %6.2f s  %5.2f CPU s/GB (relay included), %llu datagrams dropped\n",
            loss, lossy.mBps(bytes), lossy.seconds, lossy.cpuPerGB(bytes), static_cast<unsigned long long>(dropped));
    }

    QDir(work).removeRecursively();
    std::printf("stream_throughput channel_MBps=%.1f tcp_MBps=%.1f ratio=%.3f\n", channel.mBps(bytes), tcp.mBps(bytes),
                channel.mBps(bytes) / tcp.mBps(bytes));
    return status;
}
