/*
 * Provides what the throughput benchmarks share: a process CPU clock, a seeded random source file,
 * a byte-for-byte comparison and two ways to copy one file. tcpCopy starts a receiver thread that
 * accepts on a kernel-chosen loopback port and writes what arrives, while the calling thread reads
 * the source and sends it; the copy succeeds only if both sides do. channelCopy opens two stream
 * channels, each optionally inside a network namespace, and links them directly or through a
 * LossyRelay. It then sends the file and waits on a condition variable until both the send-done
 * and receive-done callbacks have fired.
 */
#include "bench_copies.h"

#include "lossy_relay.h"
#include "transport/stream_channel.h"

#include <QFile>
#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace telmir::bench {

// Adds user and system time for all threads, whole seconds plus microseconds; for example 1 s
// 500000 µs of user time and 0 s 250000 µs of system time give 1.75.
double processCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes exactly `size` bytes from a fixed seed, so every run yields the same content. Each pass
// refills a block of 131072 words and writes min(remaining, 1048576) bytes; 2500000 bytes go out
// as 1048576, 1048576 and 402848. A short write returns false and leaves a partial file; a size of
// 0 gives an empty file and true.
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

// Open failures and unequal sizes fail fast. After that, 1 MiB chunks are read in step, and
// because the sizes match, both files reach their end together. Two empty files compare equal.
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

bool tcpCopy(const QString& source, const QString& target)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding port 0 lets the kernel pick a free port, and getsockname writes it back into
    // `address`, which the client then connects to. A backlog of 1 is enough for the single
    // connection.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    std::atomic<bool> received {false};
    // The thread captures locals by reference, so the join below must come before they go out of
    // scope.
    std::thread receiver([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        const int file = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<char> buffer(1 << 20);
        bool ok = connection >= 0 && file >= 0;
        while (ok) {
            const ssize_t count = ::recv(connection, buffer.data(), buffer.size(), 0);
            if (count <= 0)
                break;
            // A write that stores fewer bytes than were received ends the loop with ok false, so
            // `received` reports the failure.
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
        // send may take only part of the buffer, so the rest is resent from `sent`. MSG_NOSIGNAL
        // turns a vanished peer into an error return rather than SIGPIPE.
        for (ssize_t sent = 0; sent < count && ok;) {
            const ssize_t part = ::send(client, buffer.data() + sent, count - sent, MSG_NOSIGNAL);
            ok = part > 0;
            sent += part;
        }
    }
    ::close(file);
    ::close(client);
    // The client was closed just above, so the receiver's recv returns 0 and its loop ends; only
    // then can the join return.
    receiver.join();
    ::close(listener);
    return ok && received;
}

// Returns false if a channel cannot open or the two do not connect within about a second.
// Otherwise it returns whether both completion callbacks arrived within ten minutes.
bool channelCopy(const QString& source, const QString& targetFolder, const ChannelCopyOptions& options,
                 std::uint64_t* dropped)
{
    StreamChannel sender, receiver;
    // With 0, each channel keeps its own buffer size.
    if (options.socketBuffer > 0)
        sender.socketBufferBytes = receiver.socketBufferBytes = options.socketBuffer;
    // The mutex guards received, finished and errors, which the callbacks set and the waiting
    // thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    bool received = false, finished = false;
    QString errors;
    // The copy is written to targetFolder under the name the channel reports.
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
    // Both channels append to one shared text, which is printed after the wait.
    const auto report = [&](int kind, const QString& message) {
        std::lock_guard lock(mutex);
        errors += QString("[%1] %2\n").arg(kind).arg(message);
    };
    sender.onError = report;
    receiver.onError = report;
    // a socket stays in the namespace it was made in, whatever thread uses it later
    const int home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    // Only a non-empty `space` makes this thread enter that namespace. It opens the channel there
    // on port 0 and switches back, so later code runs in the original namespace. If entering
    // fails, it returns false without opening.
    const auto openIn = [&](StreamChannel& channel, const QString& space, const QString& address) {
        if (!space.isEmpty()) {
            const int fd = ::open(QFile::encodeName(space).constData(), O_RDONLY | O_CLOEXEC);
            const bool entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!entered)
                return false;
        }
        const bool opened = channel.open(address, 0);
        if (!space.isEmpty())
            ::setns(home, CLONE_NEWNET);
        return opened;
    };
    // The && skips opening the receiver when the sender fails.
    const bool opened = openIn(sender, options.senderNamespace, options.senderAddress)
        && openIn(receiver, options.receiverNamespace, options.receiverAddress);
    ::close(home);
    if (!opened)
        return false;

    std::unique_ptr<LossyRelay> relay;
    // The sender connects here: to the receiver's own port, or to the relay's port when loss is
    // wanted.
    std::uint16_t port = receiver.localPort();
    if (options.lossPercent > 0) {
        // lossPercent is a percentage; 2.5 becomes a lossRate of 0.025.
        relay = std::make_unique<LossyRelay>(port,
                                             LossyRelay::Options {.lossRate = options.lossPercent / 100, .seed = 99});
        port = relay->port();
    }
    sender.connect(options.receiverAddress, port);
    // Polls every 2 ms, up to 500 times (about one second), until both ends report connected.
    for (int i = 0; i < 500 && !(sender.connected() && receiver.connected()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!sender.connected() || !receiver.connected())
        return false;
    // Loss is switched on only after both ends are connected.
    if (relay)
        relay->setImpaired(true);
    if (!sender.sendFile(source, ""))
        return false;
    std::unique_lock lock(mutex);
    // The predicate covers callbacks that fired before the wait began, as well as spurious
    // wakeups. done is false if ten minutes pass first.
    const bool done = changed.wait_for(lock, std::chrono::minutes(10), [&] { return received && finished; });
    if (!errors.isEmpty())
        std::fprintf(stderr, "channel errors:\n%s", qPrintable(errors));
    // *dropped is written only when a relay was used; otherwise the caller's value stays as it
    // was.
    if (relay && dropped)
        *dropped = relay->dropped();
    if (!options.verbose)
        return done;
    // Resend counters come from the sender and request counters from the receiver, matching the
    // printed fields.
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

} // namespace telmir::bench
