#pragma once
#include "widgets/click_label.h"
#include "widgets/skin_image.h"

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

namespace telmir {

// Which edge or corner the grip at the bottom right sizes.
enum class GripEdge {
    Bottom,      // the height only (main window, chat window)
    BottomLeft,  // the bottom and the left edge follow the pointer (the other frames)
    BottomRight, // the bottom-right corner
};

struct FrameStyle {
    bool toolWindow = false; // no taskbar button (the main window: the tray icon stands for it)
    GripEdge grip = GripEdge::BottomLeft;
    QString titleLeftPicture = QStringLiteral("Dis000.jpg");
};

// A borderless window that draws its own frame from skin pictures: a 27-pixel title bar
// with the minimise, maximise and close buttons, 5-pixel sides, a 14-pixel bottom bar with
// a grip, and rounded corners. Derived windows fill content_.
class SkinnedFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int TitleHeight = 27;
    static constexpr int SideWidth = 5;
    static constexpr int BottomHeight = 14;
    static constexpr QSize SmallestSize {265, 200};
    static constexpr QSize LargestSize {1280, 1024};

    explicit SkinnedFrame(const FrameStyle& style = {}, QWidget* parent = nullptr);

    void loadSkin();
    // Presses of any mouse button on the widget move the window, as on the bare title bar.
    void makeMoveHandle(QWidget* widget);
    GripEdge gripEdge() const { return style_.grip; }

    // The geometry after dragging the grip by `delta` from `start`, within the size limits.
    static QRect resizedByGrip(const QRect& start, QPoint delta, GripEdge edge, QSize smallest, QSize largest);
    // Rounded corners: a rounded-rectangle region of the size with a 9 x 9 corner ellipse.
    static QRegion roundedRegion(QSize size);

    // Called with the proposed window rectangle of every drag step; returns the rectangle to
    // apply (docking snaps it to a screen edge).
    std::function<QRect(const QRect&)> onMoving;
    // Called when a press on the title bar starts a drag.
    std::function<void()> onDragStarted;

    SkinImage* titleBar() const { return titleBar_; }
    ClickLabel* minimizeButton() const { return minimizeButton_; }
    ClickLabel* maximizeButton() const { return maximizeButton_; }
    ClickLabel* closeButton() const { return closeButton_; }

protected:
    SkinImage* titleBar_ = nullptr;
    SkinImage* titleLeft_ = nullptr;
    SkinImage* titleRight_ = nullptr;
    QLabel* titleIcon_ = nullptr;
    QLabel* caption_ = nullptr;
    ClickLabel* minimizeButton_ = nullptr;
    ClickLabel* maximizeButton_ = nullptr;
    ClickLabel* closeButton_ = nullptr;
    SkinImage* leftEdge_ = nullptr;
    SkinImage* rightEdge_ = nullptr;
    SkinImage* bottomEdge_ = nullptr;
    SkinImage* bottomLeftCorner_ = nullptr;
    SkinImage* bottomRightCorner_ = nullptr;
    QWidget* content_ = nullptr;
    // minimizeButton_: the system minimise; the main window hides to the tray instead.
    virtual void minimizeClicked();
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFrame();
    void placeFramePieces();
    void setTitleButtonsPicture(const QString& name);

    FrameStyle style_;
    enum class Drag { None, Moving, Sizing };
    Drag drag_ = Drag::None;
    QPoint dragStartPointer_;
    QRect dragStartGeometry_;
};

} // namespace telmir
