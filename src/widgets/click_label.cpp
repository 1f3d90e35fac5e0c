#include "click_label.h"

#include <QMouseEvent>

TClickLabel::TClickLabel(QWidget* parent) : QLabel(parent) {}

TClickLabel::TClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void TClickLabel::mousePressEvent(QMouseEvent* event)
{
    emit Pressed(event->button());
    event->accept();
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts only when the button comes up over the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
    event->accept();
}

void TClickLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
    event->accept();
}

void TClickLabel::enterEvent(QEnterEvent* event)
{
    emit Entered();
    QLabel::enterEvent(event);
}

void TClickLabel::leaveEvent(QEvent* event)
{
    emit Left();
    QLabel::leaveEvent(event);
}
