#pragma once
#include "remote/dirty_rect_queue.h"
#include "remote/remote_session.h"

#include <QByteArray>
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace telmir {

class X11Screen;
class X11DamageWatcher;

// The shared screen on X11: XDamage reports changed areas into the grid-aligned queue; a
// worker takes the oldest when the receiver is ready, at most every MinInterval, copies it
// (XShm or XGetImage), lowers its colours to the level and compresses it as a JPEG of
// quality 65. One update is in flight: the next is captured only after setReady. The worker
// sleeps on a condition variable while there is nothing to do.
class ScreenSource : public QObject, public ScreenShare {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds MinInterval {100};

    explicit ScreenSource(QObject* parent = nullptr);
    ~ScreenSource() override;

    // An X server can be read (DISPLAY names one that answers) and the session is no Wayland one.
    static bool available();

    ScreenRect startCapture() override;
    void stopCapture() override;
    void setReady() override;
    void setColorLevel(int level) override;
    void pointer(int& x, int& y) const override;

    // Changes reported by a means other than XDamage (tests, other sources).
    void markDirty(const ScreenRect& rect, bool forced);
    bool watchingChanges() const { return watching_; }
    bool usesSharedMemory() const;
    int colorLevel() const;

signals:
    // An encoded update, from the worker; connect it to the session's sendUpdate.
    void updateReady(const QByteArray& jpeg, const telmir::ScreenRect& rect);

private:
    void run();

    DirtyRectQueue queue_;
    std::unique_ptr<X11Screen> screen_;
    std::unique_ptr<X11DamageWatcher> watcher_;
    mutable std::mutex lock_; // guards the flags below and the screen connection
    std::condition_variable wake_;
    bool capturing_ = false;
    bool ready_ = false;
    bool stopping_ = false;
    bool watching_ = false;
    int level_ = 1;
    std::thread worker_;
};

} // namespace telmir
