/*
 * Computes MD5 digests of memory, text and files and writes them as lowercase hexadecimal or
 * brace-wrapped picture ids. Md5 keeps four state words, a 64-bit count of bits fed in and a
 * 64-byte buffer for a partial block. update fills the buffer and hands each full block to
 * transform, and final pads, appends the bit count and reads out the digest. final wipes the state
 * to zeros rather than the start values, so an Md5 must be reset before it is used again.
 */
#include "md5.h"

#include <QFile>
#include <cstring>

namespace telmir {

namespace {

constexpr std::uint32_t Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int Shifts[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};
constexpr std::size_t FileBlockSize = 64 * 1024;

// Every shift count in the table lies between 4 and 23, so neither shift here reaches 32.
std::uint32_t rotateLeft(std::uint32_t value, int count) { return (value << count) | (value >> (32 - count)); }

} // namespace

Md5::Md5() { reset(); }

void Md5::reset()
{
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    bitCount_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
}

void Md5::transform(const std::uint8_t block[64])
{
    std::uint32_t words[16];
    // Each block is read as sixteen little-endian 32-bit words.
    for (int index = 0; index < 16; ++index)
        words[index] = std::uint32_t(block[index * 4]) | (std::uint32_t(block[index * 4 + 1]) << 8)
            | (std::uint32_t(block[index * 4 + 2]) << 16) | (std::uint32_t(block[index * 4 + 3]) << 24);

    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int step = 0; step < 64; ++step) {
        std::uint32_t mixed;
        int word;
        // The 64 steps form four rounds of 16, each with its own mixing function and its own order
        // of picking words.
        switch (step / 16) {
        case 0:
            mixed = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            mixed = (d & b) | (~d & c);
            word = (5 * step + 1) % 16;
            break;
        case 2:
            mixed = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            mixed = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        const std::uint32_t next = b + rotateLeft(a + mixed + Sines[step] + words[word], Shifts[step]);
        // The four words rotate each step, the new value entering at b.
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::update(const void* data, std::size_t count)
{
    const auto* in = static_cast<const std::uint8_t*>(data);
    // Bytes already waiting in the buffer, taken from the bit count before it grows.
    std::size_t used = (bitCount_ / 8) % 64;
    bitCount_ += std::uint64_t(count) * 8;
    if (used > 0) {
        const std::size_t take = std::min(count, 64 - used);
        std::memcpy(buffer_ + used, in, take);
        in += take;
        count -= take;
        used += take;
        // Example: with 60 bytes waiting, 10 new bytes put 4 into the buffer, transform it, and
        // leave 6 to be copied to its start.
        if (used < 64)
            return;
        transform(buffer_);
    }
    for (; count >= 64; in += 64, count -= 64)
        transform(in);
    if (count > 0)
        std::memcpy(buffer_, in, count);
}

Digest Md5::final()
{
    // The length is captured before padding, since the update calls below raise bitCount_.
    const std::uint64_t bits = bitCount_;
    std::uint8_t length[8];
    for (int index = 0; index < 8; ++index)
        length[index] = static_cast<std::uint8_t>(bits >> (8 * index));
    // Pad with 0x80 and zeros to 56 bytes modulo 64, then the bit count.
    static constexpr std::uint8_t Padding[64] = {0x80};
    const std::size_t used = (bitCount_ / 8) % 64;
    // Padding ends at 56 bytes modulo 64: with 60 bytes used, 60 bytes of padding bring the total
    // to 120, leaving 8 for the length.
    update(Padding, used < 56 ? 56 - used : 120 - used);
    update(length, 8);

    Digest digest;
    // Digest bytes come out little-endian within each state word.
    for (int word = 0; word < 4; ++word)
        for (int byte = 0; byte < 4; ++byte)
            digest[word * 4 + byte] = static_cast<std::uint8_t>(state_[word] >> (8 * byte));
    // Leave nothing of the input behind.
    std::memset(state_, 0, sizeof state_);
    std::memset(buffer_, 0, sizeof buffer_);
    bitCount_ = 0;
    return digest;
}

Digest md5Of(const void* data, std::size_t count)
{
    Md5 md5;
    md5.update(data, count);
    return md5.final();
}

Digest textDigest(QStringView text)
{
    // The first N bytes of the little-endian UTF-16 form, N being the character count.
    const qsizetype count = text.size();
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype index = 0; index < count; ++index) {
        // Byte i comes from character i/2, low byte on even i, high on odd; for "ab" that is 0x61
        // then 0x00, so only 'a' is digested.
        const char16_t unit = text[index / 2].unicode();
        bytes[index] = static_cast<char>(index % 2 == 0 ? unit & 0xFF : unit >> 8);
    }
    return md5Of(bytes.constData(), std::size_t(count));
}

Digest fileDigest(const QString& path)
{
    Md5 md5;
    QFile file(path);
    // An unopenable file yields the digest of empty input.
    if (!file.open(QIODevice::ReadOnly))
        return md5.final();
    QByteArray block(FileBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return Md5().final(); // a read error must not give the digest of a piece of the file
        if (got == 0)
            break;
        md5.update(block.constData(), std::size_t(got));
    }
    return md5.final();
}

Digest streamDigest(const QByteArray& bytes) { return md5Of(bytes.constData(), std::size_t(bytes.size())); }

QString digestHex(const Digest& digest)
{
    static constexpr char Digits[] = "0123456789abcdef";
    // Two lowercase hex digits per byte make 32 characters.
    QString text(32, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    for (const std::uint8_t byte : digest) {
        *out++ = Digits[byte >> 4];
        *out++ = Digits[byte & 0x0F];
    }
    return text;
}

QString textDigestHex(QStringView text) { return digestHex(textDigest(text)); }

QString fileDigestHex(const QString& path) { return digestHex(fileDigest(path)); }

QString streamDigestHex(const QByteArray& bytes) { return digestHex(streamDigest(bytes)); }

// The id is the 32-digit hex file digest in braces, 34 characters in all.
QString pictureIdOfFile(const QString& path) { return u'{' + fileDigestHex(path) + u'}'; }

QString pictureIdOfBytes(const QByteArray& bytes) { return u'{' + streamDigestHex(bytes) + u'}'; }

} // namespace telmir
