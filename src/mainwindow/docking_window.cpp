/*
 * Docks a window against the top, left or right screen edge: free functions do the geometry, and
 * DockingWindow keeps the state between drag steps and pointer events. While auto-dock is on it
 * hooks the skinned frame's onDragStarted and onMoving, snapping each step through dockDragStep
 * and recording the dock side. Its event filter then turns Leave into hideAtEdge and Enter into
 * showFromEdge, which move the window off or back on screen unless onHideForm or onShowForm take
 * over.
 */
#include "docking_window.h"

#include "widgets/skinned_frame.h"
#include "mainwindow/window_stacking.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <stdexcept>

namespace telmir {

DockStep dockDragStep(QRect r, const QRect& m, const QRect& screen, int validSpace)
{
    const int screenLeft = screen.left();
    const int screenTop = screen.top();
    const int screenRight = screen.left() + screen.width(); // one past the last column
    const int rightOf = r.left() + r.width();
    // Example: screen top 0, validSpace 10, proposed top 6, previous top 20: 6 < 10 and 6 <= 20,
    // so the rectangle moves to top 0; with previous top 4 the window is moving away and keeps top
    // 6.
    if (r.top() - screenTop < validSpace && r.top() <= m.top())
        r.moveTop(screenTop);
    else if (r.left() - screenLeft < validSpace && r.left() <= m.left())
        r.moveLeft(screenLeft);
    else if (screenRight - rightOf < validSpace && r.left() >= m.left())
        r.moveLeft(screenRight - r.width());

    // The side is read from the final position, so a rectangle already exactly on an edge counts
    // as docked even when nothing snapped this step.
    DockPos dock = dpNone;
    if (r.top() == screenTop)
        dock = dpTop;
    else if (r.left() == screenLeft)
        dock = dpLeft;
    else if (r.left() + r.width() == screenRight)
        dock = dpRight;
    return {r, dock};
}

// Example: dpLeft, screen left 0, window width 200, edgeSpace 3 gives x = -197, leaving 3 columns
// visible.
QPoint hiddenPosition(DockPos dockPos, const QRect& window, const QRect& screen, int edgeSpace)
{
    switch (dockPos) {
    case dpTop:
        return {window.left(), screen.top() + edgeSpace - window.height()};
    case dpLeft:
        return {screen.left() + edgeSpace - window.width(), window.top()};
    case dpRight:
        return {screen.left() + screen.width() - edgeSpace, window.top()};
    case dpNone:
        break;
    }
    return window.topLeft();
}

QPoint shownPosition(DockPos dockPos, const QRect& window, const QRect& screen)
{
    switch (dockPos) {
    case dpTop:
        return {window.left(), screen.top()};
    case dpLeft:
        return {screen.left(), window.top()};
    case dpRight:
        return {screen.left() + screen.width() - window.width(), window.top()};
    case dpNone:
        break;
    }
    return window.topLeft();
}

namespace {

QWidget* findOwnerForm(QObject* owner)
{
    // Takes the top-level window of the first widget up the parent chain, so a non-widget owner
    // parented under a widget still finds its form.
    for (QObject* object = owner; object; object = object->parent())
        if (auto* widget = qobject_cast<QWidget*>(object))
            return widget->window();
    return nullptr;
}

} // namespace

DockingWindow::DockingWindow(QObject* owner) : QObject(owner)
{
    form_ = findOwnerForm(owner);
    if (!form_)
        throw std::runtime_error("未找到主窗体");
    // Null when the form is not a SkinnedFrame; then no drag hooks are installed, only the event
    // filter.
    frame_ = qobject_cast<SkinnedFrame*>(form_);
}

DockingWindow::~DockingWindow() { setAutoDock(false); }

void DockingWindow::setAutoDock(bool on)
{
    if (on == autoDock_)
        return;
    autoDock_ = on;
    if (on) {
        // Starts from the current frame so the first drag step has a previous rectangle to judge
        // direction against.
        remembered_ = form_->frameGeometry();
        lastProposed_ = remembered_;
        form_->installEventFilter(this);
        if (frame_) {
            frame_->onMoving = [this](const QRect& proposed) { return moving(proposed); };
            frame_->onDragStarted = [this] { dragStarted(); };
        }
    } else {
        form_->removeEventFilter(this);
        if (frame_) {
            frame_->onMoving = nullptr;
            frame_->onDragStarted = nullptr;
        }
        hidden_ = false;
        dockPos_ = dpNone;
    }
}

void DockingWindow::setAlwaysTop(bool on)
{
    if (on == alwaysTop_)
        return;
    alwaysTop_ = on;
    setTopMost(form_, on);
}

void DockingWindow::setEdgeSpace(int pixels)
{
    if (pixels >= 1 && pixels <= 50)
        edgeSpace_ = pixels;
}

void DockingWindow::setValidSpace(int pixels)
{
    if (pixels >= 5 && pixels <= 50)
        validSpace_ = pixels;
}

QRect DockingWindow::screenRect() const
{
    if (screenOverride_.isValid())
        return screenOverride_;
    QScreen* screen = form_->screen() ? form_->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void DockingWindow::dragStarted()
{
    // While hidden the frame is off screen; keeping remembered_ preserves the docked rectangle
    // that hideAtEdge tests the pointer against.
    if (hidden_)
        return;
    remembered_ = form_->frameGeometry();
    lastProposed_ = remembered_;
}

QRect DockingWindow::moving(const QRect& proposed)
{
    if (!autoDock_)
        return proposed;
    // The direction comes from the pointer's movement: compared with the snapped rectangle, a
    // window pulled further towards the edge would jump back out of the dock.
    const QRect previous = lastProposed_.isValid() ? lastProposed_ : remembered_;
    const DockStep step = dockDragStep(proposed, previous, screenRect(), validSpace_);
    lastProposed_ = proposed;
    dockPos_ = step.dockPos;
    remembered_ = step.rect;
    if (dockPos_ != dpNone && dockEvent)
        dockEvent(dockPos_);
    return step.rect;
}

void DockingWindow::hideAtEdge(QPoint cursor)
{
    if (!autoDock_ || dockPos_ == dpNone || hidden_)
        return;
    if (remembered_.contains(cursor))
        return; // still over the window, e.g. leaving into a child control or a menu
    hidden_ = true;
    if (onHideForm) {
        onHideForm(dockPos_);
        return;
    }
    form_->move(hiddenPosition(dockPos_, form_->frameGeometry(), screenRect(), edgeSpace_));
    setAlwaysTop(true); // the visible strip stays above other windows
}

void DockingWindow::showFromEdge()
{
    if (!hidden_)
        return;
    hidden_ = false;
    if (onShowForm) {
        onShowForm(dockPos_);
        return;
    }
    form_->move(shownPosition(dockPos_, form_->frameGeometry(), screenRect()));
    setAlwaysTop(false);
}

bool DockingWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_) {
        if (event->type() == QEvent::Leave)
            hideAtEdge(QCursor::pos());
        else if (event->type() == QEvent::Enter)
            showFromEdge();
    }
    // Returning false lets the form still receive its Enter and Leave events.
    return false;
}

} // namespace telmir
