#include "timer_list.h"

#include <cstdlib>

namespace telmir {

namespace {

// milliseconds from `earlier` to `later` on the wrapping 32-bit tick.
std::int32_t tickDifference(std::uint32_t later, std::uint32_t earlier)
{
    return static_cast<std::int32_t>(later - earlier);
}

// A callback that failed stays due; it is retried after this pause, not in a tight loop.
constexpr std::uint32_t RetryAfterErrorMs = 10;

} // namespace

TimerList::TimerList(TimerClock& clock) : clock_(clock)
{
    clock_.attach(this);
    // Handing every step of a driven clock to a worker and back made tests and fuzzing wait
    // on the scheduler; without a worker nothing runs between two moves of the clock anyway.
    if (!clock_.real()) {
        markServed(clock_.now());
        return;
    }
    worker_ = std::make_unique<WorkerThread>();
    thread_ = worker_.get();
    worker_->setOnExecute([this] { step(); });
}

TimerList::~TimerList() { stop(); }

void TimerList::stop()
{
    clock_.detach(this); // waits for a driven clock that is moving
    if (stopped_.exchange(true))
        return;
    if (thread_) {
        thread_->stop();
        worker_.reset(); // joins
    }
    markServed(clock_.now());
}

TimerItem* TimerList::addTimer(std::uint16_t interval, TimerItem::Callback callback)
{
    auto item = std::make_unique<TimerItem>();
    item->interval = interval;
    item->onTimer = std::move(callback);
    item->lastTick = clock_.now();
    TimerItem* result = item.get();
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    return result;
}

void TimerList::setTimer(TimerItem* item, bool enabled)
{
    const std::uint32_t now = clock_.now();
    // lastTick first: a pass that sees the new enabled also sees the new lastTick.
    item->lastTick = now;
    item->enabled = enabled;
    if (!enabled || stopped_ || !thread_ || thread_->isWorkerThread())
        return; // the worker computes its next wake after its callbacks
    // wake the worker only when it would otherwise sleep past the new due time: restarting a
    // running timer (done for every stream packet) costs no wake.
    const std::uint32_t due = now + item->interval + 1;
    const std::uint32_t planned = plannedWake_;
    if (planned == Awake || planned == Never || tickDifference(due, planned) < 0)
        thread_->wake();
}

bool TimerList::fireDue(std::uint32_t now)
{
    bool allReturned = true;
    for (auto& pointer : items_) {
        TimerItem& item = *pointer;
        if (!item.enabled || std::abs(tickDifference(now, item.lastTick)) <= item.interval)
            continue;
        try {
            if (item.onTimer)
                item.onTimer(item);
            item.lastTick = clock_.now();
        } catch (...) {
            allReturned = false;
        }
        now = clock_.now();
    }
    return allReturned;
}

std::uint32_t TimerList::untilNextDue(std::uint32_t now) const
{
    std::uint32_t untilNext = Never;
    for (const auto& pointer : items_) {
        const TimerItem& item = *pointer;
        if (!item.enabled)
            continue;
        const std::int32_t left = item.interval + 1 - tickDifference(now, item.lastTick);
        const std::uint32_t wait = left > 0 ? static_cast<std::uint32_t>(left) : 0;
        if (untilNext == Never || wait < untilNext)
            untilNext = wait;
    }
    return untilNext;
}

void TimerList::markServed(std::uint32_t tick)
{
    {
        std::lock_guard lock(servedMutex_);
        servedTick_ = tick;
        servedOnce_ = true;
    }
    served_.notify_all();
}

void TimerList::step()
{
    const std::uint64_t generation = thread_->wakeGeneration();
    plannedWake_ = Awake;
    const std::uint32_t now = clock_.now();
    std::uint32_t untilNext;
    bool failed;
    {
        std::lock_guard lock(mutex_);
        failed = !fireDue(now);
        untilNext = untilNextDue(clock_.now());
    }
    markServed(now);

    if (failed && (untilNext == Never || untilNext < RetryAfterErrorMs))
        untilNext = RetryAfterErrorMs;
    if (!clock_.real() || untilNext == Never) {
        plannedWake_ = Never; // a driven clock wakes the list when it moves
        thread_->nap(generation, std::nullopt);
    } else if (untilNext > 0) {
        plannedWake_ = clock_.now() + untilNext;
        thread_->nap(generation, std::chrono::milliseconds(untilNext));
    }
}

void TimerList::serveUpTo(std::uint32_t tick)
{
    if (stopped_)
        return;
    if (!thread_) {
        // The driven clock's mutex is held: the list cannot be stopped meanwhile.
        {
            std::lock_guard lock(mutex_);
            fireDue(clock_.now());
        }
        markServed(tick);
        return;
    }
    thread_->wake();
    std::unique_lock lock(servedMutex_);
    served_.wait(lock, [&] { return stopped_ || (servedOnce_ && tickDifference(servedTick_, tick) >= 0); });
}

} // namespace telmir
