// The real X11 screen: needs an X server (run under Xvfb); skipped without one.
#include "remote/input_mapping.h"
#include "remote/jpeg_codec.h"
#include "remote/screen_source.h"
#include "remote/x11_input_injector.h"
#include "remote/x11_screen.h"
#include "support/test_support.h"
#include "x11_test_window.h"

#include <X11/keysym.h>
#include <cmath>
#include <gtest/gtest.h>

namespace telmir {

using testsupport::waitFor;

namespace {

// One updateReady emission: the encoded JPEG and the screen rectangle it covers.
struct Update {
    QByteArray jpeg;
    ScreenRect rect;
};

// Mean absolute difference per colour channel between a decoded update and the screen now,
// over `area` (screen pixels inside the update), or the whole update.
double meanDifference(const Update& update, ScreenRect area = {})
{
    if (area.isEmpty())
        area = update.rect;
    std::vector<std::uint8_t> decoded;
    int width = 0;
    int height = 0;
    // A failed decode, or a size that differs from the update's rectangle, returns 1e9, far above
    // any threshold, so the comparison fails instead of reading out of range.
    if (!decodeJpeg(update.jpeg, decoded, width, height) || width != update.rect.width()
        || height != update.rect.height())
        return 1e9;
    X11Screen screen;
    std::vector<std::uint8_t> actual;
    // The same rectangle is captured again over a new connection, so the decoded update is
    // compared with the screen as it is now.
    if (!screen.open() || !screen.capture(update.rect.left, update.rect.top, width, height, actual))
        return 1e9;
    double sum = 0;
    std::size_t count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                // Both buffers hold four bytes per pixel, row by row over the update's width, and
                // screen coordinates are shifted by the update's origin. With the update at
                // (100,100) and width 200, pixel (101,102) channel 2 is ((2*200)+1)*4+2 = 1606.
                // Only the first three channels are compared.
                const std::size_t i = (std::size_t(y - update.rect.top) * std::size_t(width)
                                       + std::size_t(x - update.rect.left))
                        * 4
                    + std::size_t(channel);
                sum += std::abs(int(actual[i]) - int(decoded[i]));
                ++count;
            }
    // With no samples the result is 1e9, which fails every check.
    return count ? sum / double(count) : 1e9;
}

class X11RemoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X server";
        // Xvfb resets when its last client leaves and refuses connections for a moment.
        ASSERT_TRUE(waitFor([] { return ScreenSource::available(); }, std::chrono::seconds(10)));
        // The window can also fail to open while the server restarts, so opening is retried under
        // the same timeout.
        ASSERT_TRUE(waitFor([&] { return window.open(100, 100, 200, 150, 0x2060C0); }, std::chrono::seconds(10)));
    }
    X11TestWindow window;
};

} // namespace

TEST_F(X11RemoteTest, SourceSendsTheWholeScreenThenOnlyChangedCellsOneAtATime)
{
    ScreenSource source;
    std::vector<Update> updates;
    // The source is the connection's context object, so the slot goes away with the source.
    QObject::connect(&source, &ScreenSource::updateReady, &source, [&](const QByteArray& jpeg, const ScreenRect& rect) {
        updates.push_back({jpeg, rect});
    });
    const ScreenRect screen = source.startCapture();
    ASSERT_FALSE(screen.isEmpty());
    EXPECT_TRUE(source.watchingChanges()) << "XDamage and XFixes are there under Xvfb";
    EXPECT_TRUE(source.usesSharedMemory());

    // Each setReady allows the source one update; the rest of the test shows nothing more arrives
    // until the next call.
    source.setReady();
    ASSERT_TRUE(waitFor([&] { return !updates.empty(); }));
    EXPECT_EQ(updates[0].rect, screen) << "the first update is the whole screen";
    EXPECT_LT(meanDifference(updates[0]), 4.0);

    // Nothing more while the receiver is not ready, however much changes.
    window.fill(0xE0E020);
    // A condition that never holds turns waitFor into a 400 ms pause, giving the source time to
    // send if it were going to.
    waitFor([] { return false; }, std::chrono::milliseconds(400));
    ASSERT_EQ(updates.size(), 1u);

    source.setReady();
    ASSERT_TRUE(waitFor([&] { return updates.size() == 2; }));
    const ScreenRect changed = updates[1].rect;
    // The test window was opened at (100,100) with size 200x150, so its right and bottom edges are
    // 300 and 250.
    const ScreenRect windowRect {100, 100, 300, 250};
    EXPECT_TRUE(changed.contains(windowRect));
    // Aligning the rectangle again must leave it unchanged, which shows it was already on the
    // grid.
    EXPECT_EQ(changed, DirtyRectQueue::alignToGrid(changed, screen)) << "on the grid";
    // Under a quarter of the screen's area means only the cells around the window were sent, not
    // the whole screen.
    EXPECT_LT(changed.width() * changed.height(), screen.width() * screen.height() / 4);
    EXPECT_LT(meanDifference(updates[1]), 4.0);

    // A change of the whole screen (a full-screen window) is a change like any other.
    {
        // The cover is destroyed when this block ends, which changes the screen again; that update
        // is awaited below with a short timeout and not asserted.
        X11TestWindow cover;
        ASSERT_TRUE(cover.open(0, 0, screen.width(), screen.height(), 0x000000));
        cover.fill(0x405060);
        source.setReady();
        ASSERT_TRUE(waitFor([&] { return updates.size() == 3; }));
        EXPECT_EQ(updates[2].rect, screen);
    }
    source.setReady();
    waitFor([&] { return updates.size() == 4; }, std::chrono::seconds(2)); // the cover going away

    // Colour levels: each queues the whole screen; lower levels lose some fidelity.
    window.paintGradient();
    std::vector<double> differences;
    // Each level is set and one update allowed; the wait is for a whole-screen update, and only
    // the window's gradient area is measured.
    for (const int level : {0, 1, 2, 3}) {
        source.setColorLevel(level);
        source.setReady();
        const std::size_t before = updates.size();
        ASSERT_TRUE(waitFor([&] { return updates.size() > before && updates.back().rect == screen; })) << level;
        const double difference = meanDifference(updates.back(), windowRect);
        RecordProperty("mean_difference_level_" + std::to_string(level), std::to_string(difference));
        std::printf("colour level %d: mean absolute difference %.2f\n", level, difference);
        differences.push_back(difference);
    }
    EXPECT_LT(differences[3], 4.0);
    EXPECT_LT(differences[2], 4.0);
    EXPECT_LT(differences[1], 6.0);
    EXPECT_LT(differences[0], 30.0);
    // Level 0 must be worse than level 3 by more than one unit per channel.
    EXPECT_GT(differences[0], differences[3] + 1.0) << "8 bits per pixel shows";
    source.stopCapture();
}

