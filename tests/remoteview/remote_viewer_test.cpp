/*
 * Drives the remote-assistance viewer and its request pane through Qt events and signals, and
 * checks what each action turns into. A Records object collects every byte record that the viewer
 * sends through the sink it hands out. Tests compare those lists with records built by
 * keyboardRecord, mouseRecord and setColorRecord. Widget checks read sizes, geometry, tooltips and
 * the picture names the frame currently shows, and pixel checks read grabbed images. The
 * RemotePane test builds a RemoteSession over a ContactStore and a RecordingSender, which keeps
 * only the decoded operation of each contact message.
 */
#include "remote/jpeg_codec.h"
#include "remote/remote_session.h"
#include "remoteview/remote_pane.h"
#include "remoteview/remote_viewer.h"

#include "codec/message_record.h"
#include "codec/share.h"
#include "core/core_sender.h"
#include "store/contact_store.h"
#include "support/qstring_printer.h"
#include "widgets/click_label.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// Screenshots for a person to look at, when TELMIR_SHOTS names a folder.
void saveShot(QWidget& widget, const char* name)
{
    // An unset or empty variable skips the grab, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("TELMIR_SHOTS");
    if (folder.isEmpty())
        return;
    QApplication::processEvents(); // pending layouts first
    widget.grab().save(folder + "/" + name + ".png");
}

// Builds a JPEG of one colour from four bytes per pixel, all zero except the third byte, which the
// qRed checks below read back as red; showUpdate places it as a known patch.
QByteArray solidJpeg(int width, int height, std::uint8_t red)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i + 2] = red;
    return encodeJpeg(pixels.data(), width, height);
}

// The sink lambda captures this, so a Records must outlive whatever holds the sink; each test
// declares it before the viewer, so the viewer is destroyed first.
struct Records {
    std::vector<QByteArray> sent;
    std::function<void(const QByteArray&)> sink()
    {
        return [this](const QByteArray& record) { sent.push_back(record); };
    }
};

// Press events report the pressed button as held and release events report none, as Qt does for
// real clicks; the global position comes from the target's own mapping.
void mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST(RemoteViewer, OpensNoLargerThanTheRemoteScreenAndTheWorkArea)
{
    struct Case {
        QSize workArea;
        ScreenRect remote;
        QSize opening;
    };
    // Worked cases: a 1024x768 remote in a 1920x1080 work area opens at 1034x810, which is the
    // remote size plus 10 across and 42 down for the frame; an 800x600 work area caps a 1920x1080
    // remote at 800x600.
    for (const Case& c :
         {Case {{1920, 1080}, {0, 0, 1024, 768}, {1034, 810}}, Case {{800, 600}, {0, 0, 1920, 1080}, {800, 600}},
          Case {{1280, 1024}, {0, 0, 1280, 1024}, {1280, 1024}}})
        EXPECT_EQ(RemoteViewer::openingSize(c.workArea, c.remote), c.opening);
    EXPECT_EQ(RemoteViewer::largestSize({0, 0, 1024, 768}), QSize(1034, 810));

    Records records;
    RemoteViewer viewer("PC01", {0, 0, 320, 200}, records.sink());
    // The same +10/+42 rule: a 320x200 remote gives a maximum of 330x242.
    EXPECT_EQ(viewer.maximumSize(), QSize(330, 242));
    EXPECT_EQ(viewer.windowTitle(), "PC01 远程协助中");
    // Full screen is offered only when the remote screen equals the local primary screen, and
    // 320x200 is not expected to match it.
    EXPECT_FALSE(viewer.fullScreenAllowed()) << "the screens differ";
}

TEST(RemoteViewer, KeepsThePictureAndTurnsInputIntoRecords)
{
    Records records;
    RemoteViewer viewer("PC01", {0, 0, 320, 200}, records.sink());
    viewer.show();
    // The 32x32 patch goes at 16,16, so pixel 30,30 lies inside it; the undecodable update that
    // follows must leave the kept picture as it is, and pixel 5,5 stays black.
    viewer.showUpdate(solidJpeg(32, 32, 255), {16, 16, 48, 48});
    viewer.showUpdate("garbage", {0, 0, 32, 32});
    auto* view = viewer.findChild<RemoteScreenView*>();
    ASSERT_NE(view, nullptr);
    const QImage shown = view->grab().toImage();
    EXPECT_GT(qRed(shown.pixel(30, 30)), 240) << "a repaint draws the kept copy";
    EXPECT_EQ(qRed(shown.pixel(5, 5)), 0);
    saveShot(viewer, "viewer-frame");

    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(view, &press); // a key anywhere in the window is the remote's
    QApplication::sendEvent(&viewer, &release);
    mouse(view, QEvent::MouseButtonPress, Qt::RightButton, {30, 40});
    mouse(view, QEvent::MouseButtonRelease, Qt::RightButton, {30, 40});
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 8), view->mapToGlobal(QPointF(7, 8)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    // Keys become uppercase codes with a down or up flag, and mouse records carry view-local
    // coordinates, all in event order.
    const std::vector<QByteArray> expected = {keyboardRecord('A', true), keyboardRecord('A', false),
                                              mouseRecord(MouseRightDown, 0, 30, 40),
                                              mouseRecord(MouseRightUp, 0, 30, 40), mouseRecord(MouseMove, 0, 7, 8)};
    EXPECT_EQ(records.sent, expected);

    records.sent.clear();
    // Closing twice must produce a single empty record, the session's end as seen by the sink.
    viewer.close();
    viewer.close();
    EXPECT_EQ(records.sent, std::vector<QByteArray> {QByteArray()}) << "closing ends the session once";
}

