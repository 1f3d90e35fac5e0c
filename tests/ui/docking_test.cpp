// Skinned frames and docking: snapping while dragging, hiding at the edge, the grip rules,
// the title buttons, the search box placeholder and the control centre's page pictures.
#include "codec/share.h"
#include "core/contact_list_model.h"
#include "core/recent_contacts_model.h"
#include "mainwindow/docking_window.h"
#include "mainwindow/control_center.h"
#include "mainwindow/main_window_frame.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace telmir {

namespace {

// Every docking test uses this 1280 by 800 screen at the origin, so a 280-wide window sits flush
// with the right edge at x 1000 (1280 - 280).
const QRect screen(0, 0, 1280, 800);

// With a valid space of 10, a side snaps only when the proposed rectangle is less than 10 px from
// it and moves towards it or holds level compared with the remembered one. At exactly 10 px it
// stays put, and moving away keeps the proposed spot with dpNone. Example: top 40 to 6 snaps to 0,
// but 2 to 6 stays at 6.
TEST(dockDragStep, SnapsOnlyWhenMovingTowardsAnEdge)
{
    struct Case {
        const char* what;
        QRect proposed;
        QRect remembered;
        QPoint expectedTopLeft;
        DockPos expectedDock;
    };
    const QSize size(280, 600);
    // The corner case shows the top winning over the left: at (4, 7), moving up and left, only y
    // snaps and x stays 4. The right-edge case snaps 995 to 1000 because 995 + 280 is 5 px short
    // of 1280.
    const Case cases[] = {
        {"up to 6 px from the top", QRect(QPoint(500, 6), size), QRect(QPoint(500, 40), size), {500, 0}, dpTop},
        {"down to 6 px from the top", QRect(QPoint(500, 6), size), QRect(QPoint(500, 2), size), {500, 6}, dpNone},
        {"level at 6 px", QRect(QPoint(500, 6), size), QRect(QPoint(400, 6), size), {500, 0}, dpTop},
        {"into the top-left corner", QRect(QPoint(4, 7), size), QRect(QPoint(30, 30), size), {4, 0}, dpTop},
        {"left, moving left", QRect(QPoint(8, 300), size), QRect(QPoint(50, 300), size), {0, 300}, dpLeft},
        {"left, moving right", QRect(QPoint(8, 300), size), QRect(QPoint(2, 300), size), {8, 300}, dpNone},
        {"right, moving right", QRect(QPoint(995, 300), size), QRect(QPoint(900, 300), size), {1000, 300}, dpRight},
        {"right, moving left", QRect(QPoint(995, 300), size), QRect(QPoint(999, 300), size), {995, 300}, dpNone},
        {"far from every edge", QRect(QPoint(500, 300), size), QRect(QPoint(520, 320), size), {500, 300}, dpNone},
        {"exactly 10 px away", QRect(QPoint(500, 10), size), QRect(QPoint(500, 40), size), {500, 10}, dpNone},
    };
    for (const Case& c : cases) {
        const DockStep step = dockDragStep(c.proposed, c.remembered, screen, 10);
        EXPECT_EQ(step.rect.topLeft(), c.expectedTopLeft) << c.what;
        // Snapping only moves the window; its size is kept in every case.
        EXPECT_EQ(step.rect.size(), size) << c.what;
        EXPECT_EQ(step.dockPos, c.expectedDock) << c.what;
    }
}

// Hiding leaves an edge-space strip on screen: top gives y 3 - 600 = -597, left gives x 3 - 280 =
// -277, and right gives x 1280 - 3 = 1277. Showing puts the window flush again at y 0, x 0 or x
// 1280 - 280 = 1000. The other coordinate never changes.
TEST(dockDragStep, HiddenAndShownPositionsLeaveTheStripOnScreen)
{
    const QRect window(600, 0, 280, 600);
    EXPECT_EQ(hiddenPosition(dpTop, window, screen, 3), QPoint(600, 3 - 600));
    EXPECT_EQ(hiddenPosition(dpLeft, QRect(0, 100, 280, 600), screen, 3), QPoint(3 - 280, 100));
    EXPECT_EQ(hiddenPosition(dpRight, QRect(1000, 100, 280, 600), screen, 3), QPoint(1277, 100));
    EXPECT_EQ(shownPosition(dpTop, QRect(600, -597, 280, 600), screen), QPoint(600, 0));
    EXPECT_EQ(shownPosition(dpLeft, QRect(-277, 100, 280, 600), screen), QPoint(0, 100));
    EXPECT_EQ(shownPosition(dpRight, QRect(1277, 100, 280, 600), screen), QPoint(1000, 100));
}

class DockingTest : public ::testing::Test {
protected:
    // The frame starts shown at (500, 200). Its docking helper gets the fixed screen, so the
    // results do not depend on the real display.
    void SetUp() override
    {
        frame.resize(280, 600);
        frame.move(500, 200);
        frame.show();
        dock = frame.docking();
        dock->setScreenRect(screen);
    }
    MainWindowFrame frame;
    DockingWindow* dock = nullptr;
};

TEST_F(DockingTest, DockedAtTheTopItHidesToAStripAndComesBack)
{
    // Auto docking is on by default.
    ASSERT_TRUE(dock->autoDock());
    dock->dragStarted();
    // The frame starts at y 200, so a proposed y of 6 is an upward move inside the 10 px valid
    // space and snaps to 0.
    const QRect applied = dock->moving(QRect(500, 6, 280, 600)); // dragged up from 200
    EXPECT_EQ(applied.top(), 0);
    EXPECT_EQ(dock->dockPos(), dpTop);
    // moving only returns the rectangle, so the test applies it to the frame itself before hiding.
    frame.move(applied.topLeft());

    // The point (640, 300) lies inside the frame's area of x 500 to 780 and y 0 to 600, so leaving
    // there does not hide it.
    dock->hideAtEdge(QPoint(640, 300)); // the pointer left across a child: still inside
    EXPECT_FALSE(dock->hidden());
    EXPECT_EQ(frame.y(), 0);

    // The pointer is outside, so the frame slides up to y -597, leaving the default 3 px strip.
    // While hidden it is kept on top, both in alwaysTop and in the window flag.
    dock->hideAtEdge(QPoint(100, 700));
    EXPECT_TRUE(dock->hidden());
    EXPECT_EQ(frame.y(), 3 - 600);
    EXPECT_TRUE(dock->alwaysTop());
    EXPECT_TRUE(frame.windowFlags() & Qt::WindowStaysOnTopHint);

    // Showing restores y 0 and drops the stay-on-top state again.
    dock->showFromEdge();
    EXPECT_FALSE(dock->hidden());
    EXPECT_EQ(frame.y(), 0);
    EXPECT_FALSE(dock->alwaysTop());
    EXPECT_FALSE(frame.windowFlags() & Qt::WindowStaysOnTopHint);

    // A drag away from the edge undocks; leaving then hides nothing.
    frame.move(dock->moving(QRect(500, 150, 280, 600)).topLeft());
    // Once undocked, hideAtEdge does nothing even with the pointer outside, and the frame stays at
    // y 150.
    EXPECT_EQ(dock->dockPos(), dpNone);
    dock->hideAtEdge(QPoint(100, 790));
    EXPECT_FALSE(dock->hidden());
    EXPECT_EQ(frame.y(), 150);
}

// Each title-bar move proposes the start position (500, 200) plus the pointer offset. At -195, y
// is 5 and moving up, so it snaps to 0. At -198, y 2 stays docked at 0. At -194, y 6 is a downward
// move, so it stays at 6 and undocks. At -199, y 1 snaps again.
TEST_F(DockingTest, DraggingTheTitleBarSnapsToTheEdge)
{
    QWidget* title = frame.titleBar();
    const QPoint grab = title->mapToGlobal(QPoint(60, 10));
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, title->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(title, &event);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(QEvent::MouseMove, grab + QPoint(-20, -100), Qt::LeftButton);
    EXPECT_EQ(frame.pos(), QPoint(480, 100));
    send(QEvent::MouseMove, grab + QPoint(-20, -195), Qt::LeftButton); // 5 px from the top, moving up
    EXPECT_EQ(frame.pos(), QPoint(480, 0));
    EXPECT_EQ(dock->dockPos(), dpTop);
    send(QEvent::MouseMove, grab + QPoint(-20, -198), Qt::LeftButton); // further up: it stays docked
    EXPECT_EQ(frame.pos(), QPoint(480, 0));
    send(QEvent::MouseMove, grab + QPoint(-20, -194), Qt::LeftButton); // back down: it comes away
    EXPECT_EQ(frame.pos(), QPoint(480, 6));
    EXPECT_EQ(dock->dockPos(), dpNone);
    send(QEvent::MouseMove, grab + QPoint(-20, -199), Qt::LeftButton);
    EXPECT_EQ(frame.pos(), QPoint(480, 0));
    send(QEvent::MouseButtonRelease, grab + QPoint(-20, -199), Qt::NoButton);
}

TEST_F(DockingTest, SpacingSettersIgnoreValuesOutOfRange)
{
    // Edge space accepts 1 to 50, so 0 and 51 are ignored and the default of 3 remains.
    dock->setEdgeSpace(0);
    dock->setEdgeSpace(51);
    EXPECT_EQ(dock->edgeSpace(), 3);
    dock->setEdgeSpace(50);
    EXPECT_EQ(dock->edgeSpace(), 50);
    // A valid space of 4 is refused and the default of 10 remains; 5 is accepted.
    dock->setValidSpace(4);
    EXPECT_EQ(dock->validSpace(), 10);
    dock->setValidSpace(5);
    EXPECT_EQ(dock->validSpace(), 5);

    dock->setAutoDock(false);
    // With auto docking off, a rectangle 2 px from the top is returned unchanged and no side is
    // docked.
    EXPECT_EQ(dock->moving(QRect(500, 2, 280, 600)).top(), 2); // no snapping while off
    EXPECT_EQ(dock->dockPos(), dpNone);
}

// A DockingWindow whose owner is not a window throws std::runtime_error from its constructor; the
// test compares the message text exactly.
TEST(AutoShrinkForm, NeedsAWindowToOwnIt)
{
    QObject orphan;
    try {
        DockingWindow dock(&orphan);
        FAIL() << "created without a window";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("未找到主窗体"));
    }
}

