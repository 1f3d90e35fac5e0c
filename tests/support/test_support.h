#pragma once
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

} // namespace testsupport

} // namespace telmir