TEST(RemoteViewer, FullScreenOnlyForAnEqualScreenWithItsColourButtons)
{
    const QString savedProgram = programFolder;
    programFolder = QStringLiteral(TELMIR_BIN_DIR); // the skin drawn by the build
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Records records;
    // Sizing the remote to the primary screen's geometry is what makes fullScreenAllowed true
    // here.
    RemoteViewer viewer("PC01", {0, 0, screen.width(), screen.height()}, records.sink());
    viewer.show();
    ASSERT_TRUE(viewer.fullScreenAllowed());
    const QRect framed = viewer.geometry();
    viewer.enterFullScreen();
    EXPECT_TRUE(viewer.inFullScreen());
    EXPECT_EQ(viewer.geometry(), screen);
    // Clicks levels 0 to 3; level 0 sends nothing, each of 1, 2 and 3 sends one setColorRecord,
    // and the last click leaves level 3 shown with its 32 indicator picture.
    for (int level = 0; level < 4; ++level)
        emit viewer.fullScreenColourButton(level)->clicked();
    EXPECT_EQ(records.sent, (std::vector<QByteArray> {setColorRecord(1), setColorRecord(2), setColorRecord(3)}))
        << "level 0 is never asked for";
    EXPECT_EQ(viewer.shownLevel(), 3);
    EXPECT_EQ(viewer.indicatorPicture(), "RmtCtlSysCtlColor32.bmp");
    EXPECT_EQ(viewer.fullScreenExitButton()->toolTip(), "退出全屏状态");
    viewer.showUpdate(solidJpeg(64, 48, 200), {0, 0, 64, 48});
    saveShot(viewer, "viewer-fullscreen");
    emit viewer.fullScreenExitButton()->clicked();
    EXPECT_FALSE(viewer.inFullScreen());
    // Leaving full screen restores the framed geometry read before entering and shows the title
    // bar again.
    EXPECT_EQ(viewer.geometry(), framed);
    EXPECT_TRUE(viewer.titleBar()->isVisible());
    auto* view = viewer.findChild<RemoteScreenView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->mapTo(&viewer, QPoint(0, 0)), QPoint(SkinnedFrame::SideWidth, SkinnedFrame::TitleHeight))
        << "the picture is back below the title bar";
    programFolder = savedProgram;
}

