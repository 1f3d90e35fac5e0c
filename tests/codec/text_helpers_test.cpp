/*
 * Tests the text helpers in share.h that name a status code, label a byte count, shorten a name to
 * a width in pixels, cut a message and escape control characters in a peer's text. Each helper is
 * checked against a table, down to its edge values.
 */
#include "codec/share.h"

#include <gtest/gtest.h>

namespace telmir {

namespace {

TEST(TextHelpers, statusName)
{
    EXPECT_EQ(statusName(0), QStringLiteral("在线"));
    EXPECT_EQ(statusName(1), QStringLiteral("离开"));
    EXPECT_EQ(statusName(2), QStringLiteral("隐身"));
    // Every code besides 0, 1 and 2, negative or large, gives the same name.
    for (const int status : {3, 4, -1, 1000})
        EXPECT_EQ(statusName(status), QStringLiteral("下线")) << status;
}

TEST(TextHelpers, sizeText)
{
    constexpr qint64 Giga = qint64(1) << 30;
    // Counts below 1024 show as whole bytes. Kilobytes are cut down, so 1536 gives 1KB. Megabytes
    // show one decimal and are rounded, so Giga - 1 gives 1024.0MB. From Giga on, sizes show two
    // decimals with no larger unit. The flag adds parentheses.
    const std::tuple<qint64, bool, const char*> cases[] = {
        {0, false, "0Byte"},
        {1023, false, "1023Byte"},
        {1024, false, "1KB"},
        {1536, false, "1KB"},
        {1048575, false, "1023KB"},
        {1048576, false, "1.0MB"},
        {1572864, false, "1.5MB"},
        {Giga - 1, false, "1024.0MB"},
        {Giga, false, "1.00GB"},
        {Giga + Giga / 2, false, "1.50GB"},
        {5000 * Giga, false, "5000.00GB"},
        {1024, true, "(1KB)"},
        {10, true, "(10Byte)"},
    };
    for (const auto& [bytes, parenthesised, text] : cases)
        EXPECT_EQ(sizeText(bytes, parenthesised), QString::fromLatin1(text)) << bytes;
}

TEST(TextHelpers, shortenName)
{
    const QString forty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789WXYZ");
    ASSERT_EQ(forty.size(), 40);
    // 160 pixels hold 20 characters: 14 kept, "..", the last 3.
    EXPECT_EQ(shortenName(forty, 160), QStringLiteral("abcdefghijklmn..XYZ"));
    // The cases fit eight pixels a character, rounded down: 320 and 327 both give 40 places and
    // the name fits. 319 gives 39 places and keeps 33 leading characters, just as 20 places keep
    // 14.
    EXPECT_EQ(shortenName(forty, 320), forty);
    EXPECT_EQ(shortenName(forty, 327), forty);
    EXPECT_EQ(shortenName(forty, 319), forty.left(33) + QStringLiteral("..XYZ"));
    // Too narrow for any leading characters.
    EXPECT_EQ(shortenName(forty, 8), QStringLiteral("..XYZ"));
    // With width 0 no leading character fits, so only the dots and the last three characters
    // remain, and a two-character name keeps both.
    EXPECT_EQ(shortenName(forty, 0), QStringLiteral("..XYZ"));
    EXPECT_EQ(shortenName(QStringLiteral("ab"), 8), QStringLiteral("..ab"));
    EXPECT_EQ(shortenName(QString(), 0), QString());
}

TEST(TextHelpers, cutText)
{
    // The cases fit taking the first n characters and then ending before the last line feed among
    // them. A carriage return before that line feed stays, and a negative n gives empty text.
    EXPECT_EQ(cutText(QStringLiteral("hello world"), 5), QStringLiteral("hello"));
    EXPECT_EQ(cutText(QStringLiteral("line\nmore"), 5), QStringLiteral("line"));
    EXPECT_EQ(cutText(QStringLiteral("line\r\n"), 10), QStringLiteral("line\r"));
    EXPECT_EQ(cutText(QStringLiteral("x\n\n"), 10), QStringLiteral("x\n"));
    EXPECT_EQ(cutText(QStringLiteral("short"), 100), QStringLiteral("short"));
    EXPECT_EQ(cutText(QStringLiteral("abc"), -1), QString());
}

// What a peer wrote reaches a terminal with no control character left to act on it.
TEST(TextHelpers, escapeControlCharacters)
{
    struct Case {
        QString text;
        bool keepLineFeeds;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("\x1b]0;owned\x07\x1b[2J"), false, QStringLiteral("\\e]0;owned\\x07\\e[2J")},
        {QStringLiteral("line one\nline two\r\n"), true, QStringLiteral("line one\nline two\\r\n")},
        {QStringLiteral("name\nforged line"), false, QStringLiteral("name\\nforged line")},
        {QStringLiteral("tab\there\x7f"), false, QStringLiteral("tab\\there\\x7f")},
        {QString(QChar(0x9b)) + QStringLiteral("31m"), false, QStringLiteral("\\x9b31m")}, // 8-bit CSI
        {QStringLiteral("abc") + QChar(0x202e) + QStringLiteral("txt.exe"), false, QStringLiteral("abc\\u202etxt.exe")},
        {QStringLiteral("你好 C:\\path <b>"), false, QStringLiteral("你好 C:\\path <b>")},
        {QString(QChar(0)), false, QStringLiteral("\\x00")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapeControlCharacters(c.text, c.keepLineFeeds), c.shown) << c.shown.toStdString();
}

} // namespace

} // namespace telmir
