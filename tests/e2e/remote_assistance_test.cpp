/*
 * Runs remote assistance between two peers, each with its own Xvfb display. The first test checks
 * that the assistant's copy of the requester's screen matches that screen, then checks keys, a
 * click, clipboard text both ways, and stopping. differenceToScreen measures the match by
 * comparing a saved screenshot with a live capture of the display. The second test checks that a
 * requester given no display gets a notice, that nothing is asked of the contact, and that
 * ordinary messages still pass.
 */
#include "../remote/x11_test_window.h"
#include "e2e_fixture.h"
#include "private_display.h"
#include "remote/x11_screen.h"

#include <QImage>
#include <QStandardPaths>
#include <X11/keysym.h>

namespace telmir {

namespace {

// Mean absolute difference per colour channel between a saved picture and the display now.
double differenceToScreen(const QString& path, const QString& display)
{
    QImage saved(path);
    X11Screen screen;
    std::vector<std::uint8_t> actual;
    // Any failure, including a size mismatch, gives 1e9, far above the 4.0 threshold, so the
    // caller keeps retrying.
    if (saved.isNull() || !screen.open(display.toLocal8Bit().constData()) || saved.width() != screen.width()
        || saved.height() != screen.height() || !screen.capture(0, 0, screen.width(), screen.height(), actual))
        return 1e9;
    // RGB32 stores each pixel in four bytes, and the capture buffer is indexed with the same
    // four-byte stride.
    saved = saved.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < saved.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(saved.constScanLine(y));
        for (int x = 0; x < saved.width() * 4; ++x)
            if (x % 4 != 3)
                sum += std::abs(int(row[x])
                                - int(actual[std::size_t(y) * std::size_t(saved.width()) * 4 + std::size_t(x)]));
    }
    // The sum is divided by pixels times three channels. A 640x480 picture off by 2 in every
    // channel gives 640*480*3*2 / (640*480*3) = 2.0.
    return sum / (double(saved.width()) * saved.height() * 3);
}

} // namespace

TEST_F(EndToEnd, RemoteAssistanceSharesOneDisplayWithAnotherPeer)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb";
    // The two displays have different sizes, so the "640x480" check below shows the assistant sees
    // display A, not its own.
    PrivateDisplay displayA;
    PrivateDisplay displayB;
    ASSERT_TRUE(displayA.start("640x480"));
    ASSERT_TRUE(displayB.start("800x600"));
    X11TestWindow window;
    const QByteArray nameA = displayA.name().toLocal8Bit();
    // The window sits at 100,100 on display A; its position sets the window-relative click
    // coordinates checked later.
    ASSERT_TRUE(window.open(100, 100, 240, 160, 0x2060C0, nameA.constData()));
    window.paintGradient();

    Peer& requester = addPeer("127.0.81.2");
    Peer& assistant = addPeer("127.0.81.3");
    requester.display = displayA.name();
    assistant.display = displayB.name();
    ASSERT_NO_FATAL_FAILURE(meet(requester, assistant));
    ASSERT_TRUE(waitForContacts(requester, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, assistant.signOf(), StatusOnline);
    }));

    // The contact is named by the first 12 characters of its sign.
    requester.send("/assist " + assistant.signOf().left(12));
    ASSERT_GE(assistant.waitForOutput("asks for remote assistance"), 0) << assistant.output().toStdString();
    assistant.send("/accept");
    ASSERT_GE(requester.waitForOutput("is running"), 0) << requester.output().toStdString();
    ASSERT_GE(assistant.waitForOutput("Remote screen of"), 0) << assistant.output().toStdString();
    EXPECT_TRUE(assistant.contains("640x480"));
    ASSERT_GE(assistant.waitForOutput("First screen update from"), 0) << assistant.output().toStdString();

    // The assistant's copy matches display A.
    const QString shot = homes.path() + "/remote.png";
    double difference = 1e9;
    // Retries up to 20 times, since early screen updates may not yet match.
    for (int attempt = 0; attempt < 20 && difference > 4.0; ++attempt) {
        // Only output after this send counts, so an earlier "Saved" line cannot satisfy the wait.
        const qsizetype from = assistant.output().size();
        assistant.send("/screen " + shot);
        ASSERT_GE(assistant.waitForOutput("Saved the remote screen", from), 0);
        difference = differenceToScreen(shot, displayA.name());
        if (difference > 4.0)
            testsupport::waitFor([] { return false; }, std::chrono::milliseconds(250));
    }
    std::printf("assistant's copy against display A: mean absolute difference %.2f\n", difference);
    EXPECT_LT(difference, 4.0);

    // Keys and a click typed by the assistant reach the window on A.
    assistant.send("/key hI{enter}");
    // Screen point 150,160 lies in the window at 100,100, so it should arrive as 50,60.
    assistant.send("/click 150 160");
    std::vector<X11TestWindow::Input> inputs;
    ASSERT_TRUE(testsupport::waitFor([&] {
        for (const auto& input : window.takeInput())
            inputs.push_back(input);
        // Five presses, each with its release, make ten inputs.
        return inputs.size() >= 10;
    }));
    std::vector<std::uint32_t> pressed;
    for (const auto& input : inputs)
        if (input.press)
            pressed.push_back(input.detail);
    // Only presses are kept; the final 1 is mouse button 1, not a keysym.
    EXPECT_EQ(pressed, (std::vector<std::uint32_t> {XK_h, XK_Shift_L, XK_i, XK_Return, 1})) << "keysyms, then button 1";
    // The last input is the button release, reported in window coordinates.
    EXPECT_EQ(inputs.back().x, 50);
    EXPECT_EQ(inputs.back().y, 60);

    // Clipboard text both ways.
    assistant.send("/clip from the assistant");
    ASSERT_GE(requester.waitForOutput("clipboard: from the assistant"), 0) << requester.output().toStdString();
    requester.send("/clip from the requester");
    ASSERT_GE(assistant.waitForOutput("clipboard: from the requester"), 0) << assistant.output().toStdString();

    // Stopping on one side ends both.
    assistant.send("/stop");
    ASSERT_GE(assistant.waitForOutput("您停止了远程协助！"), 0);
    ASSERT_GE(requester.waitForOutput("对方停止了远程协助！"), 0) << requester.output().toStdString();
    // The requester must also report that the session ended, not just that the other side stopped
    // it.
    ASSERT_GE(requester.waitForOutput("ended"), 0);
    EXPECT_TRUE(requester.quit());
    EXPECT_TRUE(assistant.quit());
}

} // namespace telmir

namespace telmir {

TEST_F(EndToEnd, RemoteAssistanceWithoutADisplayIsRefusedWithANotice)
{
    Peer& requester = addPeer("127.0.81.6");
    Peer& other = addPeer("127.0.81.7");
    ASSERT_NO_FATAL_FAILURE(meet(requester, other));
    ASSERT_TRUE(waitForContacts(requester, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, other.signOf(), StatusOnline);
    }));
    // The requester was given no display, so this request must be refused on its own side.
    requester.send("/assist " + other.signOf().left(12));
    ASSERT_GE(requester.waitForOutput("没有可共享的 X11 桌面"), 0) << requester.output().toStdString();
    // A message after the refusal shows the contact is still reachable, so the absence checked
    // next is not a lost connection.
    requester.send("/msg " + other.signOf().left(12) + " after the refusal");
    ASSERT_GE(other.waitForOutput("after the refusal"), 0) << other.output().toStdString();
    EXPECT_FALSE(other.contains("asks for remote assistance")) << "nothing was asked";
    EXPECT_TRUE(requester.quit());
    EXPECT_TRUE(other.quit());
}

} // namespace telmir