TEST(ScreenSourceAvailability, NoDisplayOrAWaylandSessionIsRefused)
{
    // The three variables are saved first, and since EXPECT does not stop the test, they are
    // restored whatever the checks in between find.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    qunsetenv("DISPLAY");
    EXPECT_FALSE(ScreenSource::available());
    // DISPLAY gets a value (the saved one, else :0) so each refusal that follows comes only from
    // the Wayland markers.
    qputenv("DISPLAY", display.isEmpty() ? QByteArray(":0") : display);
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_FALSE(ScreenSource::available());
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_SESSION_TYPE", "wayland");
    EXPECT_FALSE(ScreenSource::available());
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("DISPLAY", display);
    restore("WAYLAND_DISPLAY", wayland);
    restore("XDG_SESSION_TYPE", session);
    // Availability is checked again only in an X11 session with a display, and with a wait because
    // the server may be restarting.
    if (!display.isEmpty() && wayland.isEmpty() && session.compare("wayland", Qt::CaseInsensitive) != 0) {
        EXPECT_TRUE(testsupport::waitFor([] { return ScreenSource::available(); }, std::chrono::seconds(10)));
    }
}

TEST_F(X11RemoteTest, InjectedKeysAndClicksReachTheWindowUnderThePointer)
{
    X11InputInjector injector;
    ASSERT_TRUE(injector.open());
    // Keys are given as character codes: 'A' is expected back as the keysym for a and 0x0D as
    // Return.
    injector.injectKey('A', true);
    injector.injectKey('A', false);
    injector.injectKey(0x0D, true);
    injector.injectKey(0x0D, false);
    // Coordinates are screen positions; the test window starts at (100,100).
    injector.injectMouse(MouseMove, 0, 150, 160);
    injector.injectMouse(MouseLeftDown, 0, 150, 160);
    injector.injectMouse(MouseLeftUp, 0, 150, 160);
    injector.injectMouse(MouseWheel, -120, 160, 170);
    std::vector<X11TestWindow::Input> inputs;
    ASSERT_TRUE(waitFor([&] {
        for (const auto& input : window.takeInput())
            inputs.push_back(input);
        return inputs.size() >= 8;
    }));
    // Exactly eight: the move produces no event, because the window selects only keys, buttons and
    // exposure, and the wheel step is expected as a press and a release.
    ASSERT_EQ(inputs.size(), 8u);
    const std::uint32_t keys[] = {XK_a, XK_a, XK_Return, XK_Return};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(inputs[i].key) << i;
        EXPECT_EQ(inputs[i].press, i % 2 == 0) << i;
        EXPECT_EQ(inputs[i].detail, keys[i]) << i;
    }
    EXPECT_FALSE(inputs[4].key);
    EXPECT_EQ(inputs[4].detail, 1u);
    EXPECT_TRUE(inputs[4].press);
    EXPECT_EQ(inputs[4].x, 50) << "screen (150, 160) is (50, 60) in the window";
    EXPECT_EQ(inputs[4].y, 60);
    EXPECT_FALSE(inputs[5].press);
    EXPECT_EQ(inputs[6].detail, 5u) << "wheel towards the user";
    // The wheel at screen x 160 is x 60 in the window.
    EXPECT_EQ(inputs[6].x, 60);
}

} // namespace telmir
