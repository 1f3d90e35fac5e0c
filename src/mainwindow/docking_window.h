#pragma once
#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>

class QWidget;

namespace telmir {

enum DockPos { dpNone = 0, dpTop = 1, dpLeft = 2, dpRight = 3 };
using DockEvent = std::function<void(DockPos nDockPos)>;

struct DockStep {
    QRect rect;
    DockPos dockPos = dpNone;
};

// One drag step: the proposed rectangle snapped to the top, left or right edge of the screen
// when it comes within `validSpace` of it while moving towards it (or level), judged against
// the previous step's proposed rectangle. Top wins over left, left over right.
DockStep dockDragStep(QRect proposed, const QRect& previous, const QRect& screen, int validSpace);
// Where a window docked at `dockPos` goes when it hides (leaving `edgeSpace` pixels on the
// screen) and when it comes back.
QPoint hiddenPosition(DockPos dockPos, const QRect& window, const QRect& screen, int edgeSpace);
QPoint shownPosition(DockPos dockPos, const QRect& window, const QRect& screen);

class SkinnedFrame;

// Snaps its owner window to the top, left or right screen edge while the user drags it, then
// slides it out of the screen when the pointer leaves it and back when the pointer returns.
class DockingWindow : public QObject {
    Q_OBJECT
public:
    // The owner window is the first window found walking up from `owner`; without one this
    // throws std::runtime_error("未找到主窗体").
    explicit DockingWindow(QObject* owner);
    ~DockingWindow() override; // switches docking off

    DockPos dockPos() const { return dockPos_; }
    bool autoDock() const { return autoDock_; }
    void setAutoDock(bool on);
    bool alwaysTop() const { return alwaysTop_; }
    void setAlwaysTop(bool on);
    int edgeSpace() const { return edgeSpace_; }
    void setEdgeSpace(int pixels); // 1..50, other values are ignored
    int validSpace() const { return validSpace_; }
    void setValidSpace(int pixels); // 5..50, other values are ignored
    bool hidden() const { return hidden_; }
    QRect remembered() const { return remembered_; }
    QWidget* ownerForm() const { return form_; }

    DockEvent dockEvent;  // after a drag step that leaves the window docked
    DockEvent onHideForm; // instead of the built-in hide move
    DockEvent onShowForm; // instead of the built-in show move

    // A drag of the window begins: it may have been placed since the last drag step.
    void dragStarted();
    // A drag step with the proposed rectangle; returns the rectangle to apply.
    QRect moving(const QRect& proposed);
    // The pointer left the window while at `cursor` (global coordinates).
    void hideAtEdge(QPoint cursor);
    // The pointer entered the window.
    void showFromEdge();

    // The screen the window docks on; the window's screen unless set (tests).
    void setScreenRect(const QRect& screen) { screenOverride_ = screen; }
    QRect screenRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_ = nullptr;
    SkinnedFrame* frame_ = nullptr;
    DockPos dockPos_ = dpNone;
    bool autoDock_ = false;
    bool alwaysTop_ = false;
    int edgeSpace_ = 3;
    int validSpace_ = 10;
    bool hidden_ = false;
    QRect remembered_;   // where the window is docked: the last applied drag rectangle
    QRect lastProposed_; // where the pointer took the window in the last drag step
    QRect screenOverride_;
};

} // namespace telmir