// The bottom grip adds the drag's y to the height (500 + 40 = 540). Bottom-left also moves the
// left edge by the drag's x and keeps the right edge at 500, giving x 40 and width 460.
// Bottom-right gives width 400 - 60 = 340. In the clamped case the width 100 becomes 265 with x =
// 500 - 265 = 235, and the negative height becomes the smallest, 200.
TEST(SkinnedFrame, TheGripSizesTheEdgeItsWindowAllows)
{
    const QRect start(100, 100, 400, 500);
    const QSize smallest(265, 200), largest(1280, 1024);
    const QPoint drag(-60, 40);
    EXPECT_EQ(SkinnedFrame::resizedByGrip(start, drag, GripEdge::Bottom, smallest, largest), QRect(100, 100, 400, 540));
    EXPECT_EQ(SkinnedFrame::resizedByGrip(start, drag, GripEdge::BottomLeft, smallest, largest),
              QRect(40, 100, 460, 540));
    EXPECT_EQ(SkinnedFrame::resizedByGrip(start, drag, GripEdge::BottomRight, smallest, largest),
              QRect(100, 100, 340, 540));
    // Limits hold; the right edge of a bottom-left drag stays where it was.
    EXPECT_EQ(SkinnedFrame::resizedByGrip(start, QPoint(300, -900), GripEdge::BottomLeft, smallest, largest),
              QRect(235, 100, 265, 200));
}

