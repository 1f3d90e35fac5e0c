// Throughput of the stream channel against a plain TCP copy of the same file, on loopback,
// and of the channel alone through a relay that loses datagrams.
//
//   stream_throughput [--size MB] [--repeat N] [--loss PERCENT,...] [--folder DIR]
//                     [--socket-buffer BYTES]
//
// Defaults: a 512 MB file, 3 rounds, losses 1 and 5 percent, the folder $TMPDIR or /tmp. The
// file and its copies are made here and removed at the end; every copy is compared with the
// original. TCP and channel copies alternate for the rounds and the best of each counts, as
// file writes on a shared machine vary a lot from one copy to the next. MB means 10^6 bytes.
// CPU is the whole process (both ends, and the relay when there is one).
#include "lossy_relay.h"
#include "transport/stream_channel.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace telmir;

namespace {

struct Options {
    std::uint64_t sizeBytes = 512ull * 1000 * 1000;
    std::vector<double> lossPercents {1, 5};
    int rounds = 3;
    int socketBuffer = 0; // 0: the channel's own choice
    QString folder;
};

struct Result {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double mBps(std::uint64_t bytes) const { return bytes / seconds / 1e6; }
    double cpuPerGB(std::uint64_t bytes) const { return cpuSeconds / (bytes / 1e9); }
};

double processCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times `run` (wall and process CPU). pending file writes are flushed first (not timed), so
// that one copy does not pay for the write-back of the one before.
template <class Run> Result measure(Run&& run)
{
    ::sync();
    const double cpu = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    Result result;
    result.ok = run();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = processCpuSeconds() - cpu;
    return result;
}

bool makeRandomFile(const QString& path, std::uint64_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937_64 random(12345);
    std::vector<std::uint64_t> block(1 << 17); // 1 MiB
    for (std::uint64_t written = 0; written < size;) {
        for (auto& word : block)
            word = random();
        const std::uint64_t part = std::min<std::uint64_t>(size - written, block.size() * 8);
        if (file.write(reinterpret_cast<const char*>(block.data()), static_cast<qint64>(part)) != qint64(part))
            return false;
        written += part;
    }
    return true;
}

bool sameContent(const QString& a, const QString& b)
{
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    while (!first.atEnd())
        if (first.read(1 << 20) != second.read(1 << 20))
            return false;
    return true;
}

// A plain TCP copy: one thread reads the file into a socket, the other writes what it
// receives into a file, both with 1 MiB buffers and plain system calls.
bool tcpCopy(const QString& source, const QString& target)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    std::atomic<bool> received {false};
    std::thread receiver([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        const int file = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<char> buffer(1 << 20);
        bool ok = connection >= 0 && file >= 0;
        while (ok) {
            const ssize_t count = ::recv(connection, buffer.data(), buffer.size(), 0);
            if (count <= 0)
                break;
            ok = ::write(file, buffer.data(), count) == count;
        }
        ::close(file);
        ::close(connection);
        received = ok;
    });
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int file = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    bool ok = file >= 0 && ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    std::vector<char> buffer(1 << 20);
    while (ok) {
        const ssize_t count = ::read(file, buffer.data(), buffer.size());
        if (count <= 0)
            break;
        for (ssize_t sent = 0; sent < count && ok;) {
            const ssize_t part = ::send(client, buffer.data() + sent, count - sent, MSG_NOSIGNAL);
            ok = part > 0;
            sent += part;
        }
    }
    ::close(file);
    ::close(client);
    receiver.join();
    ::close(listener);
    return ok && received;
}

// Sends one file from one channel to another, directly or through a lossy relay; returns when
// the receiver has the whole file.
bool channelCopy(const QString& source, const QString& targetFolder, double lossPercent, int socketBuffer,
                 std::uint64_t* dropped = nullptr)
{
    StreamChannel sender, receiver;
    if (socketBuffer > 0)
        sender.socketBufferBytes = receiver.socketBufferBytes = socketBuffer;
    std::mutex mutex;
    std::condition_variable changed;
    bool received = false, finished = false;
    QString errors;
    receiver.onFileBegin = [&](StreamChannel& channel, QString& path, std::uint64_t) {
        path = targetFolder + "/" + QString::fromUtf8(channel.name());
        return true;
    };
    receiver.onReceiveDone = [&](StreamChannel&, const QByteArray*) {
        std::lock_guard lock(mutex);
        received = true;
        changed.notify_all();
    };
    sender.onSendDone = [&](StreamChannel&) {
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    };
    const auto report = [&](int kind, const QString& message) {
        std::lock_guard lock(mutex);
        errors += QString("[%1] %2\n").arg(kind).arg(message);
    };
    sender.onError = report;
    receiver.onError = report;
    if (!sender.open("127.0.0.1", 0) || !receiver.open("127.0.0.1", 0))
        return false;

    std::unique_ptr<LossyRelay> relay;
    std::uint16_t port = receiver.localPort();
    if (lossPercent > 0) {
        relay = std::make_unique<LossyRelay>(port, LossyRelay::Options {.lossRate = lossPercent / 100, .seed = 99});
        port = relay->port();
    }
    sender.connect("127.0.0.1", port);
    for (int i = 0; i < 500 && !(sender.connected() && receiver.connected()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!sender.connected() || !receiver.connected())
        return false;
    if (relay)
        relay->setImpaired(true);
    if (!sender.sendFile(source, ""))
        return false;
    std::unique_lock lock(mutex);
    const bool done = changed.wait_for(lock, std::chrono::minutes(10), [&] { return received && finished; });
    if (!errors.isEmpty())
        std::fprintf(stderr, "channel errors:\n%s", qPrintable(errors));
    if (relay && dropped)
        *dropped = relay->dropped();
    const auto sent = sender.statistics();
    const auto got = receiver.statistics();
    std::printf(
        "  recovery: %llu request time-outs, %llu repeated requests, %llu overtaken resends, "
        "%llu stall resends, %llu header repeats; final window %u (phase %u)\n",
        static_cast<unsigned long long>(got.requestTimeouts), static_cast<unsigned long long>(got.repeatedRequests),
        static_cast<unsigned long long>(sent.overtakenResends), static_cast<unsigned long long>(sent.stallResends),
        static_cast<unsigned long long>(sent.headerRepeats), receiver.window(), receiver.phase());
    return done;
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
        else if (name == "--loss") {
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
    const auto check = [&](const char* what, const Result& result, const QString& copy) {
        const bool same = result.ok && sameContent(source, copy);
        QFile::remove(copy);
        if (!same) {
            std::printf("%s: FAILED (%s)\n", what, result.ok ? "copy differs" : "transfer did not finish");
            status = 1;
        }
        return same;
    };

    Result tcp, channel;
    for (int round = 1; round <= options.rounds; ++round) {
        const Result tcpRound = measure([&] { return tcpCopy(source, tcpTarget); });
        if (check("tcp", tcpRound, tcpTarget) && (!tcp.ok || tcpRound.seconds < tcp.seconds))
            tcp = tcpRound;
        std::printf("round %d tcp:     %8.1f MB/s  %6.2f s  %5.2f CPU s/GB\n", round, tcpRound.mBps(bytes),
                    tcpRound.seconds, tcpRound.cpuPerGB(bytes));
        const Result channelRound = measure(
            [&] { return channelCopy(source, channelFolder, 0, options.socketBuffer); });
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
        const Result lossy = measure(
            [&] { return channelCopy(source, channelFolder, loss, options.socketBuffer, &dropped); });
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
