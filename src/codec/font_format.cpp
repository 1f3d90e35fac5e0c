/*
 * Turns font styles and colours to and from their stored text. Styles become a four-character
 * string of "1" and "0" in StyleOrder. Colours are written as a table name when the value has one,
 * else as "$" and eight hexadecimal digits, and are read back from a name, a "$" hexadecimal
 * number or a signed decimal number.
 */
#include "share.h"

#include <array>

namespace telmir {

namespace {

struct NamedColor {
    // The value is matched when writing, the name when reading.
    const char16_t* name;
    std::uint32_t value;
};

// The toolkit's system colours stand for the desktop's current colours: a flag byte and an index.
constexpr std::uint32_t SystemColor = 0xFF000000;

// Both lookups scan in this order, so if two entries shared a value colorText would return the
// earlier name.
constexpr std::array<NamedColor, 52> NamedColors = {{
    {u"clBlack", 0x000000},
    {u"clMaroon", 0x000080},
    {u"clGreen", 0x008000},
    {u"clOlive", 0x008080},
    {u"clNavy", 0x800000},
    {u"clPurple", 0x800080},
    {u"clTeal", 0x808000},
    {u"clGray", 0x808080},
    {u"clSilver", 0xC0C0C0},
    {u"clRed", 0x0000FF},
    {u"clLime", 0x00FF00},
    {u"clYellow", 0x00FFFF},
    {u"clBlue", 0xFF0000},
    {u"clFuchsia", 0xFF00FF},
    {u"clAqua", 0xFFFF00},
    {u"clWhite", 0xFFFFFF},
    {u"clMoneyGreen", 0xC0DCC0},
    {u"clSkyBlue", 0xF0CAA6},
    {u"clCream", 0xF0FBFF},
    {u"clMedGray", 0xA4A0A0},
    {u"clActiveBorder", SystemColor | 10},
    {u"clActiveCaption", SystemColor | 2},
    {u"clAppWorkSpace", SystemColor | 12},
    {u"clBackground", SystemColor | 1},
    {u"clBtnFace", SystemColor | 15},
    {u"clBtnHighlight", SystemColor | 20},
    {u"clBtnShadow", SystemColor | 16},
    {u"clBtnText", SystemColor | 18},
    {u"clCaptionText", SystemColor | 9},
    {u"clDefault", 0x20000000},
    {u"clGradientActiveCaption", SystemColor | 27},
    {u"clGradientInactiveCaption", SystemColor | 28},
    {u"clGrayText", SystemColor | 17},
    {u"clHighlight", SystemColor | 13},
    {u"clHighlightText", SystemColor | 14},
    {u"clHotLight", SystemColor | 26},
    {u"clInactiveBorder", SystemColor | 11},
    {u"clInactiveCaption", SystemColor | 3},
    {u"clInactiveCaptionText", SystemColor | 19},
    {u"clInfoBk", SystemColor | 24},
    {u"clInfoText", SystemColor | 23},
    {u"clMenu", SystemColor | 4},
    {u"clMenuBar", SystemColor | 30},
    {u"clMenuHighlight", SystemColor | 29},
    {u"clMenuText", SystemColor | 7},
    {u"clNone", 0x1FFFFFFF},
    {u"clScrollBar", SystemColor | 0},
    {u"cl3DDkShadow", SystemColor | 21},
    {u"cl3DLight", SystemColor | 22},
    {u"clWindow", SystemColor | 5},
    {u"clWindowFrame", SystemColor | 6},
    {u"clWindowText", SystemColor | 8},
}};

// The position of each style in the text: bold, italic, underline, strike-out.
constexpr std::array<unsigned, 4> StyleOrder = {fsBold, fsItalic, fsUnderline, fsStrikeOut};

} // namespace

FontFormat defaultFontFormat() { return FontFormat(); }

QString styleText(unsigned styles)
{
    QString text;
    // Bold plus underline gives "1010".
    for (const unsigned style : StyleOrder)
        text += (styles & style) ? u'1' : u'0';
    return text;
}

bool styleFromText(const QString& text, unsigned& styles)
{
    styles = 0;
    // Only the length is checked: any character but "1" reads as an unset style, so "1x0y" sets
    // bold alone.
    if (text.size() != int(StyleOrder.size()))
        return false;
    for (std::size_t index = 0; index < StyleOrder.size(); ++index)
        if (text[qsizetype(index)] == u'1')
            styles |= StyleOrder[index];
    return true;
}

QString colorText(std::uint32_t color)
{
    for (const NamedColor& named : NamedColors)
        if (named.value == color)
            return QString::fromUtf16(named.name);
    // A value with no name, such as 0x123456, is written "$00123456"; toUpper leaves the "$" and
    // makes the hex digits capitals.
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

bool colorFromText(const QString& text, std::uint32_t& color)
{
    const QString trimmed = text.trimmed();
    for (const NamedColor& named : NamedColors) {
        // Names match case-insensitively after trimming, so " CLRED " reads as clRed.
        if (trimmed.compare(QStringView(named.name), Qt::CaseInsensitive) == 0) {
            color = named.value;
            return true;
        }
    }
    bool ok = false;
    if (trimmed.startsWith(u'$')) {
        // The loop below rejects anything but hex digits before conversion, and at most eight
        // digits fit 32 bits, so the conversion cannot overflow.
        const QStringView digits = QStringView(trimmed).sliced(1);
        // Hexadecimal digits only: no sign, no "0x".
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        for (const QChar digit : digits) {
            const char16_t unit = digit.unicode();
            const bool hex = (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'f')
                || (unit >= 'A' && unit <= 'F');
            if (!hex)
                return false;
        }
        const std::uint32_t value = digits.toUInt(&ok, 16);
        if (ok)
            color = value;
        return ok;
    }
    // A decimal number, negative ones as the toolkit writes system colours.
    const qint64 value = trimmed.toLongLong(&ok, 10);
    // The range admits both signed and unsigned 32-bit readings; a negative value wraps on the
    // cast, so -1 becomes 0xFFFFFFFF.
    if (!ok || value < INT32_MIN || value > UINT32_MAX)
        return false;
    color = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace telmir
