/*
 * Converts between the stored font format (name, point size, style text, colour text) and Qt
 * fonts, character formats and colours. Colour numbers hold red in the low byte. Values flagged as
 * system colours map to palette roles of the running application.
 */
#include "chat_fonts.h"

#include "core/chat_commands.h"

#include <QApplication>
#include <QPalette>

namespace telmir {

namespace {

// A value whose top byte is all ones names a palette entry by its low byte; 0xFF00000D, for
// example, picks highlight.
constexpr std::uint32_t SystemColorFlag = 0xFF000000;

QColor systemColor(std::uint32_t index)
{
    const QPalette palette = QApplication::palette();
    switch (index) {
    case 2:  // active caption
    case 13: // highlight
        return palette.color(QPalette::Highlight);
    case 5: // window
        return palette.color(QPalette::Base);
    case 14: // highlight text
        return palette.color(QPalette::HighlightedText);
    case 17: // grey text
        return palette.color(QPalette::Disabled, QPalette::Text);
    default:
        return palette.color(QPalette::Text);
    }
}

} // namespace

QColor colorOfText(const QString& colorText)
{
    std::uint32_t value = 0;
    // Colour text that does not parse falls back to black.
    if (!colorFromText(colorText, value))
        return Qt::black;
    if ((value & SystemColorFlag) == SystemColorFlag)
        return systemColor(value & 0xFF);
    if (value > 0xFFFFFF) // clNone, clDefault and other special values
        return QApplication::palette().color(QPalette::Text);
    // Red is the low byte: 0x0000FF gives pure red, and 0xFF0000 gives pure blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QFont fontOf(const FontFormat& font)
{
    QFont result;
    if (!font.name.isEmpty())
        result.setFamilies({font.name});
    // The size is clamped between SmallestChatFontSize and LargestChatFontSize, whatever was
    // stored.
    result.setPointSize(qBound(SmallestChatFontSize, font.size, LargestChatFontSize));
    unsigned styles = 0;
    // styles starts at 0, so the font stays plain unless styleFromText sets bits.
    styleFromText(font.style, styles);
    result.setBold(styles & fsBold);
    result.setItalic(styles & fsItalic);
    result.setUnderline(styles & fsUnderline);
    result.setStrikeOut(styles & fsStrikeOut);
    return result;
}

QTextCharFormat charFormatOf(const FontFormat& font)
{
    QTextCharFormat format;
    format.setFont(fontOf(font), QTextCharFormat::FontPropertiesAll);
    format.setForeground(colorOfText(font.color));
    return format;
}

FontFormat fontFormatOf(const QFont& font, const QColor& color)
{
    FontFormat result;
    result.name = font.family();
    // pointSize is -1 for fonts sized in pixels, so those fall back to the default size.
    result.size = font.pointSize() > 0 ? font.pointSize() : DefaultChatFontSize;
    unsigned styles = 0;
    if (font.bold())
        styles |= fsBold;
    if (font.italic())
        styles |= fsItalic;
    if (font.underline())
        styles |= fsUnderline;
    if (font.strikeOut())
        styles |= fsStrikeOut;
    result.style = styleText(styles);
    const QColor rgb = color.toRgb();
    // Packs the colour in the same byte order colorOfText unpacks. A palette colour is stored as
    // its plain RGB value, not with the system flag.
    result.color = colorText(std::uint32_t(rgb.red()) | std::uint32_t(rgb.green()) << 8
                             | std::uint32_t(rgb.blue()) << 16);
    return result;
}

} // namespace telmir
