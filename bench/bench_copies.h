#pragma once
// Copies of one file that the throughput benchmarks time side by side: a plain TCP copy and a
// copy between two stream channels in this process, both on loopback.
#include <QString>

#include <cstdint>

namespace telmir::bench {

struct CopyResult {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double mBps(std::uint64_t bytes) const { return bytes / seconds / 1e6; }
    double cpuPerGB(std::uint64_t bytes) const { return cpuSeconds / (bytes / 1e9); }
};

// CPU seconds of this process so far (all threads).
double processCpuSeconds();

// Times `run` (wall and process CPU). Pending file writes are flushed first, untimed, so that
// one copy does not pay for the write-back of the one before.
template <class Run> CopyResult measure(Run&& run);

bool makeRandomFile(const QString& path, std::uint64_t size);
bool sameContent(const QString& a, const QString& b);

// One thread reads the file into a TCP socket on 127.0.0.1, another writes what it receives
// into `target`, both with 1 MiB buffers and plain system calls.
bool tcpCopy(const QString& source, const QString& target);

// One stream channel sends the file to another on 127.0.0.1, directly or through a relay that
// loses lossPercent of the datagrams; the copy lands in targetFolder under the file's name.
// Prints the channel's recovery counters when `verbose`.
struct ChannelCopyOptions {
    double lossPercent = 0;
    int socketBuffer = 0; // 0: the channel's own choice
    bool verbose = true;
    // Each end's socket may live in a network namespace (a path such as /run/netns/NAME) on an
    // address of it; the relay is for loopback only.
    QString senderNamespace, receiverNamespace;
    QString senderAddress = QStringLiteral("127.0.0.1"), receiverAddress = QStringLiteral("127.0.0.1");
};
bool channelCopy(const QString& source, const QString& targetFolder, const ChannelCopyOptions& options,
                 std::uint64_t* dropped = nullptr);

} // namespace telmir::bench

#include <chrono>
#include <unistd.h>

template <class Run> telmir::bench::CopyResult telmir::bench::measure(Run&& run)
{
    ::sync();
    const double cpu = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    CopyResult result;
    result.ok = run();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = processCpuSeconds() - cpu;
    return result;
}
