#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace telmir {

using Digest = std::array<std::uint8_t, 16>;

// MD5 as RFC 1321 gives it, fed in pieces.
class Md5 {
public:
    Md5();
    void update(const void* data, std::size_t count);
    Digest final(); // the context is cleared afterwards; call reset before reusing it
    void reset();

private:
    void transform(const std::uint8_t block[64]);
    std::uint32_t state_[4];
    std::uint64_t bitCount_ = 0;
    std::uint8_t buffer_[64];
};

Digest md5Of(const void* data, std::size_t count);

// Digest of the first N bytes of the UTF-16LE form of a text of N characters (the identity
// rule every stored sign was made with): "abc" digests 61 00 62.
Digest textDigest(QStringView text);
// Digest of a file's bytes, read in blocks; an unreadable or empty file gives the empty digest.
Digest fileDigest(const QString& path);
Digest streamDigest(const QByteArray& bytes);

QString digestHex(const Digest& digest); // 32 lower-case hexadecimal characters
QString textDigestHex(QStringView text);
QString fileDigestHex(const QString& path);
QString streamDigestHex(const QByteArray& bytes);

// "{" + fileDigestHex + "}", 34 characters: the name of a picture file.
QString pictureIdOfFile(const QString& path);
QString pictureIdOfBytes(const QByteArray& bytes);

} // namespace telmir
