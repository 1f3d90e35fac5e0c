/*
 * Tests the default font format and the text forms of style flags and colours. styleText writes
 * four 0/1 digits, one per flag, and styleFromText reads them back. colorText writes a named
 * constant where one exists and otherwise a dollar sign with eight hex digits. colorFromText also
 * takes names in any letter case, short hex and decimal numbers.
 */
#include "codec/share.h"

#include <gtest/gtest.h>

namespace telmir {

namespace {

TEST(FontFormat, Default)
{
    const FontFormat format = defaultFontFormat();
    EXPECT_EQ(format.name, QStringLiteral("宋体"));
    EXPECT_EQ(format.color, QStringLiteral("clBlack"));
    EXPECT_EQ(format.style, QStringLiteral("0000"));
    EXPECT_EQ(format.size, 9);
}

TEST(FontFormat, StyleTexts)
{
    EXPECT_EQ(styleText(0), QStringLiteral("0000"));
    // Bold and underline fill the first and third places, italic and strike-out the second and
    // fourth.
    EXPECT_EQ(styleText(fsBold | fsUnderline), QStringLiteral("1010"));
    EXPECT_EQ(styleText(fsItalic | fsStrikeOut), QStringLiteral("0101"));
    // All 16 combinations of the four flags read back unchanged.
    for (unsigned styles = 0; styles < 16; ++styles) {
        unsigned read = 99;
        EXPECT_TRUE(styleFromText(styleText(styles), read));
        EXPECT_EQ(read, styles);
    }
    unsigned styles = 99;
    EXPECT_TRUE(styleFromText(QStringLiteral("1010"), styles));
    EXPECT_EQ(styles, unsigned(fsBold | fsUnderline));
    for (const char* text : {"101", "", "10101"}) {
        styles = 99;
        EXPECT_FALSE(styleFromText(QString::fromLatin1(text), styles)) << text;
        // On a wrong length the call fails and still resets the output to 0.
        EXPECT_EQ(styles, 0u) << text;
    }
}

TEST(FontFormat, ColorTexts)
{
    // The low byte is red and the third byte is blue: 0x0000FF writes as clRed and 0xFF0000 as
    // clBlue. Values without a name, such as 0x00FF8000, write as $ followed by eight hex digits.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x000000, "clBlack"},      {0x0000FF, "clRed"},     {0xFF0000, "clBlue"},         {0xFFFFFF, "clWhite"},
        {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"},        {0xA4A0A0, "clMedGray"},
        {0x00FF8000, "$00FF8000"},  {0x000001, "$00000001"}, {0xFF000008, "clWindowText"}, {0xFF000000, "clScrollBar"},
        {0x1FFFFFFF, "clNone"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(colorText(value), QString::fromLatin1(text)) << text;
        std::uint32_t read = 12345;
        EXPECT_TRUE(colorFromText(QString::fromLatin1(text), read)) << text;
        EXPECT_EQ(read, value) << text;
    }
}

TEST(FontFormat, ColorReading)
{
    const std::pair<const char*, std::uint32_t> accepted[] = {
        {"CLRED", 0x0000FF}, {"clred", 0x0000FF},       {"$ff8000", 0xFF8000},
        {"255", 255},        {"-16777208", 0xFF000008}, {"4294967295", 0xFFFFFFFF},
    };
    for (const auto& [text, value] : accepted) {
        std::uint32_t read = 0;
        EXPECT_TRUE(colorFromText(QString::fromLatin1(text), read)) << text;
        EXPECT_EQ(read, value) << text;
    }
    // Unlike styleFromText, a refused colour leaves the output untouched. Refused inputs include
    // unknown names, an empty or nine-digit hex part, a sign or 0x inside hex, trailing letters
    // and 2^32.
    for (const char* text : {"", "clNoSuchColour", "$", "$12345678A", "$-1", "$0x10", "12abc", "4294967296"}) {
        std::uint32_t read = 7;
        EXPECT_FALSE(colorFromText(QString::fromLatin1(text), read)) << text;
        EXPECT_EQ(read, 7u) << text;
    }
}

} // namespace

} // namespace telmir
