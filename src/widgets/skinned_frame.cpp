/*
 * Builds a frameless window whose title bar, sides, bottom bar and corners are SkinImage children.
 * placeFramePieces lays them out on each resize and whenever a skin picture changes a piece's
 * size. The constructor creates the pieces before loading their pictures, and resizeEvent
 * re-places them and masks the window to a rounded outline. One event filter serves both the move
 * handles and the grip: a press records the pointer and the geometry, each move applies the offset
 * from that start, and a release ends the drag.
 */
#include "skinned_frame.h"

#include "widgets/plain_text.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>

namespace telmir {

SkinnedFrame::SkinnedFrame(const FrameStyle& style, QWidget* parent) : QWidget(parent), style_(style)
{
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    flags |= style_.toolWindow ? Qt::Tool : Qt::Window;
    setWindowFlags(flags | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint);
    setMinimumSize(SmallestSize);
    setMaximumSize(LargestSize);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xe4, 0xf1, 0xfb));
    setPalette(background);
    // buildFrame must come first, because loadSkin and placeFramePieces use every piece pointer it
    // sets.
    buildFrame();
    loadSkin();
}

void SkinnedFrame::buildFrame()
{
    titleBar_ = new SkinImage(this, SkinImage::Fill::Tile);
    titleLeft_ = new SkinImage(titleBar_);
    titleRight_ = new SkinImage(titleBar_);
    titleIcon_ = new QLabel(titleBar_);
    titleIcon_->setGeometry(7, 5, 16, 16);
    caption_ = new QLabel(titleBar_);
    makePlainText(caption_); // captions name contacts
    // The width of 10 is provisional; placeFramePieces widens the caption up to the minimise
    // button.
    caption_->setGeometry(28, 0, 10, TitleHeight);
    caption_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    minimizeButton_ = new ClickLabel(titleBar_);
    minimizeButton_->setToolTip(QStringLiteral("最小化"));
    maximizeButton_ = new ClickLabel(titleBar_);
    maximizeButton_->setToolTip(QStringLiteral("最大化"));
    closeButton_ = new ClickLabel(titleBar_);
    closeButton_->setToolTip(QStringLiteral("关闭"));
    // Hovering swaps the whole right title picture for one with that button lit, and leaving any
    // button restores SysCtlDef.bmp; placeFramePieces follows because titleRight_ takes each
    // picture's size.
    connect(minimizeButton_, &ClickLabel::entered, this,
            [this] { setTitleButtonsPicture(QStringLiteral("SysCtlMinHot.bmp")); });
    connect(maximizeButton_, &ClickLabel::entered, this,
            [this] { setTitleButtonsPicture(QStringLiteral("SysCtlMaxHot.bmp")); });
    connect(closeButton_, &ClickLabel::entered, this,
            [this] { setTitleButtonsPicture(QStringLiteral("SysCtlCloseHot.bmp")); });
    for (ClickLabel* button : {minimizeButton_, maximizeButton_, closeButton_})
        connect(button, &ClickLabel::left, this, [this] { setTitleButtonsPicture(QStringLiteral("SysCtlDef.bmp")); });
    connect(minimizeButton_, &ClickLabel::clicked, this, [this] { minimizeClicked(); });
    connect(closeButton_, &ClickLabel::clicked, this, [this] { close(); });
    // maximizeButton_ has no action: the frames are never maximised.

    leftEdge_ = new SkinImage(this, SkinImage::Fill::Tile);
    rightEdge_ = new SkinImage(this, SkinImage::Fill::Tile);
    bottomEdge_ = new SkinImage(this, SkinImage::Fill::Tile);
    bottomLeftCorner_ = new SkinImage(bottomEdge_);
    bottomRightCorner_ = new SkinImage(bottomEdge_);
    // Only the cursor depends on the grip style here; resizedByGrip decides which edges actually
    // move.
    switch (style_.grip) {
    case GripEdge::Bottom:
        bottomRightCorner_->setCursor(Qt::SizeVerCursor);
        break;
    case GripEdge::BottomLeft:
        bottomRightCorner_->setCursor(Qt::SizeBDiagCursor);
        break;
    case GripEdge::BottomRight:
        bottomRightCorner_->setCursor(Qt::SizeFDiagCursor);
        break;
    }
    // This filter makes the corner the grip: eventFilter treats presses on it as sizing and
    // presses on any other filtered widget as moving.
    bottomRightCorner_->installEventFilter(this);

    content_ = new QWidget(this);
    makeMoveHandle(titleBar_);
}

void SkinnedFrame::loadSkin()
{
    titleLeft_->loadSkin(style_.titleLeftPicture);
    titleBar_->loadSkin(QStringLiteral("Dis001.jpg"));
    titleRight_->loadSkin(QStringLiteral("Dis002.jpg"));
    bottomEdge_->loadSkin(QStringLiteral("Dis003.jpg"));
    leftEdge_->loadSkin(QStringLiteral("Dis004.jpg"));
    rightEdge_->loadSkin(QStringLiteral("Dis005.jpg"));
    bottomLeftCorner_->loadSkin(QStringLiteral("Dis006.jpg"));
    bottomRightCorner_->loadSkin(QStringLiteral("Dis007.jpg"));
    // A null picture would leave the grip without a usable size, so it gets a fixed 16 x 14 area.
    if (bottomRightCorner_->pixmap().isNull())
        bottomRightCorner_->resize(16, BottomHeight); // the grip works without its picture
    placeFramePieces();
}

