#pragma once
#include "transport/worker_thread.h"
#include "transport/timer_clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace telmir {

// One interval timer of a TimerList. The fields may be read and written from any thread.
struct TimerItem {
    using Callback = std::function<void(TimerItem& item)>;

    std::atomic<bool> enabled {false};
    std::uint16_t interval = 0;           // milliseconds
    std::atomic<std::uint16_t> count {0}; // free for the owner
    std::atomic<std::uint32_t> lastTick {0};
    Callback onTimer;
};

// A list of interval timers served by one worker thread of its own. A timer fires when
// strictly more than interval ms have passed since its lastTick (its last start or firing);
// after a normal return lastTick becomes the time the callback ended. Callbacks run one at a
// time on the worker, with the list's lock held. The worker sleeps until the next due time,
// so a list whose timers are all disabled costs nothing. A list on a driven clock has no
// worker: moving the clock runs what is due on the thread that moves it.
class TimerList {
public:
    explicit TimerList(TimerClock& clock = TimerClock::system());
    ~TimerList(); // stops the worker, waiting for a running callback
    TimerList(const TimerList&) = delete;
    TimerList& operator=(const TimerList&) = delete;

    // Adds a disabled timer; the item belongs to the list and lives as long as it.
    TimerItem* addTimer(std::uint16_t interval, TimerItem::Callback callback);
    // Restarts the item's interval from now and enables or disables it. Any thread, no lock.
    void setTimer(TimerItem* item, bool enabled);
    // Stops the worker, waiting for a running callback; no callback runs afterwards. Never
    // call it from a callback of the same list.
    void stop();

    TimerClock& clock() const { return clock_; }
    std::uint32_t now() const { return clock_.now(); }

    // For a driven clock: returns once a pass at time `tick` (or later) has ended.
    void serveUpTo(std::uint32_t tick);

private:
    static constexpr std::uint32_t Awake = 0xFFFFFFFFu; // the worker is in a pass
    static constexpr std::uint32_t Never = 0xFFFFFFFEu; // nothing enabled

    void step();
    // Fires what is due; false when a callback failed.
    bool fireDue(std::uint32_t now);
    // milliseconds until the next enabled timer is due, or Never.
    std::uint32_t untilNextDue(std::uint32_t now) const;
    void markServed(std::uint32_t tick);

    TimerClock& clock_;
    std::mutex mutex_; // the timer lock, held for a whole pass
    std::deque<std::unique_ptr<TimerItem>> items_;
    std::atomic<std::uint32_t> plannedWake_ {Awake}; // tick the sleeping worker wakes at
    std::mutex servedMutex_;
    std::condition_variable served_;
    std::uint32_t servedTick_ = 0;
    bool servedOnce_ = false;
    std::atomic<bool> stopped_ {false};
    std::unique_ptr<WorkerThread> worker_;
    WorkerThread* thread_ = nullptr; // the worker (none on a driven clock), read by the worker itself while stop runs
};

} // namespace telmir
