// Video end to end on loopback: the test pattern is drawn and compressed 25 times a second,
// sent as "VideoStream" objects over a stream channel (a frame is dropped while the previous
// one travels; after a drop only a key frame is sent), decoded on the other end, and its frame
// number read back from the picture. Prints the decoded rate, the latency from drawing to the
// decoded picture (median and 95th percentile), and the process's CPU, once without loss and
// once through a relay that loses 1 % of the datagrams.
//
// One direction runs here: this process encodes one stream and decodes one, and carries both
// ends of the channel — the work of one side of a video chat, where each side sends its own
// stream and decodes the peer's.
#include "lossy_relay.h"
#include "media/media_session.h"
#include "media/test_pattern.h"
#include "media/video_encoder.h"
#include "media/video_playback.h"
#include "transport/stream_channel.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace telmir;
using Clock = std::chrono::steady_clock;

namespace {

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool run(double lossPercent, int seconds)
{
    StreamChannel sender, receiver;
    if (!sender.open("127.0.0.1", 0) || !receiver.open("127.0.0.1", 0))
        return false;
    VideoEncoder encoder;
    if (!encoder.open(320, 240, 25))
        return false;
    VideoPlayback playback;
    if (!playback.startPlayback(writeMediaType(encoder.format())))
        return false;

    std::mutex mutex;
    std::map<int, Clock::time_point> drawn; // frame number -> when drawing began
    std::vector<double> latencies;
    int lastCounter = -1, backwards = 0;
    playback.setOnPicture([&](const QImage& picture) {
        const auto counter = TestPattern::readCounter(picture);
        const auto now = Clock::now();
        std::lock_guard lock(mutex);
        if (!counter)
            return;
        const auto found = drawn.find(*counter);
        if (found != drawn.end())
            latencies.push_back(std::chrono::duration<double, std::milli>(now - found->second).count());
        if (*counter <= lastCounter)
            ++backwards;
        lastCounter = *counter;
    });
    receiver.onReceiveDone = [&](StreamChannel& channel, const QByteArray* object) {
        if (object && channel.name().compare(VideoStreamName, Qt::CaseInsensitive) == 0)
            playback.feedFrame(*object);
    };

    std::unique_ptr<LossyRelay> relay;
    std::uint16_t port = receiver.localPort();
    if (lossPercent > 0) {
        relay = std::make_unique<LossyRelay>(port, LossyRelay::Options {.lossRate = lossPercent / 100, .seed = 7});
        port = relay->port();
    }
    sender.connect("127.0.0.1", port);
    for (int i = 0; i < 500 && !(sender.connected() && receiver.connected()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!sender.connected() || !receiver.connected())
        return false;
    if (relay)
        relay->setImpaired(true);

    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    const auto period = std::chrono::milliseconds(40);
    auto due = start;
    std::uint64_t sent = 0, dropped = 0, bytes = 0;
    bool needKey = true;
    for (int number = 0; Clock::now() - start < std::chrono::seconds(seconds); ++number) {
        std::this_thread::sleep_until(due);
        due += period;
        const auto began = Clock::now();
        {
            std::lock_guard lock(mutex);
            drawn[number & 0xFFFF] = began;
        }
        bool key = false;
        const QByteArray frame = encoder.encode(TestPattern::render(std::uint32_t(number), 320, 240), needKey, &key);
        if (needKey && !key) {
            ++dropped;
            continue;
        }
        if (sender.sendStream(frame, VideoStreamName)) {
            ++sent;
            bytes += std::uint64_t(frame.size());
            needKey = false;
        } else {
            ++dropped;
            needKey = true;
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the last frame lands

    std::lock_guard lock(mutex);
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    auto percentile = [&](double p) {
        return sorted.empty() ? 0.0 : sorted[std::size_t(p * double(sorted.size() - 1))];
    };
    std::printf("loss %.0f %%: decoded %.1f frames/s (%zu in %.1f s), sent %llu, dropped %llu, %.1f KB/frame, "
                "latency median %.1f ms, p95 %.1f ms, CPU %.1f %% of one core, out of order %d",
                lossPercent, double(latencies.size()) / wall, latencies.size(), wall,
                static_cast<unsigned long long>(sent), static_cast<unsigned long long>(dropped),
                sent ? double(bytes) / double(sent) / 1024 : 0.0, percentile(0.5), percentile(0.95), 100 * cpu / wall,
                backwards);
    if (relay)
        std::printf(", datagrams lost %llu of %llu", static_cast<unsigned long long>(relay->dropped()),
                    static_cast<unsigned long long>(relay->forwarded() + relay->dropped()));
    std::printf("\n");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    for (const double loss : {0.0, 1.0})
        if (!run(loss, seconds)) {
            std::fprintf(stderr, "the run with %.0f %% loss could not start\n", loss);
            return 1;
        }
    return 0;
}
