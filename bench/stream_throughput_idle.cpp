// What an open, connected, idle pair of stream channels costs: process CPU over a quiet
// period (default 10 s; the keep-alive pings every 5 s are included).
//
//   stream_throughput_idle [seconds]
#include "transport/stream_channel.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace telmir;

namespace {

double processCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    StreamChannel a, b;
    if (!a.open("127.0.0.1", 0) || !b.open("127.0.0.1", 0))
        return 1;
    a.connect("127.0.0.1", b.localPort());
    for (int i = 0; i < 500 && !(a.connected() && b.connected()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!a.connected() || !b.connected())
        return 1;
    // One object each way first, so that every path has run once.
    a.sendStream(QByteArray(100000, 'x'), "warm-up");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = processCpuSeconds() - before;
    const bool connected = a.connected() && b.connected();
    std::printf("stream_throughput_idle seconds=%d cpu_ms=%.2f cpu_percent=%.4f still_connected=%s\n", seconds,
                used * 1000, used / seconds * 100, connected ? "yes" : "no");
    return connected ? 0 : 1;
}
