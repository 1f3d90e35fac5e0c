#pragma once
#include "media/media_type_blob.h"
#include "media/test_pattern.h"

#include <QByteArray>
#include <QString>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace telmir {

// Compresses YUV 4:2:0 pictures with MPEG-4 v3, one compressed frame per picture, no
// B-frames, so a frame can be decoded the moment it arrives.
class VideoEncoder {
public:
    static constexpr int KeyFrameInterval = 25;

    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // False, with `error`, when the codec is missing or refuses the size.
    bool open(int width, int height, int framesPerSecond, QString* error = nullptr);
    bool isOpen() const { return context_ != nullptr; }
    // The compressed frame; empty when the codec gave nothing. `keyFrame` says whether it
    // decodes on its own; `forceKey` asks for one.
    QByteArray encode(const YuvPicture& picture, bool forceKey, bool* keyFrame = nullptr);
    // The media type of the stream: what the peer's decoder needs.
    VideoFormat format() const { return format_; }

private:
    void close();

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::int64_t next_ = 0;
    VideoFormat format_;
};

} // namespace telmir
