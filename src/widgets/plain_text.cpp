#include "widgets/plain_text.h"

#include <QLabel>
#include <QTextDocument>

namespace telmir {

void makePlainText(QLabel* label) { label->setTextFormat(Qt::PlainText); }

QString plainToolTip(const QString& text)
{
    // Text that could not be taken for markup is handed over as it is.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace telmir
