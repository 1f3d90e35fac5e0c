#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace telmir {

// The compressed-video media type that a side announces in "VMediaTypes": a 72-byte media
// type record (GUIDs, flags, sample size, format type, format length) followed by a video
// information block with its bitmap header. The peer sets its decoder up from it, since the
// frames themselves carry neither size nor codec.
struct VideoFormat {
    static constexpr std::uint32_t Msmpeg4v3 = 0x3334504D; // "MP43" read little-endian

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t fourcc = Msmpeg4v3;
    std::uint16_t bitCount = 24;
    std::uint32_t bitRate = 0;
    std::int64_t timePerFrame = 0; // 100 ns units
};

namespace mediatype {
constexpr int RecordBytes = 72;
constexpr int VideoInfoBytes = 88; // rectangles, rates, time per frame, bitmap header
constexpr int BitmapHeaderBytes = 40;
constexpr int MaxDimension = 4096;
} // namespace mediatype

// The blob for a compressed stream of this format.
QByteArray writeMediaType(const VideoFormat& format);

// Reads a blob defensively: every length is checked against what follows. Empty when the
// blob is not video information of MPEG-4 v3 or is cut short; `error` says why.
std::optional<VideoFormat> parseMediaType(const QByteArray& blob, QString* error = nullptr);

} // namespace telmir
