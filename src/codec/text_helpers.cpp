#include "share.h"

#include <QLocale>

namespace telmir {

QString statusName(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("在线");
    case 1:
        return QStringLiteral("离开");
    case 2:
        return QStringLiteral("隐身");
    default:
        return QStringLiteral("下线");
    }
}

namespace {

// A fixed number of decimals with the user's decimal separator and no grouping.
QString decimal(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    const QString separator = QLocale().decimalPoint();
    if (separator != QStringLiteral("."))
        text.replace(u'.', separator);
    return text;
}

} // namespace

QString sizeText(qint64 bytes, bool parenthesised)
{
    constexpr qint64 Kilo = 1024;
    constexpr qint64 Mega = Kilo * 1024;
    constexpr qint64 Giga = Mega * 1024;
    QString text;
    if (bytes / Giga != 0)
        text = decimal(double(bytes) / Giga, 2) + QStringLiteral("GB");
    else if (bytes / Mega != 0)
        text = decimal(double(bytes) / Mega, 1) + QStringLiteral("MB");
    else if (bytes / Kilo != 0)
        text = QString::number(bytes / Kilo) + QStringLiteral("KB");
    else
        text = QString::number(bytes) + QStringLiteral("Byte");
    return parenthesised ? u'(' + text + u')' : text;
}

QString shortenName(const QString& text, int widthPixels)
{
    // About 8 pixels per character.
    const int fits = widthPixels / 8;
    if (fits >= text.size())
        return text;
    return text.left(qMax(0, fits - 6)) + QStringLiteral("..") + text.right(3);
}

QString cutText(const QString& text, int maxLength)
{
    QString cut = text.left(qMax(0, maxLength));
    if (cut.endsWith(u'\n'))
        cut.chop(1);
    return cut;
}

} // namespace telmir
