#pragma once
#include "widgets/click_label.h"
#include "widgets/skin_picture.h"

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

// Which edge or corner the grip at the bottom right sizes.
enum class TGripEdge {
    Bottom,      // the height only (main window, chat window)
    BottomLeft,  // the bottom and the left edge follow the pointer (the other frames)
    BottomRight, // the bottom-right corner
};

struct TFrameStyle {
    bool toolWindow = false; // no taskbar button (the main window: the tray icon stands for it)
    TGripEdge grip = TGripEdge::BottomLeft;
    QString titleLeftPicture = QStringLiteral("Dis000.jpg");
};

// A borderless window that draws its own frame from skin pictures: a 27-pixel title bar
// with the minimise, maximise and close buttons, 5-pixel sides, a 14-pixel bottom bar with
// a grip, and rounded corners. Derived windows fill Panel_Frame.
class TSkinnedFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int TitleHeight = 27;
    static constexpr int SideWidth = 5;
    static constexpr int BottomHeight = 14;
    static constexpr QSize SmallestSize{265, 200};
    static constexpr QSize LargestSize{1280, 1024};

    explicit TSkinnedFrame(const TFrameStyle& style = {}, QWidget* parent = nullptr);

    void loadSkin();
    // Presses of any mouse button on the widget move the window, as on the bare title bar.
    void makeMoveHandle(QWidget* widget);
    TGripEdge gripEdge() const { return style_.grip; }

    // The geometry after dragging the grip by `delta` from `start`, within the size limits.
    static QRect resizedByGrip(const QRect& start, QPoint delta, TGripEdge edge, QSize smallest, QSize largest);
    // Rounded corners: a rounded-rectangle region of the size with a 9 x 9 corner ellipse.
    static QRegion roundedRegion(QSize size);

    // Called with the proposed window rectangle of every drag step; returns the rectangle to
    // apply (docking snaps it to a screen edge).
    std::function<QRect(const QRect&)> onMoving;
    // Called when a press on the title bar starts a drag.
    std::function<void()> onDragStarted;

    TSkinImage* Panel_Title = nullptr;
    TSkinImage* Image_TitleLeft = nullptr;
    TSkinImage* Image_TitleRight = nullptr;
    QLabel* Image_TitleIcon = nullptr;
    QLabel* Lab_Caption = nullptr;
    TClickLabel* Lab_Min = nullptr;
    TClickLabel* Lab_Max = nullptr;
    TClickLabel* Lab_Close = nullptr;
    TSkinImage* Panel_Left = nullptr;
    TSkinImage* Panel_Right = nullptr;
    TSkinImage* Panel_Bottom = nullptr;
    TSkinImage* Image_BottomLeft = nullptr;
    TSkinImage* Image_BottomRight = nullptr;
    QWidget* Panel_Frame = nullptr;

protected:
    // Lab_Min: the system minimise; the main window hides to the tray instead.
    virtual void minimizeClicked();
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFrame();
    void placeFramePieces();
    void setTitleButtonsPicture(const QString& name);

    TFrameStyle style_;
    enum class TDrag { None, Moving, Sizing };
    TDrag drag_ = TDrag::None;
    QPoint dragStartPointer_;
    QRect dragStartGeometry_;
};
