#include "e2e_fixture.h"
#include "media/test_pattern.h"

#include <QImage>
#include <QThread>
#include <cmath>

namespace telmir {

namespace {

// The frame number in a picture the peer saved, and how closely the picture matches the
// pattern of that number (luma PSNR in dB).
struct SavedFrame {
    int counter = -1;
    double psnr = 0;
};

SavedFrame readSavedFrame(const QString& path)
{
    const QImage picture(path);
    SavedFrame result;
    if (picture.isNull())
        return result;
    result.counter = TestPattern::readCounter(picture).value_or(-1);
    if (result.counter < 0 || picture.size() != QSize(320, 240))
        return result;
    // the pattern repeats every 65536 frames; a test never gets that far
    const YuvPicture reference = TestPattern::render(std::uint32_t(result.counter), 320, 240);
    double squares = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const double luma = 16.0 + (65.481 * qRed(pixel) + 128.553 * qGreen(pixel) + 24.966 * qBlue(pixel)) / 255.0;
            const double difference = luma - reference.luma()[y * 320 + x];
            squares += difference * difference;
        }
    result.psnr = 10.0 * std::log10(255.0 * 255.0 / std::max(squares / (320 * 240), 1e-9));
    return result;
}

} // namespace

TEST_F(EndToEnd, VideoChatShowsEachSideTheOthersPatternAndEndsOnBoth)
{
    qputenv("TELMIR_VIDEO_SOURCE", "pattern"); // a camera on the machine is not what is checked
    Peer& a = addPeer("127.0.97.2");
    Peer& b = addPeer("127.0.97.3");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    ASSERT_TRUE(waitForContacts(a, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, b.signOf(), StatusOnline);
    })) << a.output().toStdString();

    a.send("/video " + b.address());
    ASSERT_GE(a.waitForOutput("waiting for the answer"), 0) << a.output().toStdString();
    ASSERT_GE(b.waitForOutput("asks for a video chat"), 0) << b.output().toStdString();
    b.send("/accept");
    ASSERT_GE(a.waitForOutput("is running"), 0) << a.output().toStdString();
    ASSERT_GE(b.waitForOutput("is running"), 0) << b.output().toStdString();

    // Each side saves two pictures of the other a while apart: both decode to the pattern,
    // the second with a later frame number.
    for (Peer* peer : {&a, &b}) {
        std::vector<SavedFrame> frames;
        for (int shot = 0; shot < 2; ++shot) {
            const QString path = homes.path() + QStringLiteral("/frame-%1-%2.png").arg(peer->address()).arg(shot);
            ASSERT_TRUE(testsupport::waitFor([&] {
                const qsizetype from = peer->output().size();
                peer->send("/frame " + path);
                peer->waitForOutput("\n", from + 1);
                return peer->contains("Saved the contact's picture to " + path, from);
            })) << peer->output().toStdString();
            frames.push_back(readSavedFrame(path));
            QThread::msleep(400);
        }
        EXPECT_GE(frames[0].counter, 0) << peer->address().toStdString();
        EXPECT_GT(frames[1].counter, frames[0].counter) << peer->address().toStdString();
        for (const SavedFrame& frame : frames)
            EXPECT_GT(frame.psnr, 30.0) << peer->address().toStdString();
    }
    const qsizetype from = a.output().size();
    a.send("/stats");
    ASSERT_GE(a.waitForOutput("frames/s received", from), 0);
    const QString stats = a.output().mid(from);
    EXPECT_FALSE(stats.contains("sent 0,")) << stats.toStdString();
    EXPECT_FALSE(stats.contains("received 0,")) << stats.toStdString();

    // Stopping on the receiving side ends both.
    b.send("/stop");
    ASSERT_GE(b.waitForOutput("您停止了语音视频！"), 0) << b.output().toStdString();
    ASSERT_GE(a.waitForOutput("对方停止了视频！"), 0) << a.output().toStdString();
    ASSERT_GE(a.waitForOutput("The video chat has ended."), 0);
    ASSERT_GE(b.waitForOutput("The video chat has ended."), 0);
    // A clean exit: under ThreadSanitizer a report ends the program with an error.
    EXPECT_TRUE(a.quit()) << a.output().toStdString();
    EXPECT_TRUE(b.quit()) << b.output().toStdString();
}

TEST_F(EndToEnd, VideoRequestWhileBusyIsRefused)
{
    Peer& a = addPeer("127.0.97.12");
    Peer& b = addPeer("127.0.97.13");
    Peer& c = addPeer("127.0.97.14");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    ASSERT_NO_FATAL_FAILURE(launch(c));
    c.send("/sweep");
    ASSERT_TRUE(waitForContacts(b, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, c.signOf(), StatusOnline)
            && hasContactWithStatus(records, a.signOf(), StatusOnline);
    })) << b.output().toStdString();
    for (Peer* asker : {&a, &c})
        ASSERT_TRUE(waitForContacts(*asker, [&](const QList<ContactRecord>& records) {
            return hasContactWithStatus(records, b.signOf(), StatusOnline);
        })) << asker->output().toStdString();

    a.send("/video " + b.address());
    ASSERT_GE(b.waitForOutput("asks for a video chat"), 0) << b.output().toStdString();
    const qsizetype from = b.output().size();
    c.send("/video " + b.address());
    ASSERT_GE(c.waitForOutput("对方拒绝了您的视频！"), 0) << c.output().toStdString();
    ASSERT_GE(b.waitForOutput("语音视频设备正在使用中!", from), 0) << b.output().toStdString();
    // A second request on the busy side itself is stopped before anything is sent.
    const qsizetype busyFrom = b.output().size();
    b.send("/video " + c.address());
    ASSERT_GE(b.waitForOutput("* 语音视频设备正在使用中\n", busyFrom), 0) << b.output().toStdString();
    // The first session is untouched: refusing it still reaches its asker.
    b.send("/refuse");
    ASSERT_GE(a.waitForOutput("对方拒绝了您的视频！"), 0) << a.output().toStdString();
    ASSERT_GE(b.waitForOutput("您拒绝了语音视频！"), 0);

    // A contact gone offline is not asked.
    ASSERT_TRUE(c.quit());
    ASSERT_TRUE(waitForContacts(b, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, c.signOf(), StatusOffline);
    })) << b.output().toStdString();
    const qsizetype offlineFrom = b.output().size();
    b.send("/video " + c.address());
    ASSERT_GE(b.waitForOutput("对方已经下线语音视频无法回应", offlineFrom), 0) << b.output().toStdString();
    EXPECT_FALSE(b.contains("waiting for the answer", offlineFrom));
}

} // namespace telmir
