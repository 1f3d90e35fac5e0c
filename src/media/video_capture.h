#pragma once
#include "media/video_encoder.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace telmir {

// The program's one camera: pictures from the first Video4Linux2 camera, or from the
// built-in test pattern when there is none or TELMIR_VIDEO_SOURCE=pattern asks for it,
// compressed with MPEG-4 v3 on a thread of its own, handed to one receiver (the media session) frame by
// frame. Starts and stops are counted, so two users share it.
class VideoCapture {
public:
    // Runs on the capture thread; `frame` is valid during the call only.
    using FrameCallback = std::function<void(const QByteArray& frame, bool keyFrame)>;

    static constexpr int Width = 320;
    static constexpr int Height = 240;
    static constexpr int FramesPerSecond = 25;

    VideoCapture();
    ~VideoCapture();
    VideoCapture(const VideoCapture&) = delete;
    VideoCapture& operator=(const VideoCapture&) = delete;

    // The capture of the whole program.
    static VideoCapture& shared();

    // An encoder exists; otherwise nothing starts and the media type is empty.
    bool available() const { return available_; }
    void startVideoCapture();
    void stopVideoCapture();
    int startCount() const;
    bool running() const;
    // The media type of the frames, empty when not available.
    QByteArray writeMediaType() const;
    // Sets (or, with an empty callback, clears) the receiver. Clearing waits until a call in
    // progress has returned, so the receiver may be destroyed afterwards.
    void setOnFrame(FrameCallback onFrame);
    // The next frame is compressed on its own (after a frame was not sent).
    void requestKeyFrame() { keyRequested_ = true; }
    std::uint64_t framesCaptured() const { return frames_; }
    // The test pattern even when a camera exists (TELMIR_VIDEO_SOURCE=pattern).
    static bool patternOnly();

private:
    void run();
    void wakeThread();

    bool available_ = false;
    VideoFormat format_;

    mutable std::mutex mutex_; // start count, stop flag
    std::condition_variable wake_;
    int startCount_ = 0;
    bool stopping_ = false;
    std::thread thread_;
    int wakeFd_ = -1; // wakes a thread waiting for the camera when it is told to stop

    std::mutex callbackMutex_; // held while the receiver runs
    FrameCallback onFrame_;

    std::atomic<bool> keyRequested_ {false};
    std::atomic<std::uint64_t> frames_ {0};
};

} // namespace telmir
