/*
 * Turns mouse and pointer events on a QLabel into signals: any button press is reported, while
 * release and double click count only for the left button, and entering or leaving signals first,
 * then runs the QLabel handling.
 */
#include "click_label.h"

#include <QMouseEvent>

namespace telmir {

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) { }

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { }

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button());
    // Accepting keeps the press from propagating to the parent widget.
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts only when the button comes up over the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    event->accept();
}

void ClickLabel::enterEvent(QEnterEvent* event)
{
    emit entered();
    QLabel::enterEvent(event);
}

void ClickLabel::leaveEvent(QEvent* event)
{
    emit left();
    QLabel::leaveEvent(event);
}

} // namespace telmir
