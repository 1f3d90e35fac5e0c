/*
 * Wraps libavcodec's MPEG-4 v3 encoder at a fixed quantizer. open sets up a context, a frame and a
 * packet for one size and rate. encode copies a packed YUV 4:2:0 picture into the frame row by
 * row, sends it and collects the packets that come back. encode gives nothing until open succeeds,
 * and every reopen first frees what the previous one allocated.
 */
#include "video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include <cstring>

namespace telmir {

namespace {
constexpr int Quantizer = 3; // fine enough for a sharp picture, a few KB a frame at 320 x 240
}

VideoEncoder::~VideoEncoder() { close(); }

void VideoEncoder::close()
{
    // These libav free functions take the pointer's address and set it to null, so close can run
    // repeatedly, including from the destructor after a failed open.
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool VideoEncoder::open(int width, int height, int framesPerSecond, QString* error)
{
    close();
    // The codec's per-frame complaints are noise; failures come back through `error`.
    av_log_set_level(AV_LOG_FATAL);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MSMPEG4V3);
    if (!codec) {
        if (error)
            *error = QStringLiteral("no MPEG-4 v3 encoder");
        return false;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
        close();
        return false;
    }
    context_->width = width;
    context_->height = height;
    context_->pix_fmt = AV_PIX_FMT_YUV420P;
    context_->time_base = AVRational {1, framesPerSecond};
    context_->framerate = AVRational {framesPerSecond, 1};
    // With 25 frames a second this means a key frame once a second.
    context_->gop_size = KeyFrameInterval;
    // Without B-frames nothing is reordered, so each sent picture yields its packet right away.
    context_->max_b_frames = 0;
    context_->thread_count = 1;
    context_->flags |= AV_CODEC_FLAG_QSCALE;
    // QSCALE together with global_quality gives a constant quantizer; FF_QP2LAMBDA times 3 is
    // quantizer 3 in lambda units.
    context_->global_quality = FF_QP2LAMBDA * Quantizer;
    const int result = avcodec_open2(context_, codec, nullptr);
    if (result < 0) {
        if (error)
            *error = QStringLiteral("the MPEG-4 v3 encoder refused %1 x %2 (%3)").arg(width).arg(height).arg(result);
        close();
        return false;
    }
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    if (av_frame_get_buffer(frame_, 0) < 0) {
        close();
        return false;
    }
    format_ = VideoFormat {};
    format_.width = width;
    format_.height = height;
    // Units of 100 ns: 10,000,000 / 25 = 400,000 per frame.
    format_.timePerFrame = 10'000'000 / framesPerSecond;
    next_ = 0;
    return true;
}

QByteArray VideoEncoder::encode(const YuvPicture& picture, bool forceKey, bool* keyFrame)
{
    // The size must equal the opened size, and the planes need width × height × 3/2 bytes, for
    // example 115,200 at 320 × 240.
    if (!context_ || picture.width != context_->width || picture.height != context_->height
        || picture.planes.size() < picture.width * picture.height * 3 / 2)
        return {};
    // The codec may still hold a reference to the frame's buffers from the last send; in that case
    // this gives the frame fresh buffers.
    if (av_frame_make_writable(frame_) < 0)
        return {};
    const auto* source = reinterpret_cast<const unsigned char*>(picture.planes.constData());
    const int widths[3] = {picture.width, picture.width / 2, picture.width / 2};
    const int heights[3] = {picture.height, picture.height / 2, picture.height / 2};
    // The source planes are packed tightly, but the frame's rows are linesize apart, so the copy
    // goes row by row.
    for (int plane = 0; plane < 3; ++plane) {
        for (int row = 0; row < heights[plane]; ++row)
            std::memcpy(frame_->data[plane] + row * frame_->linesize[plane], source + row * widths[plane],
                        std::size_t(widths[plane]));
        source += widths[plane] * heights[plane];
    }
    frame_->pts = next_++;
    // In constant-quantizer mode the encoder takes the quantizer from each frame's quality.
    frame_->quality = context_->global_quality;
    // AV_PICTURE_TYPE_NONE leaves the choice to the encoder and its key-frame interval.
    frame_->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(context_, frame_) < 0)
        return {};
    QByteArray result;
    // Runs until the codec has no more packets; several packets are joined, and keyFrame reports
    // the last one.
    while (avcodec_receive_packet(context_, packet_) == 0) {
        result.append(reinterpret_cast<const char*>(packet_->data), packet_->size);
        if (keyFrame)
            *keyFrame = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet_);
    }
    return result;
}

} // namespace telmir
