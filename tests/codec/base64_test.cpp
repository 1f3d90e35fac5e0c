/*
 * Tests encodeBase64 and decodeBase64 against known values, the encoder's line breaking, round
 * trips at every length up to 200, and how the decoder treats noise and malformed text. The
 * sequence helper builds repeatable non-text bytes of any length, so each test can pick lengths
 * around the 3-byte groups and the 57-byte lines without fixed tables.
 */
#include "codec/base64.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace telmir {

namespace {

// Byte i is i*7+3 cut to a char: index 0 gives 3, index 1 gives 10, and larger indexes wrap around
// 256.
QByteArray sequence(int count)
{
    QByteArray bytes;
    for (int index = 0; index < count; ++index)
        bytes.append(static_cast<char>(index * 7 + 3));
    return bytes;
}

TEST(Base64, KnownValues)
{
    const std::pair<QByteArray, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {QByteArray("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [bytes, encoded] : cases) {
        EXPECT_EQ(encodeBase64(bytes), QString::fromLatin1(encoded)) << encoded;
        QByteArray decoded;
        // Decoding reports success only when bytes come out, so the empty case expects false
        // together with an empty result.
        EXPECT_EQ(decodeBase64(QString::fromLatin1(encoded), decoded), bytes.size() > 0) << encoded;
        EXPECT_EQ(decoded, bytes) << encoded;
    }
}

TEST(Base64, LineEndAfterEvery76Characters)
{
    // 57 bytes fill one line exactly: the value ends with CR LF.
    const QString full = encodeBase64(sequence(57));
    // 57 bytes make 19 groups of four characters, 76, plus CR LF, giving 78.
    ASSERT_EQ(full.size(), 78);
    EXPECT_TRUE(full.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(full.indexOf(u'\r'), 76);

    // 58 bytes: a full line, CR LF, then four characters with "==" and no line end.
    const QString longer = encodeBase64(sequence(58));
    // 76 characters, CR LF, then one group for the last byte: 76 + 2 + 4 = 82.
    ASSERT_EQ(longer.size(), 82);
    EXPECT_EQ(longer.mid(76, 2), QStringLiteral("\r\n"));
    EXPECT_TRUE(longer.endsWith(QStringLiteral("==")));
    EXPECT_EQ(longer.count(u'\n'), 1);

    // The count runs over the whole value.
    const QString many = encodeBase64(sequence(1000));
    const QStringList lines = many.split(QStringLiteral("\r\n"));
    // Each piece but the last must be exactly 76 characters; 1000 bytes give 17 full lines and a
    // last line of 44 characters.
    for (qsizetype index = 0; index + 1 < lines.size(); ++index)
        EXPECT_EQ(lines[index].size(), 76);
    // The text never holds LF followed by CR, so two line ends never sit back to back.
    EXPECT_FALSE(many.contains(u'\n' + QString(u'\r')));
}

TEST(Base64, RoundTripsAllLengths)
{
    for (int count = 0; count <= 200; ++count) {
        QByteArray decoded;
        // The return value is not checked because length 0 decodes to nothing and reports false.
        decodeBase64(encodeBase64(sequence(count)), decoded);
        EXPECT_EQ(decoded, sequence(count)) << count;
    }
}

TEST(Base64, DecoderIgnoresCharactersOutsideTheAlphabet)
{
    const QByteArray bytes = sequence(100);
    QString noisy = encodeBase64(bytes);
    noisy.remove(u'\r').remove(u'\n');
    // Noise is inserted from the end backwards, so positions still to be used are not shifted. Odd
    // positions get a space and a line end, even ones a tab, an asterisk and a non-Latin
    // character.
    for (qsizetype position = noisy.size() - 1; position > 0; position -= 5)
        noisy.insert(position, position % 2 ? QStringLiteral(" \r\n") : QStringLiteral("\t*中"));
    QByteArray decoded;
    EXPECT_TRUE(decodeBase64(noisy, decoded));
    EXPECT_EQ(decoded, bytes);
}

TEST(Base64, RefusesWhatIsNotBase64)
{
    // Starts non-empty to show that a failed decode clears the output.
    QByteArray decoded = "old";
    EXPECT_FALSE(decodeBase64(QStringLiteral("   "), decoded));
    EXPECT_TRUE(decoded.isEmpty());
    EXPECT_FALSE(decodeBase64(QStringLiteral("Zm9"), decoded)) << "no complete group";
    EXPECT_FALSE(decodeBase64(QStringLiteral("Z===Zm9v"), decoded)) << "padding inside a group";
    EXPECT_FALSE(decodeBase64(QStringLiteral("Zm=v"), decoded)) << "padding before a digit";
    // An incomplete trailing group adds nothing.
    EXPECT_TRUE(decodeBase64(QStringLiteral("Zm9vZm"), decoded));
    EXPECT_EQ(decoded, QByteArray("foo"));
}

} // namespace

} // namespace telmir
