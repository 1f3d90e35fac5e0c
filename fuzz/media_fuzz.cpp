// A peer's media type and frames: the blob is parsed (and, when accepted, describes a size the
// decoder can take), then what follows is fed to a playback set up from it.
#include "media/media_type_blob.h"
#include "media/video_playback.h"

#include <cstddef>
#include <cstdint>

using namespace telmir;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t blobSize = std::min<std::size_t>(size - 2, std::size_t(data[0]) | std::size_t(data[1]) << 8);
    const QByteArray blob(reinterpret_cast<const char*>(data + 2), qsizetype(blobSize));
    const std::optional<VideoFormat> format = parseMediaType(blob);
    if (format
        && (format->width <= 0 || format->height <= 0 || format->width > mediatype::MaxDimension
            || format->height > mediatype::MaxDimension))
        __builtin_trap();
    VideoPlayback playback;
    if (playback.startPlayback(blob) != format.has_value())
        __builtin_trap();
    playback.feedFrame(QByteArray(reinterpret_cast<const char*>(data + 2 + blobSize), qsizetype(size - 2 - blobSize)));
    return 0;
}
