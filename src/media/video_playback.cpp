#include "video_playback.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace telmir {

VideoPlayback::~VideoPlayback()
{
    std::lock_guard lock(mutex_);
    release();
}

void VideoPlayback::release()
{
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
}

bool VideoPlayback::startPlayback(const QByteArray& blob, QString* error)
{
    std::lock_guard lock(mutex_);
    release();
    if (blob.isEmpty()) {
        if (error)
            *error = QStringLiteral("the peer sends no video");
        return false;
    }
    const std::optional<VideoFormat> format = parseMediaType(blob, error);
    if (!format)
        return false;
    // A peer's damaged frames are counted as skipped; the decoder would write a line for each.
    av_log_set_level(AV_LOG_FATAL);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MSMPEG4V3);
    if (!codec) {
        if (error)
            *error = QStringLiteral("no MPEG-4 v3 decoder");
        return false;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    keySeen_ = false;
    if (!context_ || !frame_ || !packet_) {
        release();
        return false;
    }
    // The frames carry no size: it comes from the media type.
    context_->width = format->width;
    context_->height = format->height;
    context_->thread_count = 1;
    if (avcodec_open2(context_, codec, nullptr) < 0) {
        if (error)
            *error = QStringLiteral("the MPEG-4 v3 decoder refused %1 x %2").arg(format->width).arg(format->height);
        release();
        return false;
    }
    return true;
}

void VideoPlayback::stop()
{
    std::lock_guard lock(mutex_);
    release();
}

bool VideoPlayback::running() const
{
    std::lock_guard lock(mutex_);
    return context_ != nullptr;
}

void VideoPlayback::feedFrame(const QByteArray& frame)
{
    QImage picture;
    {
        std::lock_guard lock(mutex_);
        if (!context_ || frame.isEmpty())
            return;
        packet_->data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(frame.constData()));
        packet_->size = int(frame.size());
        const int sent = avcodec_send_packet(context_, packet_);
        packet_->data = nullptr;
        packet_->size = 0;
        if (sent < 0 || avcodec_receive_frame(context_, frame_) < 0) {
            ++skipped_;
            return;
        }
        // Until a key frame has decoded, pictures are built on a reference that never came.
        if (frame_->key_frame)
            keySeen_ = true;
        if (!keySeen_ || frame_->width != context_->width || frame_->height != context_->height || frame_->width <= 0) {
            av_frame_unref(frame_);
            ++skipped_;
            return;
        }
        // swscale's vector code may write whole blocks of pixels past the end of a line (and of
        // the last line) when the width is not a multiple of them, into whatever follows a
        // picture of Qt's own: the picture gets lines aligned to 64 bytes and a spare line.
        const qsizetype stride = (qsizetype(frame_->width) * 4 + 63) & ~qsizetype(63);
        auto* pixels = static_cast<uchar*>(av_malloc(std::size_t(stride) * std::size_t(frame_->height + 1)));
        if (!pixels) {
            av_frame_unref(frame_);
            ++skipped_;
            return;
        }
        picture = QImage(pixels, frame_->width, frame_->height, stride, QImage::Format_RGB32, av_free, pixels);
        scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, AVPixelFormat(frame_->format),
                                       frame_->width, frame_->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                       nullptr);
        if (!scaler_) {
            av_frame_unref(frame_);
            ++skipped_;
            return;
        }
        std::uint8_t* target[4] = {picture.bits(), nullptr, nullptr, nullptr};
        const int targetStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, target, targetStride);
        av_frame_unref(frame_);
        last_ = picture;
        ++decoded_;
    }
    std::lock_guard lock(callbackMutex_);
    if (onPicture_)
        onPicture_(picture);
}

void VideoPlayback::setOnPicture(PictureCallback onPicture)
{
    std::lock_guard lock(callbackMutex_);
    onPicture_ = std::move(onPicture);
}

QImage VideoPlayback::lastPicture() const
{
    // A copy of its own: a shared one would be freed by whichever thread lets go last, ordered
    // only by Qt's uninstrumented reference count.
    std::lock_guard lock(mutex_);
    return last_.copy();
}

} // namespace telmir
