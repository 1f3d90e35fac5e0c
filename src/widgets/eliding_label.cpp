#include "eliding_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace telmir {

ElidingLabel::ElidingLabel(QWidget* parent) : ClickLabel(parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText); // signatures are what people wrote, shown as written
    // The label never asks for the room of its whole text: the layout decides its width.
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

void ElidingLabel::setFullText(const QString& text)
{
    fullText_ = text;
    elide();
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    ClickLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent* event)
{
    ClickLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidingLabel::elide()
{
    // A line break would show as a second line cut in half: the signature is one line.
    QString line = fullText_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, qMax(0, contentsRect().width()));
    elided_ = shown != line;
    if (shown != text())
        setText(shown);
}

} // namespace telmir
