/*
 * Checks the rectangle-drawing model on its own, then drives the capture dialog with synthetic Qt
 * mouse and key events. CaptureSelection is fed press, move and release. Its doubleClick yields
 * the finished rectangle only after a release, and its cancel first clears a rectangle and then
 * asks for the window to close. ScreenCaptureWindow is built over a given screen image and folder.
 * On a double-click it saves the cut-out as a JPEG and accepts; with no rectangle it stays open
 * until Escape closes it.
 */
#include "chat/capture_selection.h"
#include "chat/screen_capture_window.h"
#include "codec/md5.h"
#include "support/qstring_printer.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

TEST(CaptureSelectionTest, RectangleRules)
{
    // Whichever corner the drag starts from, the rectangle is normalised to the same top-left
    // corner and size. A zero width or height yields no rectangle.
    const struct {
        const char* what;
        QPoint from, to;
        std::optional<QRect> saved;
    } cases[] = {
        {"top-left to bottom-right", {10, 20}, {110, 70}, QRect(10, 20, 100, 50)},
        {"bottom-right to top-left", {110, 70}, {10, 20}, QRect(10, 20, 100, 50)},
        {"bottom-left to top-right", {10, 70}, {110, 20}, QRect(10, 20, 100, 50)},
        {"zero width", {10, 20}, {10, 70}, std::nullopt},
        {"zero height", {10, 20}, {110, 20}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh selection for each case, because a press on a completed rectangle starts nothing
        // new.
        CaptureSelection selection(QSize(800, 600));
        selection.press(c.from);
        EXPECT_FALSE(selection.doubleClick()) << c.what << ": not while dragging";
        selection.move(c.to);
        selection.release();
        EXPECT_EQ(selection.doubleClick(), c.saved) << c.what;
    }
}

TEST(CaptureSelectionTest, SizeLabelAndCancelling)
{
    CaptureSelection selection(QSize(800, 600));
    EXPECT_EQ(selection.cancel(), CaptureSelection::Cancel::Close) << "nothing drawn: the window closes";

    selection.press({500, 400});
    selection.move({450, 310});
    // Width and height are the coordinate differences: 500 - 450 = 50 and 400 - 310 = 90.
    EXPECT_EQ(selection.sizeText(), QStringLiteral("图片大小:50:90"));
    // With the top-left corner at (450, 310) the label sits 101 to the left and 16 above it. With
    // the corner at (300, 100) it sits just inside, at (301, 101). With the corner at (401, 301)
    // it is again 101 to the left and 16 above.
    EXPECT_EQ(selection.labelPosition(), QPoint(349, 294)) << "right half, upper half";
    selection.move({300, 100});
    EXPECT_EQ(selection.labelPosition(), QPoint(301, 101));
    selection.move({401, 301});
    EXPECT_EQ(selection.labelPosition(), QPoint(300, 285)) << "right and lower half";
    selection.release();

    // A press on a completed rectangle starts nothing new.
    selection.press({0, 0});
    // From (401, 301) to (500, 400) the rectangle is 99 by 99, and the press at the origin left it
    // unchanged.
    EXPECT_EQ(selection.rectangle(), QRect(401, 301, 99, 99));
    // Escape twice: the rectangle goes, then the window.
    EXPECT_EQ(selection.cancel(), CaptureSelection::Cancel::Cleared);
    EXPECT_FALSE(selection.shown());
    EXPECT_TRUE(selection.sizeText().isEmpty());
    EXPECT_FALSE(selection.doubleClick());
    EXPECT_EQ(selection.cancel(), CaptureSelection::Cancel::Close);
}

TEST(ScreenCaptureWindowTest, DoubleClickSavesTheRectangleUnderItsDigestAndOnTheClipboard)
{
    QTemporaryDir folder;
    QImage screen(400, 300, QImage::Format_RGB32);
    // A white 400x300 screen with a dark green 60x30 block at (50, 40), which the first drag
    // covers exactly.
    screen.fill(Qt::white);
    QPainter(&screen).fillRect(QRect(50, 40, 60, 30), Qt::darkGreen);

    // Each call builds a new window, so every capture starts with no rectangle.
    const auto capture = [&](QPoint from, QPoint to) {
        ScreenCaptureWindow window(screen, folder.path());
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button) {
            QMouseEvent event(type, at, window.mapToGlobal(at), button,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
            QApplication::sendEvent(&window, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton);
        send(QEvent::MouseButtonDblClick, to, Qt::LeftButton);
        EXPECT_EQ(window.result(), QDialog::Accepted);
        return window.savedFile();
    };
    const QString file = capture({50, 40}, {110, 70});
    ASSERT_FALSE(file.isEmpty());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // The name is the digest of the saved JPEG bytes in braces, and the file lands directly in the
    // given folder.
    EXPECT_EQ(QFileInfo(file).fileName(), u'{' + streamDigestHex(bytes) + QStringLiteral("}.jpg"));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    const QImage picture = QImage::fromData(bytes, "JPG");
    EXPECT_EQ(picture.size(), QSize(60, 30));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(60, 30));
    // The clipboard gets the same cut-out, and its centre pixel at (30, 15) comes from the green
    // block.
    EXPECT_EQ(QApplication::clipboard()->image().pixelColor(30, 15), QColor(Qt::darkGreen));

    // Dragging the other way gives the same rectangle and the same bytes, and so the same digest
    // name.
    EXPECT_EQ(capture({110, 70}, {50, 40}), file) << "the same area twice: the same file";

    // A zero-size rectangle saves nothing and the window stays; Escape twice ends it.
    ScreenCaptureWindow window(screen, folder.path());
    // Shown so that isVisible tells whether the dialog has closed.
    window.show();
    const auto click = [&](QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    click(QEvent::MouseButtonPress, {20, 20});
    click(QEvent::MouseButtonRelease, {20, 20});
    // Press and release at one point leave a zero-size rectangle, so the double-click saves
    // nothing.
    click(QEvent::MouseButtonDblClick, {20, 20});
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.savedFile().isEmpty());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_TRUE(window.isVisible()) << "the first Escape only removes the rectangle";
    QApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(window.isVisible());
    // Closing through Escape rejects the dialog.
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

} // namespace telmir
