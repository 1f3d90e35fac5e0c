#include "screen_source.h"

#include "remote/jpeg_codec.h"
#include "remote/x11_screen.h"

#include <QMetaType>

namespace telmir {

ScreenSource::ScreenSource(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<telmir::ScreenRect>("telmir::ScreenRect");
}

ScreenSource::~ScreenSource() { stopCapture(); }

bool ScreenSource::available()
{
    // Under Wayland an X server (XWayland) shows only its own clients: the screen cannot be
    // shared faithfully, so it is not offered.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return false;
    X11Screen probe;
    return probe.open();
}

ScreenRect ScreenSource::startCapture()
{
    stopCapture();
    auto screen = std::make_unique<X11Screen>();
    if (!screen->open())
        return {};
    const ScreenRect whole {0, 0, screen->width(), screen->height()};
    queue_.clear();
    queue_.setScreen(whole);
    queue_.markDirty(whole, true);
    {
        std::lock_guard guard(lock_);
        screen_ = std::move(screen);
        capturing_ = true;
        ready_ = false; // the first update waits for the viewer's refresh
        stopping_ = false;
        level_ = 1;
    }
    watcher_ = std::make_unique<X11DamageWatcher>();
    // XDamage reports only what was drawn: a report of the whole screen is a real change
    // (a full-screen window), not the noise of a hook, so it is queued too.
    watching_ = watcher_->start([this](int left, int top, int right, int bottom) {
        markDirty({left, top, right, bottom}, true);
    });
    if (!watching_)
        watcher_.reset();
    worker_ = std::thread([this] { run(); });
    return whole;
}

void ScreenSource::stopCapture()
{
    if (watcher_) {
        watcher_->stop();
        watcher_.reset();
    }
    watching_ = false;
    {
        std::lock_guard guard(lock_);
        capturing_ = false;
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    std::lock_guard guard(lock_);
    screen_.reset();
}

void ScreenSource::setReady()
{
    {
        std::lock_guard guard(lock_);
        ready_ = true;
    }
    wake_.notify_all();
}

void ScreenSource::setColorLevel(int level)
{
    {
        std::lock_guard guard(lock_);
        if (colourLevelDepth(level) != 0)
            level_ = level;
    }
    markDirty(queue_.screen(), true);
}

int ScreenSource::colorLevel() const
{
    std::lock_guard guard(lock_);
    return level_;
}

void ScreenSource::pointer(int& x, int& y) const
{
    std::lock_guard guard(lock_);
    if (screen_)
        screen_->pointer(x, y);
    else
        x = y = 0;
}

bool ScreenSource::usesSharedMemory() const
{
    std::lock_guard guard(lock_);
    return screen_ && screen_->usesSharedMemory();
}

void ScreenSource::markDirty(const ScreenRect& rect, bool forced)
{
    queue_.markDirty(rect, forced);
    wake_.notify_all();
}

void ScreenSource::run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now() - MinInterval;
    std::vector<std::uint8_t> pixels;
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return stopping_ || (capturing_ && ready_ && !queue_.isEmpty()); });
        if (stopping_)
            return;
        // At most one capture per interval; a stop still ends the wait.
        if (wake_.wait_until(guard, last + MinInterval, [&] { return stopping_; }))
            return;
        const std::optional<ScreenRect> rect = queue_.takeOldest();
        if (!rect || rect->isEmpty())
            continue;
        last = Clock::now();
        const int level = level_;
        if (!screen_->capture(rect->left, rect->top, rect->width(), rect->height(), pixels))
            continue; // this area is lost; the source stays ready
        ready_ = false;
        guard.unlock();
        reduceColourLevel(pixels.data(), pixels.size() / 4, level);
        const QByteArray jpeg = encodeJpeg(pixels.data(), rect->width(), rect->height());
        if (jpeg.isEmpty())
            setReady();
        else
            emit updateReady(jpeg, *rect);
        guard.lock();
    }
}

} // namespace telmir