TEST(RemoteViewer, DrawsItsFrameWithTheViewersOwnPictures)
{
    const QString savedProgram = programFolder;
    programFolder = QStringLiteral(TELMIR_BIN_DIR); // the skin drawn by the build
    Records records;
    RemoteViewer viewer("PC01", {0, 0, 640, 480}, records.sink());
    viewer.show();

    EXPECT_EQ(viewer.titleButtonsPicture(), "RmtCtlSysCtl.bmp");
    EXPECT_EQ(viewer.indicatorPicture(), "RmtCtlSysCtlColor8.bmp") << "level 1 from the start";
    // Four buttons right-aligned on the picture: full screen, minimise, maximise, close.
    EXPECT_EQ(viewer.fullScreenButton()->geometry(), QRect(viewer.width() - 139, 1, 28, 19));
    // Offsets from the right edge: full screen at 139 (28 by 19, one pixel down), minimise at 110,
    // close at 52.
    EXPECT_EQ(viewer.minimizeButton()->x(), viewer.width() - 110);
    EXPECT_EQ(viewer.closeButton()->x(), viewer.width() - 52);
    EXPECT_EQ(viewer.fullScreenButton()->toolTip(), "全屏幕");

    struct Hover {
        ClickLabel* button;
        const char* picture;
    };
    // Hovering a button swaps the whole title-buttons picture for that button's hot variant, and
    // leaving restores the plain one.
    for (const Hover& h : {Hover {viewer.fullScreenButton(), "RmtCtlSysCtlFSHot.bmp"},
                           Hover {viewer.minimizeButton(), "RmtCtlSysCtlMinHot.bmp"},
                           Hover {viewer.maximizeButton(), "RmtCtlSysCtlMaxHot.bmp"},
                           Hover {viewer.closeButton(), "RmtCtlSysCtlCloseHot.bmp"}}) {
        emit h.button->entered();
        EXPECT_EQ(viewer.titleButtonsPicture(), h.picture);
        emit h.button->left();
        EXPECT_EQ(viewer.titleButtonsPicture(), "RmtCtlSysCtl.bmp");
    }
    EXPECT_EQ(viewer.titleColourLabel(3)->toolTip(), "转换屏幕色彩为 32位色 适用于高速局域网");
    // Title-bar colour labels only carry tooltips; a click must send no setColorRecord, unlike the
    // full-screen buttons.
    emit viewer.titleColourLabel(3)->clicked();
    EXPECT_TRUE(records.sent.empty()) << "the title bar's levels take no clicks";

    // The pictures are on screen: the title buttons' blue, not the frame's flat body colour.
    const QImage shot = viewer.grab().toImage();
    // Sampled 60 pixels in from the right edge and three down, inside the title buttons' picture.
    const QColor underButtons = shot.pixelColor(viewer.width() - 60, 3);
    EXPECT_NE(underButtons, QColor(0xe4, 0xf1, 0xfb));
    EXPECT_GT(underButtons.blue(), underButtons.red());
    saveShot(viewer, "viewer-frame-pictures");
    programFolder = savedProgram;
}

namespace {

// Ignores sends to an address and keeps, for each contact send, only the Operation decoded from
// the message text.
class RecordingSender : public CoreSender {
public:
    std::vector<Operation> sent;
    void sendToAddress(const QString&, const QString&) override { }
    void sendToContact(const QString& record, const QString&) override
    {
        sent.push_back(Operation(MessageRecord::fromText(record).operation()));
    }
};

} // namespace

TEST(RemotePane, ShowsTheSessionAndForwardsTheUsersChoice)
{
    // Both contacts are stored with nicknames and the local address before any session reads them.
    const QString own = QStringLiteral("11111111111111111111111111111111");
    const QString peer = QStringLiteral("22222222222222222222222222222222");
    ContactStore users;
    for (const QString& sign : {own, peer}) {
        users.add(sign);
        users.modify(sign, [&](ContactRecord& c) {
            c.setNickName(sign == own ? "ME" : "PC01");
            c.setLanIp("127.0.0.1");
        });
    }
    RecordingSender sender;
    // Runs once as the assistant (requester false) and once as the requester; each pass clears the
    // sender log and builds a fresh session and pane.
    for (const bool requester : {false, true}) {
        sender.sent.clear();
        RemoteSession session(users, sender, own, peer, requester, "127.0.0.1", {});
        ASSERT_TRUE(session.begin());
        RemotePane pane(session, "PC01");
        pane.show();
        bool closed = false;
        QObject::connect(&pane, &RemotePane::closeRequested, [&] { closed = true; });
        saveShot(pane, requester ? "pane-requester" : "pane-assistant");
        if (requester) {
            EXPECT_EQ(pane.infoText(), " 远程协助等待对方确认！");
            EXPECT_FALSE(pane.acceptShown());
            EXPECT_EQ(pane.closeCaption(), "取消");
            // By the time the pane is shown, the requester has sent exactly one RemoteRequest,
            // while the assistant has sent nothing until it accepts.
            EXPECT_EQ(sender.sent, std::vector<Operation> {Operation::RemoteRequest});
        } else {
            EXPECT_EQ(pane.infoText(), "好友 PC01 请求您进行远程协助，您确认接受吗？");
            EXPECT_TRUE(pane.acceptShown());
            EXPECT_EQ(pane.closeCaption(), "拒绝");
            // Accepting hides the accept label, turns the refuse caption into cancel and sends
            // RemoteAccept.
            for (ClickLabel* label : pane.findChildren<ClickLabel*>())
                if (label->text() == "接受")
                    emit label->clicked();
            EXPECT_FALSE(pane.acceptShown());
            EXPECT_EQ(pane.closeCaption(), "取消");
            EXPECT_EQ(sender.sent, std::vector<Operation> {Operation::RemoteAccept});
        }
        // Both passes now show the cancel caption, and clicking it must emit closeRequested.
        for (ClickLabel* label : pane.findChildren<ClickLabel*>())
            if (label->text() == "取消")
                emit label->clicked();
        EXPECT_TRUE(closed);
    }
}

} // namespace telmir
