#include "codec/wire_text.h"

#include <gtest/gtest.h>

namespace telmir {

namespace {

QByteArray bytes(std::initializer_list<unsigned char> values)
{
    QByteArray bytes;
    for (const unsigned char value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

TEST(WireText, EncodesEachCodeUnitByItsRange)
{
    // 1, 2 and 3 bytes by unit value; a character beyond the basic plane is two surrogates.
    const QString text = QStringLiteral("a") + QChar(0x7F) + QChar(0x80) + QChar(0x7FF) + QChar(0x800)
        + QStringLiteral("中") + QString::fromUcs4(U"\U0001F600");
    const QByteArray expected = bytes(
        {0x61, 0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xE4, 0xB8, 0xAD, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80});
    EXPECT_EQ(encodeWireText(text), expected);
    EXPECT_EQ(decodeWireText(expected), text);
}

TEST(WireText, RoundTripsEveryCodeUnit)
{
    QString all;
    for (int unit = 1; unit <= 0xFFFF; ++unit)
        all.append(QChar(char16_t(unit)));
    EXPECT_EQ(decodeWireText(encodeWireText(all)), all);
}

TEST(WireText, MalformedBytesGiveEmptyText)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"lead then ASCII", bytes({'o', 'k', 0xC3, 'x'})},
        {"three-byte lead, second follower is ASCII", bytes({0xE4, 0xB8, 'x'})},
        {"truncated two-byte sequence", bytes({'o', 'k', 0xC3})},
        {"truncated three-byte sequence", bytes({0xE4, 0xB8})},
        {"four-byte sequence then ASCII", bytes({0xF0, 0x9F, 0x98, 0x80, 'a'})},
        {"four-byte sequence at the end", bytes({'a', 0xF0, 0x9F, 0x98, 0x80})},
        {"follower with lead bits 11", bytes({0xC3, 0xC3})},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(decodeWireText(c.bytes).isEmpty()) << c.name;
}

TEST(WireText, LeadByteFormIsNotChecked)
{
    // The scheme looks only at the 0x80 and 0x20 bits of a lead byte: a stray follower byte
    // leads a two-byte sequence.
    EXPECT_EQ(decodeWireText(bytes({0x80, 0x81})), QString(QChar(0x01)));
    // Overlong forms decode to their value.
    EXPECT_EQ(decodeWireText(bytes({0xC0, 0x80, 'a'})), QString(QChar(0)) + u'a');
}

TEST(WireText, EmptyInput)
{
    EXPECT_TRUE(encodeWireText(QString()).isEmpty());
    EXPECT_TRUE(decodeWireText(QByteArray()).isEmpty());
    EXPECT_TRUE(decodeWireText(nullptr, 5).isEmpty());
}

} // namespace

} // namespace telmir
