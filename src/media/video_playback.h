#pragma once
#include "media/media_type_blob.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace telmir {

// Turns compressed frames back into pictures: set up from the sender's media type, fed one
// frame at a time, each decoded frame handed to the receiver as a QImage. Frames fed while
// it is not running are dropped; a frame that does not decode, or that comes before the first
// key frame, is skipped.
class VideoPlayback {
public:
    // Runs on the thread that fed the frame.
    using PictureCallback = std::function<void(const QImage& picture)>;

    VideoPlayback() = default;
    ~VideoPlayback();
    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    // Sets the decoder up from a media type blob; false (and `error`) when the blob is empty,
    // malformed or not MPEG-4 v3, or no decoder exists. A running playback is restarted.
    bool startPlayback(const QByteArray& blob, QString* error = nullptr);
    void stop();
    bool running() const;
    // Decodes one frame (any thread).
    void feedFrame(const QByteArray& frame);
    // Sets or clears the receiver; clearing waits for a call in progress.
    void setOnPicture(PictureCallback onPicture);

    QImage lastPicture() const; // a deep copy, owned by the caller's thread
    std::uint64_t decoded() const { return decoded_; }
    std::uint64_t skipped() const { return skipped_; }

private:
    void release(); // under mutex_

    mutable std::mutex mutex_; // the decoder and the last picture
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    QImage last_;
    bool keySeen_ = false;

    std::mutex callbackMutex_;
    PictureCallback onPicture_;

    std::atomic<std::uint64_t> decoded_ {0};
    std::atomic<std::uint64_t> skipped_ {0};
};

} // namespace telmir
