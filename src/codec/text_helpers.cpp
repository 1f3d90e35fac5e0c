/*
 * Formats short display texts: status names, byte sizes, names shortened to a pixel width, text
 * cut to a length, and text with control characters escaped. The functions are independent of one
 * another, except that sizeText calls the local decimal helper so that the separator follows the
 * user's locale.
 */
#include "share.h"

#include <QLocale>

namespace telmir {

QString statusName(int status)
{
    // Only 0, 1 and 2 have their own names; any other status, negative ones included, gets the
    // name of the default branch.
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
    // QString::number always writes '.', so the locale's separator is swapped in only when it
    // differs, for example "1,50" in a comma locale.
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
    // The largest unit whose integer quotient is nonzero wins. 3221225472 gives "3.00GB", 1572864
    // gives "1.5MB", and 1536 gives "1KB", because the KB branch divides integers and drops the
    // half. A negative count picks its unit by magnitude.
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
    // With a width of 80 pixels, fits is 10, so a 20-character name becomes its first 4
    // characters, "..", and its last 3: 9 characters in all. When fits is under 6, only ".." and
    // the last 3 remain.
    return text.left(qMax(0, fits - 6)) + QStringLiteral("..") + text.right(3);
}

QString cutText(const QString& text, int maxLength)
{
    // A negative maxLength is clamped to 0, which gives empty text. Only one trailing line feed is
    // removed, so a cut ending in "\n\n" keeps one.
    QString cut = text.left(qMax(0, maxLength));
    if (cut.endsWith(u'\n'))
        cut.chop(1);
    return cut;
}

QString escapeControlCharacters(const QString& text, bool keepLineFeeds)
{
    const auto isControl = [](char16_t unit) {
        // These are C0 and C1 controls, the Unicode line and paragraph separators, and the
        // bidirectional embedding and isolate controls.
        return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029
            || (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
    };
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // When keepLineFeeds is set, a line feed passes through unchanged; every other control
        // character is replaced by an escape.
        if (!isControl(unit) || (unit == u'\n' && keepLineFeeds))
            escaped += c;
        else if (unit == 0x1B)
            escaped += QStringLiteral("\\e");
        else if (unit == u'\r')
            escaped += QStringLiteral("\\r");
        else if (unit == u'\t')
            escaped += QStringLiteral("\\t");
        else if (unit == u'\n')
            escaped += QStringLiteral("\\n");
        else if (unit <= 0xFF)
            escaped += QStringLiteral("\\x%1").arg(unsigned(unit), 2, 16, QLatin1Char('0'));
        else
            escaped += QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
    }
    return escaped;
}

} // namespace telmir
