#include "skinned_frame.h"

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
    buildFrame();
    loadSkin();
}

void SkinnedFrame::buildFrame()
{
    Panel_Title = new SkinImage(this, SkinImage::Fill::Tile);
    Image_TitleLeft = new SkinImage(Panel_Title);
    Image_TitleRight = new SkinImage(Panel_Title);
    Image_TitleIcon = new QLabel(Panel_Title);
    Image_TitleIcon->setGeometry(7, 5, 16, 16);
    Lab_Caption = new QLabel(Panel_Title);
    Lab_Caption->setGeometry(28, 0, 10, TitleHeight);
    Lab_Caption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    Lab_Min = new ClickLabel(Panel_Title);
    Lab_Min->setToolTip(QStringLiteral("最小化"));
    Lab_Max = new ClickLabel(Panel_Title);
    Lab_Max->setToolTip(QStringLiteral("最大化"));
    Lab_Close = new ClickLabel(Panel_Title);
    Lab_Close->setToolTip(QStringLiteral("关闭"));
    connect(Lab_Min, &ClickLabel::entered, this,
            [this] { setTitleButtonsPicture(QStringLiteral("SysCtlMinHot.bmp")); });
    connect(Lab_Max, &ClickLabel::entered, this,
            [this] { setTitleButtonsPicture(QStringLiteral("SysCtlMaxHot.bmp")); });
    connect(Lab_Close, &ClickLabel::entered, this,
            [this] { setTitleButtonsPicture(QStringLiteral("SysCtlCloseHot.bmp")); });
    for (ClickLabel* button : {Lab_Min, Lab_Max, Lab_Close})
        connect(button, &ClickLabel::left, this, [this] { setTitleButtonsPicture(QStringLiteral("SysCtlDef.bmp")); });
    connect(Lab_Min, &ClickLabel::clicked, this, [this] { minimizeClicked(); });
    connect(Lab_Close, &ClickLabel::clicked, this, [this] { close(); });
    // Lab_Max has no action: the frames are never maximised.

    Panel_Left = new SkinImage(this, SkinImage::Fill::Tile);
    Panel_Right = new SkinImage(this, SkinImage::Fill::Tile);
    Panel_Bottom = new SkinImage(this, SkinImage::Fill::Tile);
    Image_BottomLeft = new SkinImage(Panel_Bottom);
    Image_BottomRight = new SkinImage(Panel_Bottom);
    switch (style_.grip) {
    case GripEdge::Bottom:
        Image_BottomRight->setCursor(Qt::SizeVerCursor);
        break;
    case GripEdge::BottomLeft:
        Image_BottomRight->setCursor(Qt::SizeBDiagCursor);
        break;
    case GripEdge::BottomRight:
        Image_BottomRight->setCursor(Qt::SizeFDiagCursor);
        break;
    }
    Image_BottomRight->installEventFilter(this);

    Panel_Frame = new QWidget(this);
    makeMoveHandle(Panel_Title);
}

void SkinnedFrame::loadSkin()
{
    Image_TitleLeft->loadSkin(style_.titleLeftPicture);
    Panel_Title->loadSkin(QStringLiteral("Dis001.jpg"));
    Image_TitleRight->loadSkin(QStringLiteral("Dis002.jpg"));
    Panel_Bottom->loadSkin(QStringLiteral("Dis003.jpg"));
    Panel_Left->loadSkin(QStringLiteral("Dis004.jpg"));
    Panel_Right->loadSkin(QStringLiteral("Dis005.jpg"));
    Image_BottomLeft->loadSkin(QStringLiteral("Dis006.jpg"));
    Image_BottomRight->loadSkin(QStringLiteral("Dis007.jpg"));
    if (Image_BottomRight->pixmap().isNull())
        Image_BottomRight->resize(16, BottomHeight); // the grip works without its picture
    placeFramePieces();
}

void SkinnedFrame::setTitleButtonsPicture(const QString& name)
{
    Image_TitleRight->loadSkin(name);
    placeFramePieces();
}

void SkinnedFrame::makeMoveHandle(QWidget* widget) { widget->installEventFilter(this); }

void SkinnedFrame::minimizeClicked() { showMinimized(); }

void SkinnedFrame::placeFramePieces()
{
    const int w = width();
    const int h = height();
    Panel_Title->setGeometry(0, 0, w, TitleHeight);
    Image_TitleLeft->move(0, 0);
    Image_TitleRight->move(w - Image_TitleRight->width(), 0);
    Lab_Close->setGeometry(w - 52, 1, 45, 19);
    Lab_Max->setGeometry(Lab_Close->x() - 29, 1, 28, 19);
    Lab_Min->setGeometry(Lab_Max->x() - 29, 1, 28, 19);
    Lab_Caption->resize(qMax(0, Lab_Min->x() - Lab_Caption->x() - 4), TitleHeight);
    Lab_Min->raise();
    Lab_Max->raise();
    Lab_Close->raise();

    const int sideHeight = qMax(0, h - TitleHeight - BottomHeight);
    Panel_Left->setGeometry(0, TitleHeight, SideWidth, sideHeight);
    Panel_Right->setGeometry(w - SideWidth, TitleHeight, SideWidth, sideHeight);
    Panel_Bottom->setGeometry(0, h - BottomHeight, w, BottomHeight);
    Image_BottomLeft->move(0, 0);
    Image_BottomRight->move(w - Image_BottomRight->width(), 0);
    Panel_Frame->setGeometry(SideWidth, TitleHeight, qMax(0, w - 2 * SideWidth), sideHeight);
}

void SkinnedFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFramePieces();
    setMask(roundedRegion(size()));
}

QRegion SkinnedFrame::roundedRegion(QSize size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), 4.5, 4.5);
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
    const bool grip = watched == Image_BottomRight;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (grip && mouse->button() != Qt::LeftButton)
            return false;
        drag_ = grip ? Drag::Sizing : Drag::Moving;
        dragStartPointer_ = mouse->globalPosition().toPoint();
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
        return !grip; // a double click on the title bar does nothing
    default:
        return false;
    }
}

} // namespace telmir
