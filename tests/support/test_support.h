#pragma once
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

namespace telmir {

namespace testsupport {

// Runs the Qt event loop until the condition holds or the deadline passes; returns the condition.
// Deadlines are generous: tests wait for conditions, they never assert durations.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// A UDP port on 127.0.0.1 that was free a moment ago.
quint16 freeUdpPort();

// Datagrams the kernel dropped because a receive buffer was full, over all sockets of this
// network namespace (so tests running alongside count too); -1 when unknown.
long long kernelReceiveDrops();

// What a running process holds, from /proc: its threads, its open descriptors, and its
// resident memory now and at its peak (KiB). -1 when the process is gone.
struct ProcessUsage {
    int threads = -1;
    int descriptors = -1;
    long long residentKiB = -1;
    long long peakResidentKiB = -1;
};
ProcessUsage processUsage(qint64 pid);

// The UDP ports bound to exactly this IPv4 address, from /proc/net/udp.
QList<quint16> boundUdpPorts(const QString& address);

} // namespace testsupport

} // namespace telmir
