/*
 * Runs one capture thread per start period. The thread takes pictures from a camera or renders the
 * test pattern at a fixed pace, compresses each with a VideoEncoder and hands the result to the
 * receiver while holding callbackMutex_. startVideoCapture and stopVideoCapture keep a count under
 * mutex_: the first start launches the thread, and the last stop sets stopping_, takes the thread
 * out and joins it. A stop reaches the thread in two ways: the condition variable ends the
 * pattern's timed wait, and the eventfd ends a camera read. The constructor opens an encoder once
 * only to learn whether capture can work and what format the frames have.
 */
#include "video_capture.h"

#include "codec/share.h"
#include "media/camera_source.h"

#include <chrono>
#include <sys/eventfd.h>
#include <unistd.h>

namespace telmir {

VideoCapture::VideoCapture()
{
    // Nonblocking, so the write in wakeThread never blocks and the draining read in run stops once
    // the counter is zero.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    VideoEncoder probe;
    QString error;
    // The probe is closed when it leaves scope; run opens its own encoder.
    available_ = probe.open(Width, Height, FramesPerSecond, &error);
    if (available_)
        format_ = probe.format();
    else
        writeLog(QStringLiteral("Video capture is not available: %1").arg(error));
}

VideoCapture::~VideoCapture()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // With the count at zero, a later stopVideoCapture returns early instead of taking the
        // thread that the destructor joins here.
        startCount_ = 0;
    }
    wakeThread();
    if (thread_.joinable())
        thread_.join();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void VideoCapture::wakeThread()
{
    // notify_all ends the pattern loop's timed wait; the eventfd write ends a camera read that
    // waits on wakeFd_.
    wake_.notify_all();
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof one) < 0) {
        // the counter is full: a wake is pending anyway
    }
}

VideoCapture& VideoCapture::shared()
{
    // Built on first use and destroyed at program exit, where the destructor stops and joins the
    // thread.
    static VideoCapture capture;
    return capture;
}

void VideoCapture::startVideoCapture()
{
    if (!available_)
        return;
    std::thread previous;
    {
        std::lock_guard lock(mutex_);
        // Only the step from 0 to 1 starts anything; a second user's start raises 1 to 2 and
        // returns.
        if (++startCount_ != 1)
            return;
        stopping_ = false;
        previous.swap(thread_); // a thread told to stop that has not been joined yet
    }
    // Joined outside the lock, because the old thread takes mutex_ on each pass of its loop and
    // would otherwise never finish.
    if (previous.joinable())
        previous.join();
    std::lock_guard lock(mutex_);
    // Checked again because a stop may have brought the count back to zero while the old thread
    // was being joined; then no thread starts.
    if (startCount_ > 0 && !thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

void VideoCapture::stopVideoCapture()
{
    if (!available_)
        return;
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        // A stop without a start is ignored; a count of 2 drops to 1 and returns, a count of 1
        // drops to 0 and stops the thread.
        if (startCount_ == 0 || --startCount_ != 0)
            return;
        stopping_ = true;
        finished.swap(thread_);
    }
    wakeThread();
    // A thread cannot join itself, so a stop made from inside the receiver detaches the thread
    // instead.
    if (finished.joinable() && finished.get_id() != std::this_thread::get_id())
        finished.join();
    else if (finished.joinable())
        finished.detach(); // stopped from its own receiver: it ends by itself
}

int VideoCapture::startCount() const
{
    std::lock_guard lock(mutex_);
    return startCount_;
}

bool VideoCapture::running() const
{
    std::lock_guard lock(mutex_);
    return startCount_ > 0 && thread_.joinable();
}

QByteArray VideoCapture::writeMediaType() const { return available_ ? telmir::writeMediaType(format_) : QByteArray(); }

void VideoCapture::setOnFrame(FrameCallback onFrame)
{
    std::lock_guard lock(callbackMutex_);
    onFrame_ = std::move(onFrame);
}

bool VideoCapture::patternOnly()
{
    // An unset variable reads as an empty string, so the camera is used.
    return qEnvironmentVariable("TELMIR_VIDEO_SOURCE").compare(QLatin1String("pattern"), Qt::CaseInsensitive) == 0;
}

void VideoCapture::run()
{
    // Each run opens its own encoder, so timestamps start again at zero for every start.
    VideoEncoder encoder;
    if (!encoder.open(Width, Height, FramesPerSecond))
        return;
    std::uint64_t stale = 0;
    // Drains the counts left by an earlier stop, so they do not end the first camera read at once.
    while (wakeFd_ >= 0 && ::read(wakeFd_, &stale, sizeof stale) > 0) {
        // a wake left from an earlier stop
    }
    const std::unique_ptr<CameraSource> camera = patternOnly() || !CameraSource::anyDevice()
        ? nullptr
        : CameraSource::openFirst(Width, Height);
    using Clock = std::chrono::steady_clock;
    // At 25 frames a second this is 40,000 microseconds.
    const auto period = std::chrono::microseconds(1'000'000 / FramesPerSecond);
    auto due = Clock::now();
    std::uint32_t number = 0;
    for (;;) {
        YuvPicture picture;
        if (camera) {
            // The camera sets the pace; a stop wakes the wait through wakeFd_.
            if (std::lock_guard lock(mutex_); stopping_)
                return;
            if (!camera->read(picture, wakeFd_))
                continue;
        } else {
            {
                std::unique_lock lock(mutex_);
                // wait_until returns the predicate's value: true means a stop, false means the due
                // time passed.
                if (wake_.wait_until(lock, due, [this] { return stopping_; }))
                    return;
            }
            due += period;
            if (due < Clock::now())
                due = Clock::now(); // fell behind: no burst to catch up
            picture = TestPattern::render(number++, Width, Height);
        }
        bool key = false;
        // exchange consumes the request, so one request forces exactly one key frame.
        const QByteArray frame = encoder.encode(picture, keyRequested_.exchange(false), &key);
        if (frame.isEmpty())
            continue;
        ++frames_;
        // The lock is held during the call, which is what lets setOnFrame clear the receiver only
        // after a call in progress has returned.
        std::lock_guard lock(callbackMutex_);
        if (onFrame_)
            onFrame_(frame, key);
    }
}

} // namespace telmir
