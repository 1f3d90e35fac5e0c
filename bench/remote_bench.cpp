// Remote assistance on a real X display (run it under Xvfb at 1920 x 1080):
//   xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" build/bench/remote_bench
// - capture + colour reduction + JPEG per 1080p frame (median, 95th percentile);
// - latency from a change on the screen until the assistant's session has it, for a small
//   change and for a full-screen change (two sessions in this process over loopback);
// - updates per second while the screen changes all the time;
// - CPU of the sharing process while nothing changes.
#include "codec/message_record.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "remote/jpeg_codec.h"
#include "remote/remote_session.h"
#include "remote/screen_source.h"
#include "remote/x11_screen.h"
#include "store/contact_store.h"
#include "x11_test_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace telmir;

namespace {

// Takes the samples by value so it can sort them. The median is the element at size / 2, the upper
// of the two middle elements for even counts. The 95th percentile index is size * 95 / 100,
// clamped to the last element: 19 of 20 samples, 38 of 40.
void report(const char* what, std::vector<double> samples, const char* unit)
{
    if (samples.empty()) {
        std::printf("%-44s no samples\n", what);
        return;
    }
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    const double p95 = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    std::printf("%-44s median %8.2f %s   p95 %8.2f %s   (%zu samples)\n", what, median, unit, p95, unit,
                samples.size());
}

// Runs the event loop, at most 1 ms a pass, until `condition` holds; returns false once
// `milliseconds` have passed. With an always-false condition it serves as a timed wait that keeps
// events flowing.
bool runUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// User plus system CPU time of the whole process, in seconds, from the seconds and microseconds
// fields.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Side;

// Stands in for the sender between two Sides in this process. Address sends are dropped; contact
// sends are posted to the other Side's session.
class Wire : public CoreSender {
public:
    Side* to = nullptr;
    void sendToAddress(const QString&, const QString&) override { }
    void sendToContact(const QString& record, const QString& sign) override;
};

// One end of the session: its own sign, the peer's sign, and a contact store holding both signs as
// online at 127.0.0.1. The session is created later in main, after both wires point at each other.
struct Side {
    QString own;
    QString peer;
    ContactStore users;
    Wire wire;
    std::unique_ptr<RemoteSession> session;
    Side(const QString& ownSign, const QString& peerSign) : own(ownSign), peer(peerSign)
    {
        for (const QString& sign : {own, peer}) {
            users.add(sign);
            users.modify(sign, [](ContactRecord& c) {
                c.setLanIp("127.0.0.1");
                c.setStatus(StatusOnline);
            });
        }
    }
};

void Wire::sendToContact(const QString& record, const QString&)
{
    // Maps the record's operation to an event code by its offset from Operation::RemoteRequest.
    // This relies on the event codes after evRemoteRequest keeping the same order as the
    // operations.
    const int code = evRemoteRequest + (MessageRecord::fromText(record).operation() - int(Operation::RemoteRequest));
    Side* side = to;
    // Delivered on a later pass of the event loop, so one session never runs inside the other's
    // send. The session is checked at delivery because it may have been reset by then.
    QTimer::singleShot(0, [side, code, record] {
        if (side->session)
            side->session->handleEvent(Event {code, tcRemote, side->peer, record});
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    X11Screen screen;
    if (!screen.open()) {
        std::printf("No X display: run under Xvfb.\n");
        return 1;
    }
    std::printf("screen %dx%d, shared memory %s\n", screen.width(), screen.height(),
                screen.usesSharedMemory() ? "yes" : "no");
    X11TestWindow background;
    background.open(0, 0, screen.width(), screen.height(), 0x000000);
    // A gradient makes the frames vary in colour rather than being one flat colour.
    background.paintGradient();

    // 1. Capture and encode whole frames.
    {
        std::vector<std::uint8_t> pixels;
        std::vector<double> times;
        std::size_t bytes = 0;
        for (int i = 0; i < 40; ++i) {
            QElapsedTimer clock;
            clock.start();
            screen.capture(0, 0, screen.width(), screen.height(), pixels);
            // Four bytes per pixel, hence pixels.size() / 4. `bytes` keeps only the last frame's
            // JPEG size.
            reduceColourLevel(pixels.data(), pixels.size() / 4, 1);
            bytes = std::size_t(encodeJpeg(pixels.data(), screen.width(), screen.height()).size());
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        report("capture + encode, whole screen, level 1", times, "ms");
        std::printf("%-44s %zu bytes\n", "  JPEG of the whole screen", bytes);
    }

    // 2. Two sessions over loopback; the requester shares this display.
    ScreenSource source;
    Side requester(QStringLiteral("11111111111111111111111111111111"),
                   QStringLiteral("22222222222222222222222222222222"));
    Side assistant(QStringLiteral("22222222222222222222222222222222"),
                   QStringLiteral("11111111111111111111111111111111"));
    requester.wire.to = &assistant;
    assistant.wire.to = &requester;
    // Only the requester gets the ScreenSource and shares the display; the assistant only
    // receives.
    requester.session = std::make_unique<RemoteSession>(requester.users, requester.wire, requester.own, requester.peer,
                                                        true, "127.0.0.1", RemoteSession::Hooks {}, &source, nullptr);
    assistant.session = std::make_unique<RemoteSession>(assistant.users, assistant.wire, assistant.own, assistant.peer,
                                                        false, "127.0.0.1", RemoteSession::Hooks {});
    // Uses the requester's session as context, so the connection goes away when that session is
    // destroyed.
    QObject::connect(
        &source, &ScreenSource::updateReady, requester.session.get(),
        [&](const QByteArray& jpeg, const ScreenRect& rect) { requester.session->sendUpdate(jpeg, rect); });
    std::vector<ScreenRect> received;
    // Records the rectangle of each update the assistant receives; the latency and throughput
    // measurements read it.
    QObject::connect(assistant.session.get(), &RemoteSession::updateReceived,
                     [&](const QByteArray&, const ScreenUpdate& update) { received.push_back(update.rect); });
    requester.session->begin();
    assistant.session->begin();
    assistant.session->accept();
    // The first update arriving serves as the sign that the session is running.
    if (!runUntil([&] { return !received.empty(); }, 20000)) {
        std::printf("The session did not start.\n");
        return 1;
    }
    std::printf("session running, XDamage %s\n", source.watchingChanges() ? "yes" : "no");

    // Opens a window and lets its own appearance be sent. It then times 20 fills in alternating
    // colours, each until the updates since the fill overlap the window's area in total, e.g. 40 *
    // 30 = 1200 pixels.
    const auto latency = [&](int x, int y, int width, int height, const char* what) {
        X11TestWindow window;
        window.open(x, y, width, height, 0x102030);
        runUntil([] { return false; }, 500); // its own drawing has been sent
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            received.clear();
            QElapsedTimer clock;
            clock.start();
            window.fill(i % 2 ? 0x2060C0 : 0xC06020);
            const ScreenRect area {x, y, x + width, y + height};
            // Until the updates since the change cover the changed area.
            const bool ok = runUntil(
                [&] {
                    std::int64_t covered = 0;
                    for (const ScreenRect& r : received) {
                        const ScreenRect cut {std::max(r.left, area.left), std::max(r.top, area.top),
                                              std::min(r.right, area.right), std::min(r.bottom, area.bottom)};
                        if (!cut.isEmpty())
                            covered += std::int64_t(cut.width()) * cut.height();
                    }
                    return covered >= std::int64_t(width) * height;
                },
                10000);
            if (ok)
                times.push_back(double(clock.nsecsElapsed()) / 1e6);
            // The pause lets late updates from this fill arrive before `received` is cleared for
            // the next one.
            runUntil([] { return false; }, 150);
        }
        report(what, times, "ms");
    };
    latency(200, 200, 40, 30, "latency, small change (40 x 30)");
    latency(0, 0, screen.width(), screen.height(), "latency, whole-screen change");

    // 3. Updates per second under continuous change.
    {
        X11TestWindow window;
        window.open(300, 300, 400, 300, 0x000000);
        received.clear();
        QTimer changer;
        int colour = 0;
        QObject::connect(&changer, &QTimer::timeout,
                         [&] { window.fill(std::uint32_t((colour += 0x0F1F2F) & 0xFFFFFF)); });
        changer.start(10);
        runUntil([] { return false; }, 5000);
        changer.stop();
        std::printf("%-44s %.1f updates/s\n", "continuous change (400 x 300 area)", double(received.size()) / 5.0);
        // Lets the remaining updates arrive before the idle measurement.
        runUntil([] { return false; }, 1000);
    }

    // 4. CPU while nothing changes.
    {
        // Idles for 10 s in a nested loop. The percentage is CPU seconds over wall seconds, e.g.
        // 0.05 s used in 10 s prints 0.50 %.
        const double before = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        const std::size_t updates = received.size();
        QEventLoop idle;
        QTimer::singleShot(10000, &idle, &QEventLoop::quit);
        idle.exec();
        const double used = cpuSeconds() - before;
        std::printf("%-44s %.2f %% of one core (%zu updates meanwhile)\n", "CPU while nothing changes",
                    100.0 * used / (double(clock.elapsed()) / 1000.0), received.size() - updates);
    }
    // The sessions are destroyed here, while both Sides and the source still exist.
    requester.session.reset();
    assistant.session.reset();
    return 0;
}