void SkinnedFrame::setTitleButtonsPicture(const QString& name)
{
    titleRight_->loadSkin(name);
    placeFramePieces();
}

void SkinnedFrame::makeMoveHandle(QWidget* widget) { widget->installEventFilter(this); }

void SkinnedFrame::minimizeClicked() { showMinimized(); }

void SkinnedFrame::placeFramePieces()
{
    // At width 400, close sits at x 348, maximise at 319 and minimise at 290, and the caption,
    // starting at 28, gets 290 - 28 - 4 = 258 pixels.
    const int w = width();
    const int h = height();
    titleBar_->setGeometry(0, 0, w, TitleHeight);
    titleLeft_->move(0, 0);
    // Natural-fill pieces keep their picture's size and are anchored by their right edge; the
    // bottom corners are placed inside bottomEdge_, their parent.
    titleRight_->move(w - titleRight_->width(), 0);
    closeButton_->setGeometry(w - 52, 1, 45, 19);
    maximizeButton_->setGeometry(closeButton_->x() - 29, 1, 28, 19);
    minimizeButton_->setGeometry(maximizeButton_->x() - 29, 1, 28, 19);
    caption_->resize(qMax(0, minimizeButton_->x() - caption_->x() - 4), TitleHeight);
    minimizeButton_->raise();
    maximizeButton_->raise();
    closeButton_->raise();

    // Clamped so that a height below 41 (27 + 14) gives empty sides instead of negative sizes.
    const int sideHeight = qMax(0, h - TitleHeight - BottomHeight);
    leftEdge_->setGeometry(0, TitleHeight, SideWidth, sideHeight);
    rightEdge_->setGeometry(w - SideWidth, TitleHeight, SideWidth, sideHeight);
    bottomEdge_->setGeometry(0, h - BottomHeight, w, BottomHeight);
    bottomLeftCorner_->move(0, 0);
    bottomRightCorner_->move(w - bottomRightCorner_->width(), 0);
    content_->setGeometry(SideWidth, TitleHeight, qMax(0, w - 2 * SideWidth), sideHeight);
}

void SkinnedFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFramePieces();
    // The mask follows the new size, since it clips the window to the rounded outline.
    setMask(roundedRegion(size()));
}

QRegion SkinnedFrame::roundedRegion(QSize size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), 4.5, 4.5);
    // The curve is flattened to an integer polygon, so the corners are cut in pixel steps.
    return QRegion(path.toFillPolygon().toPolygon());
}

QRect SkinnedFrame::resizedByGrip(const QRect& start, QPoint delta, GripEdge edge, QSize smallest, QSize largest)
{
    QRect result = start;
    result.setHeight(qBound(smallest.height(), start.height() + delta.y(), largest.height()));
    switch (edge) {
    case GripEdge::Bottom:
        break;
    case GripEdge::BottomLeft: {
        // Example: start 300 wide at left 100 with delta.x = 50 gives 250, which is bounded to
        // 265, so left = 100 + 300 - 265 = 135.
        const int width = qBound(smallest.width(), start.width() - delta.x(), largest.width());
        result.setLeft(start.left() + start.width() - width); // the right edge stays
        break;
    }
    case GripEdge::BottomRight:
        result.setWidth(qBound(smallest.width(), start.width() + delta.x(), largest.width()));
        break;
    }
    return result;
}

bool SkinnedFrame::eventFilter(QObject* watched, QEvent* event)
{
    const bool grip = watched == bottomRightCorner_;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons on the grip are passed on, while any button on a move handle starts a
        // move.
        if (grip && mouse->button() != Qt::LeftButton)
            return false;
        drag_ = grip ? Drag::Sizing : Drag::Moving;
        dragStartPointer_ = mouse->globalPosition().toPoint();
        // Each later step measures from these start values, so the total offset is applied rather
        // than the sum of per-step offsets.
        dragStartGeometry_ = geometry();
        if (drag_ == Drag::Moving && onDragStarted)
            onDragStarted();
        return true;
    }
    case QEvent::MouseMove: {
        if (drag_ == Drag::None)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint delta = mouse->globalPosition().toPoint() - dragStartPointer_;
        if (drag_ == Drag::Sizing) {
            setGeometry(resizedByGrip(dragStartGeometry_, delta, style_.grip, minimumSize(), maximumSize()));
        } else {
            QRect proposed = frameGeometry();
            proposed.moveTopLeft(dragStartGeometry_.topLeft() + delta);
            // onMoving may return a different rectangle; only its top left is used.
            const QRect applied = onMoving ? onMoving(proposed) : proposed;
            move(applied.topLeft());
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (drag_ == Drag::None)
            return false;
        drag_ = Drag::None;
        return true;
    case QEvent::MouseButtonDblClick:
        // Consumed on move handles so they ignore double clicks; on the grip it passes on.
        return !grip; // a double click on the title bar does nothing
    default:
        return false;
    }
}

} // namespace telmir
