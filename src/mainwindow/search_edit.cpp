#include "search_edit.h"

TSearchEdit::TSearchEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    ResetToPlaceholder();
    connect(this, &QLineEdit::returnPressed, this, &TSearchEdit::SearchRequested);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        showsPlaceholder_ = false;
        if (text.isEmpty())
            emit SearchRequested();
    });
}

QString TSearchEdit::SearchKey() const { return showsPlaceholder_ ? QString() : text(); }

void TSearchEdit::ResetToPlaceholder()
{
    setText(Placeholder);
    showsPlaceholder_ = true;
    SetTextColor(QColor(128, 128, 128));
}

QColor TSearchEdit::TextColor() const { return palette().color(QPalette::Text); }

void TSearchEdit::SetTextColor(const QColor& color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
}

void TSearchEdit::focusInEvent(QFocusEvent* event)
{
    SetTextColor(Qt::black);
    if (text().compare(Placeholder, Qt::CaseInsensitive) == 0) {
        clear();
        showsPlaceholder_ = false;
    }
    QLineEdit::focusInEvent(event);
}

void TSearchEdit::focusOutEvent(QFocusEvent* event)
{
    SetTextColor(QColor(128, 128, 128));
    if (text().trimmed().isEmpty())
        ResetToPlaceholder();
    QLineEdit::focusOutEvent(event);
}