// Neither the maximise button nor a title double-click changes the geometry. The buttons are laid
// out from the right edge: close at width - 52, maximise 29 px left of it, minimise 58 px left of
// it. Clicking close hides the frame.
TEST(SkinnedFrame, TheMaximiseButtonChangesNothingAndCloseCloses)
{
    MainWindowFrame frame;
    frame.resize(300, 500);
    frame.move(50, 60);
    frame.show();
    const QRect before = frame.geometry();
    emit frame.maximizeButton()->clicked();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(50, 10), QPointF(frame.mapToGlobal(QPoint(50, 10))),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame.titleBar(), &doubleClick);
    EXPECT_EQ(frame.geometry(), before);
    EXPECT_FALSE(frame.isMaximized());
    EXPECT_EQ(frame.closeButton()->x(), 300 - 52);
    EXPECT_EQ(frame.maximizeButton()->x(), 300 - 52 - 29);
    EXPECT_EQ(frame.minimizeButton()->x(), 300 - 52 - 58);
    emit frame.closeButton()->clicked();
    EXPECT_FALSE(frame.isVisible());
}

// A skin folder of its own, so the tests know which pictures exist.
class SkinFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global program folder is saved before being pointed at the temporary folder, so
        // TearDown can restore it for later tests.
        saved = programFolder;
        programFolder = folder.path();
        QDir().mkpath(folder.path() + "/Skins/BlueSky");
        // Only these five pictures exist, which lets the page test show that a missing hover
        // picture leaves the header alone.
        for (const char* name : {"Page0.bmp", "Page1.bmp", "Page2.bmp", "Page01Hot.bmp", "Page10Hot.bmp"}) {
            QImage picture(256, 33, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            ASSERT_TRUE(picture.save(folder.path() + "/Skins/BlueSky/" + name));
        }
    }
    void TearDown() override { programFolder = saved; }
    QTemporaryDir folder;
    QString saved;
};

