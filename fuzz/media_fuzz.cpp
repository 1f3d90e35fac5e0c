// A peer's media type and frames: the blob is parsed (and, when accepted, describes a size the
// decoder can take), then the frames that follow are fed, in order, to a playback set up from
// it, as the stream channel hands them over one object at a time.
//
// Input: [blob length:2, little-endian][blob] then frames as [length:2, little-endian][bytes].
#include "media/media_type_blob.h"
#include "media/video_playback.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

using namespace telmir;

namespace {

// A length-prefixed piece of the input, cut short by its end.
QByteArray take(const std::uint8_t* data, std::size_t size, std::size_t& at)
{
    if (at + 2 > size) {
        at = size;
        return QByteArray();
    }
    const std::size_t length = std::min<std::size_t>(size - at - 2,
                                                     std::size_t(data[at]) | std::size_t(data[at + 1]) << 8);
    const QByteArray piece(reinterpret_cast<const char*>(data + at + 2), qsizetype(length));
    at += 2 + length;
    return piece;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    const QByteArray blob = take(data, size, at);
    QString why;
    const std::optional<VideoFormat> format = parseMediaType(blob, &why);
    if (format.has_value() == !why.isEmpty()) // a refusal, and only a refusal, says why
        __builtin_trap();
    if (format
        && (format->width <= 0 || format->height <= 0 || format->width > mediatype::MaxDimension
            || format->height > mediatype::MaxDimension))
        __builtin_trap();
    VideoPlayback playback;
    if (playback.startPlayback(blob, &why) != format.has_value() || playback.running() != format.has_value())
        __builtin_trap();
    // A shown picture always has the size the media type announced.
    const QSize announced = format ? QSize(format->width, format->height) : QSize();
    std::uint64_t shown = 0;
    playback.setOnPicture([&](const QImage& picture) {
        if (!picture.isNull() && picture.size() != announced)
            __builtin_trap();
        shown += picture.isNull() ? 0 : 1;
    });
    std::uint64_t fed = 0;
    while (at < size) {
        playback.feedFrame(take(data, size, at));
        ++fed;
    }
    if (playback.decoded() + playback.skipped() > fed || shown != playback.decoded())
        __builtin_trap();
    if (playback.decoded() > 0 && playback.lastPicture().size() != announced)
        __builtin_trap();
    playback.stop();
    if (playback.running())
        __builtin_trap();
    return 0;
}
