/*
 * Tests the Md5 class and the digest helpers, mostly against QCryptographicHash as a reference. An
 * Md5 object takes data through any number of update calls, final returns the digest, and reset
 * starts a new digest on the same object. The text, file, stream and picture-id helpers are
 * checked against the same reference, including what they return for empty or unreadable input.
 */
#include "codec/md5.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// Digest of zero bytes, which the file helper returns when it reads nothing.
constexpr const char* EmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

// Hashes the whole array in a single call.
QString hex(const QByteArray& bytes) { return digestHex(md5Of(bytes.constData(), std::size_t(bytes.size()))); }

QString referenceHex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A fixed seed gives the same bytes on every run, so a failing length can be reproduced.
QByteArray randomBytes(qsizetype count, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

TEST(Md5, Rfc1321TestSuite)
{
    // Known digests for ASCII inputs from empty up to 80 characters, so both single-block and
    // two-block padding occur.
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, digest] : suite)
        EXPECT_EQ(hex(QByteArray(input)), QString::fromLatin1(digest)) << input;
}

TEST(Md5, AgreesWithReferenceAcrossBlockBoundaries)
{
    // Lengths around the 56- and 64-byte padding edges, fed whole and in uneven pieces.
    const QByteArray data = randomBytes(300, 7);
    // Each length from 0 to 300 is hashed whole and in 13-byte pieces. Because 13 does not divide
    // 64, piece edges fall at many offsets within a block.
    for (qsizetype length = 0; length <= data.size(); ++length) {
        const QByteArray part = data.left(length);
        EXPECT_EQ(hex(part), referenceHex(part)) << length;
        Md5 pieces;
        for (qsizetype position = 0; position < length; position += 13)
            pieces.update(part.constData() + position, std::size_t(std::min<qsizetype>(13, length - position)));
        EXPECT_EQ(digestHex(pieces.final()), referenceHex(part)) << length;
    }
}

TEST(Md5, ResetAfterFinalStartsAgain)
{
    Md5 md5;
    md5.update("junk", 4);
    // The junk digest is discarded, and reset clears what final left, so the next digest covers
    // only abc.
    md5.final();
    md5.reset();
    md5.update("abc", 3);
    EXPECT_EQ(digestHex(md5.final()), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(textDigest, DigestsCharacterCountOfUtf16Bytes)
{
    EXPECT_EQ(textDigestHex(u"abc"), QStringLiteral("70350f6027bce3713f6b76473084309b"));
    EXPECT_EQ(textDigestHex(u""), QString::fromLatin1(EmptyDigest));
    // N characters feed the first N bytes of the little-endian UTF-16 form.
    EXPECT_EQ(textDigestHex(u"abcd"), referenceHex(QByteArray("a\0b\0", 4)));
    // Two characters give the two bytes of the first character, and three give those plus the low
    // byte of the second.
    EXPECT_EQ(textDigestHex(u"中文"), referenceHex(QByteArray("\x2d\x4e", 2)));
    EXPECT_EQ(textDigestHex(u"中文字"), referenceHex(QByteArray("\x2d\x4e\x87", 3)));
    // Only the first half of an ASCII text counts.
    EXPECT_EQ(textDigestHex(u"abcdef"), textDigestHex(u"abcxyz"));
    EXPECT_NE(textDigestHex(u"abcdef"), textDigestHex(u"abxdef"));
}

TEST(fileDigest, ReadsWholeFileInBlocks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Larger than one read block and not a multiple of it.
    const QByteArray content = randomBytes(200 * 1024 + 17, 11);
    const QString path = folder.filePath(QStringLiteral("picture.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    EXPECT_EQ(fileDigestHex(path), referenceHex(content));
    EXPECT_EQ(streamDigestHex(content), referenceHex(content));
    const QString id = pictureIdOfFile(path);
    // A picture id is the 32-digit hex digest in braces, 34 characters in all.
    EXPECT_EQ(id.size(), 34);
    EXPECT_EQ(id, u'{' + referenceHex(content) + u'}');
    // The id built from the bytes in memory matches the id built from the file.
    EXPECT_EQ(pictureIdOfBytes(content), id);
}

TEST(fileDigest, UnreadableOrEmptyGivesEmptyDigest)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString empty = folder.filePath(QStringLiteral("empty"));
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An empty file, a missing path and a folder all give the zero-byte digest rather than an
    // error.
    for (const QString& path : {empty, folder.filePath(QStringLiteral("missing")), folder.path()})
        EXPECT_EQ(fileDigestHex(path), QString::fromLatin1(EmptyDigest)) << path.toStdString();
}

} // namespace

} // namespace telmir