// A hover picture is named from the current page then the hovered page plus "Hot.bmp": on page 0,
// hovering the recent button gives Page01Hot.bmp, and leaving restores Page0.bmp. Hovering the
// button of the page already in front keeps Page1.bmp. On page 2, Page20Hot.bmp is missing, so
// Page2.bmp stays. The contacts button leads to page 0.
TEST_F(SkinFolderTest, PageButtonsSwapTheHeaderPictureAndSetTheCurrentPage)
{
    telmir::ContactListModel contacts;
    telmir::RecentContactsModel recent(contacts);
    ControlCenter center(contacts, recent);
    EXPECT_EQ(center.currentPage(), 0);
    EXPECT_EQ(center.pageHeaderPicture()->skinName(), QStringLiteral("Page0.bmp"));
    emit center.recentPageButton()->entered();
    EXPECT_EQ(center.pageHeaderPicture()->skinName(), QStringLiteral("Page01Hot.bmp"));
    emit center.recentPageButton()->left();
    EXPECT_EQ(center.pageHeaderPicture()->skinName(), QStringLiteral("Page0.bmp"));

    emit center.recentPageButton()->clicked();
    EXPECT_EQ(center.currentPage(), 1);
    EXPECT_EQ(center.pages()->currentWidget(), center.recentList());
    emit center.recentPageButton()->entered(); // the page in front has no hover picture
    EXPECT_EQ(center.pageHeaderPicture()->skinName(), QStringLiteral("Page1.bmp"));

    center.showPage(2);
    emit center.contactsPageButton()->entered(); // "Page20Hot.bmp" does not exist: the picture stays
    EXPECT_EQ(center.pageHeaderPicture()->skinName(), QStringLiteral("Page2.bmp"));
    emit center.contactsPageButton()->clicked();
    EXPECT_EQ(center.currentPage(), 0);
}

// The placeholder starts grey with an empty search key. Focus in clears it and turns the text
// black. Focus out with nothing or only spaces brings back the placeholder. Real text stays, turns
// grey and becomes the search key.
TEST(SearchEdit, ThePlaceholderLeavesOnFocusAndComesBackWhenNothingIsLeft)
{
    SearchEdit edit;
    const QColor grey(128, 128, 128);
    EXPECT_EQ(edit.text(), QStringLiteral("输入关键字搜索"));
    EXPECT_EQ(edit.textColor(), grey);
    EXPECT_TRUE(edit.searchKey().isEmpty());

    auto focus = [&](bool in) {
        QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(&edit, &event);
    };
    focus(true);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(edit.textColor(), QColor(Qt::black));
    focus(false);
    EXPECT_EQ(edit.text(), QStringLiteral("输入关键字搜索"));

    focus(true);
    edit.setText(QStringLiteral("   "));
    focus(false);
    EXPECT_EQ(edit.text(), QStringLiteral("输入关键字搜索"));

    focus(true);
    edit.setText(QStringLiteral("Zhang"));
    focus(false);
    EXPECT_EQ(edit.text(), QStringLiteral("Zhang"));
    EXPECT_EQ(edit.textColor(), grey);
    EXPECT_EQ(edit.searchKey(), QStringLiteral("Zhang"));
}

} // namespace

} // namespace telmir
