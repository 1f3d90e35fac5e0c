/*
 * Shows a placeholder in the line edit and tracks whether it is showing, so searchKey returns
 * empty for it. Focus events swap the placeholder and the grey or black text colour.
 */
#include "search_edit.h"

namespace telmir {

SearchEdit::SearchEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    resetToPlaceholder();
    connect(this, &QLineEdit::returnPressed, this, &SearchEdit::searchRequested);
    // Only user edits come here, so the flag marks real text; emptying the box by typing emits
    // searchRequested at once, without Enter.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        showsPlaceholder_ = false;
        if (text.isEmpty())
            emit searchRequested();
    });
}

QString SearchEdit::searchKey() const { return showsPlaceholder_ ? QString() : text(); }

void SearchEdit::resetToPlaceholder()
{
    // setText emits no textEdited, so the edit handler does not undo the flag set next.
    setText(placeholder);
    showsPlaceholder_ = true;
    setTextColor(QColor(128, 128, 128));
}

QColor SearchEdit::textColor() const { return palette().color(QPalette::Text); }

void SearchEdit::setTextColor(const QColor& color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
}

void SearchEdit::focusInEvent(QFocusEvent* event)
{
    setTextColor(Qt::black);
    // The comparison ignores case, so typed text equal to the placeholder in another case is
    // cleared too.
    if (text().compare(placeholder, Qt::CaseInsensitive) == 0) {
        clear();
        showsPlaceholder_ = false;
    }
    QLineEdit::focusInEvent(event);
}

void SearchEdit::focusOutEvent(QFocusEvent* event)
{
    setTextColor(QColor(128, 128, 128));
    if (text().trimmed().isEmpty())
        resetToPlaceholder();
    QLineEdit::focusOutEvent(event);
}

} // namespace telmir
