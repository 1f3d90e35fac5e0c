#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

using TDigest = std::array<std::uint8_t, 16>;

// MD5 as RFC 1321 gives it, fed in pieces.
class TMd5 {
public:
    TMd5();
    void Update(const void* data, std::size_t count);
    TDigest Final(); // the context is cleared afterwards; call Reset before reusing it
    void Reset();

private:
    void Transform(const std::uint8_t block[64]);
    std::uint32_t state_[4];
    std::uint64_t bitCount_ = 0;
    std::uint8_t buffer_[64];
};

TDigest Md5Of(const void* data, std::size_t count);

// Digest of the first N bytes of the UTF-16LE form of a text of N characters (the identity
// rule every stored sign was made with): "abc" digests 61 00 62.
TDigest TextDigest(QStringView text);
// Digest of a file's bytes, read in blocks; an unreadable or empty file gives the empty digest.
TDigest FileDigest(const QString& path);
TDigest StreamDigest(const QByteArray& bytes);

QString DigestHex(const TDigest& digest); // 32 lower-case hexadecimal characters
QString TextDigestHex(QStringView text);
QString FileDigestHex(const QString& path);
QString StreamDigestHex(const QByteArray& bytes);

// "{" + FileDigestHex + "}", 34 characters: the name of a picture file.
QString PictureIdOfFile(const QString& path);
QString PictureIdOfBytes(const QByteArray& bytes);
