#include "search_edit.h"

TSearchEdit::TSearchEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    resetToPlaceholder();
    connect(this, &QLineEdit::returnPressed, this, &TSearchEdit::searchRequested);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        showsPlaceholder_ = false;
        if (text.isEmpty())
            emit searchRequested();
    });
}

QString TSearchEdit::searchKey() const { return showsPlaceholder_ ? QString() : text(); }

void TSearchEdit::resetToPlaceholder()
{
    setText(placeholder);
    showsPlaceholder_ = true;
    setTextColor(QColor(128, 128, 128));
}

QColor TSearchEdit::textColor() const { return palette().color(QPalette::Text); }

void TSearchEdit::setTextColor(const QColor& color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
}

void TSearchEdit::focusInEvent(QFocusEvent* event)
{
    setTextColor(Qt::black);
    if (text().compare(placeholder, Qt::CaseInsensitive) == 0) {
        clear();
        showsPlaceholder_ = false;
    }
    QLineEdit::focusInEvent(event);
}

void TSearchEdit::focusOutEvent(QFocusEvent* event)
{
    setTextColor(QColor(128, 128, 128));
    if (text().trimmed().isEmpty())
        resetToPlaceholder();
    QLineEdit::focusOutEvent(event);
}
