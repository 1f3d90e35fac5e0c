/*
 * Builds and reads the byte layout announced as "VMediaTypes": a 72-byte media type record of
 * GUIDs and little-endian fields, followed by an 88-byte video information block that ends in a
 * 40-byte bitmap header. writeMediaType appends the fields in order through Writer, so each offset
 * follows from the sizes written before it. parseMediaType reads the same offsets back with
 * readAt, but only after checking the length, the two GUIDs and both declared lengths, and accepts
 * only the MPEG-4 v3 code in both the subtype and the bitmap header.
 */
#include "media_type_blob.h"

#include <QtEndian>
#include <array>
#include <cstring>

namespace telmir {

namespace {

using Guid = std::array<unsigned char, 16>;

// GUIDs in their stored order: 32-bit, 16-bit, 16-bit little-endian parts, then 8 bytes.
constexpr Guid makeGuid(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::array<unsigned char, 8> d)
{
    // Each integer part is stored low byte first. Example: a = 0x11223344 gives bytes 44 33 22 11.
    Guid g {};
    for (int i = 0; i < 4; ++i)
        g[i] = static_cast<unsigned char>(a >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        g[4 + i] = static_cast<unsigned char>(b >> (8 * i));
        g[6 + i] = static_cast<unsigned char>(c >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        g[8 + i] = d[i];
    return g;
}

// The FOURCC family of media GUIDs: the code in the first 32 bits.
constexpr Guid fourccGuid(std::uint32_t fourcc)
{
    // Every GUID of this family shares the same last twelve bytes; only the first four vary.
    return makeGuid(fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
}

constexpr std::uint32_t VideoMajor = 0x73646976; // "vids"
constexpr Guid VideoInfoFormat = makeGuid(0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A});

class Writer {
public:
    QByteArray bytes;
    void guid(const Guid& g) { bytes.append(reinterpret_cast<const char*>(g.data()), int(g.size())); }
    template <class T> void integer(T value)
    {
        // qToLittleEndian writes low byte first on any host, matching readAt.
        char buffer[sizeof(T)];
        qToLittleEndian(value, buffer);
        bytes.append(buffer, int(sizeof(T)));
    }
};

template <class T> T readAt(const QByteArray& blob, int offset)
{
    // No bounds check here: callers must have checked that the blob holds offset plus sizeof(T)
    // bytes.
    return qFromLittleEndian<T>(blob.constData() + offset);
}

bool guidAt(const QByteArray& blob, int offset, const Guid& g)
{
    // Like readAt, this assumes 16 bytes are present from offset.
    return std::memcmp(blob.constData() + offset, g.data(), g.size()) == 0;
}

std::optional<VideoFormat> refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

bool isMsmpeg4v3(std::uint32_t fourcc)
{
    // The code is compared without regard to letter case ("MP43", "mp43").
    return (fourcc | 0x20202020u) == (VideoFormat::Msmpeg4v3 | 0x20202020u);
}

} // namespace

QByteArray writeMediaType(const VideoFormat& format)
{
    using namespace mediatype;
    Writer w;
    // Offsets in the record: major type 0, subtype 16, flags 32 and 36, sample size 40, format
    // GUID 44, pUnk 60, format length 64, pbFormat 68, ending at 72.
    w.guid(fourccGuid(VideoMajor));
    w.guid(fourccGuid(format.fourcc));
    w.integer<std::int32_t>(0);  // bFixedSizeSamples: compressed frames vary
    w.integer<std::int32_t>(1);  // bTemporalCompression
    w.integer<std::uint32_t>(0); // lSampleSize
    w.guid(VideoInfoFormat);
    w.integer<std::uint32_t>(0); // pUnk: no object behind it here
    w.integer<std::uint32_t>(VideoInfoBytes);
    w.integer<std::uint32_t>(0); // pbFormat: the block follows instead
    // video information: source and target rectangles, rates, time per frame
    for (int rectangle = 0; rectangle < 2; ++rectangle) {
        w.integer<std::int32_t>(0);
        w.integer<std::int32_t>(0);
        w.integer<std::int32_t>(format.width);
        w.integer<std::int32_t>(format.height);
    }
    w.integer<std::uint32_t>(format.bitRate);
    w.integer<std::uint32_t>(0); // bit error rate
    w.integer<std::int64_t>(format.timePerFrame);
    // bitmap header
    w.integer<std::uint32_t>(BitmapHeaderBytes);
    w.integer<std::int32_t>(format.width);
    w.integer<std::int32_t>(format.height);
    w.integer<std::uint16_t>(1); // planes
    w.integer<std::uint16_t>(format.bitCount);
    w.integer<std::uint32_t>(format.fourcc);
    // Uncompressed image size, e.g. 320 x 240 at 24 bits gives 230400.
    w.integer<std::uint32_t>(std::uint32_t(format.width) * std::uint32_t(format.height) * format.bitCount / 8);
    w.integer<std::int32_t>(0);  // horizontal resolution
    w.integer<std::int32_t>(0);  // vertical resolution
    w.integer<std::uint32_t>(0); // colours used
    w.integer<std::uint32_t>(0); // colours important
    return w.bytes;
}

std::optional<VideoFormat> parseMediaType(const QByteArray& blob, QString* error)
{
    using namespace mediatype;
    if (blob.size() < RecordBytes)
        return refuse(error, QStringLiteral("the media type is %1 bytes, shorter than its record").arg(blob.size()));
    if (!guidAt(blob, 0, fourccGuid(VideoMajor)))
        return refuse(error, QStringLiteral("the media type is not video"));
    if (!guidAt(blob, 44, VideoInfoFormat))
        return refuse(error, QStringLiteral("the media type has no video information"));
    const std::uint32_t formatBytes = readAt<std::uint32_t>(blob, 64);
    // After the first check the subtraction cannot go negative; the declared block must fit in the
    // bytes that follow the record.
    if (formatBytes > std::uint32_t(blob.size() - RecordBytes))
        return refuse(error,
                      QStringLiteral("the format block claims %1 bytes, %2 follow")
                          .arg(formatBytes)
                          .arg(blob.size() - RecordBytes));
    if (formatBytes < VideoInfoBytes)
        return refuse(error, QStringLiteral("the format block of %1 bytes holds no bitmap header").arg(formatBytes));
    // The bitmap header starts at 72 + 88 - 40 = 120.
    const int header = RecordBytes + VideoInfoBytes - BitmapHeaderBytes;
    const std::uint32_t headerBytes = readAt<std::uint32_t>(blob, header);
    // The header must claim at least 40 bytes and fit in what the block leaves. With an 88-byte
    // block that is exactly 40.
    if (headerBytes < BitmapHeaderBytes || headerBytes > formatBytes - (VideoInfoBytes - BitmapHeaderBytes))
        return refuse(error, QStringLiteral("the bitmap header claims %1 bytes").arg(headerBytes));

    VideoFormat format;
    format.bitRate = readAt<std::uint32_t>(blob, RecordBytes + 32);
    format.timePerFrame = readAt<std::int64_t>(blob, RecordBytes + 40);
    format.width = readAt<std::int32_t>(blob, header + 4);
    format.height = readAt<std::int32_t>(blob, header + 8);
    format.bitCount = readAt<std::uint16_t>(blob, header + 14);
    format.fourcc = readAt<std::uint32_t>(blob, header + 16);
    // Only the first four bytes of the subtype GUID, its code, are read.
    const std::uint32_t subtype = readAt<std::uint32_t>(blob, 16);
    if (!isMsmpeg4v3(format.fourcc) || !isMsmpeg4v3(subtype))
        return refuse(error, QStringLiteral("the video is not MPEG-4 v3"));
    // Only heights from -1 to -MaxDimension are flipped, so the negation cannot overflow; lower
    // values stay negative and fail the size check.
    if (format.height < 0 && format.height > -MaxDimension - 1)
        format.height = -format.height; // a negative height only says top-down
    // Both sides must be even and in 1 to MaxDimension; the error reports the raw stored values.
    if (format.width <= 0 || format.height <= 0 || format.width > MaxDimension || format.height > MaxDimension
        || format.width % 2 != 0 || format.height % 2 != 0)
        return refuse(error,
                      QStringLiteral("the picture size %1 x %2 cannot be decoded")
                          .arg(readAt<std::int32_t>(blob, header + 4))
                          .arg(readAt<std::int32_t>(blob, header + 8)));
    return format;
}

} // namespace telmir
