#include "multi_timer.h"

#include <cstdlib>

namespace {

// Milliseconds from `earlier` to `later` on the wrapping 32-bit tick.
std::int32_t TickDifference(std::uint32_t later, std::uint32_t earlier)
{
    return static_cast<std::int32_t>(later - earlier);
}

// A callback that failed stays due; it is retried after this pause, not in a tight loop.
constexpr std::uint32_t RetryAfterErrorMs = 10;

} // namespace

TMultiTimer::TMultiTimer(TTimerClock& clock) : clock_(clock)
{
    clock_.Attach(this);
    worker_ = std::make_unique<TCustomThread>();
    thread_ = worker_.get();
    worker_->SetOnExecute([this] { Step(); });
}

TMultiTimer::~TMultiTimer() { Stop(); }

void TMultiTimer::Stop()
{
    clock_.Detach(this); // waits for a driven clock that is moving
    if (stopped_.exchange(true))
        return;
    thread_->Stop();
    worker_.reset(); // joins
    MarkServed(clock_.Now());
}

TTimerItem* TMultiTimer::AddTimer(std::uint16_t interval, TTimerItem::Callback callback)
{
    auto item = std::make_unique<TTimerItem>();
    item->Interval = interval;
    item->OnTimer = std::move(callback);
    item->LastTick = clock_.Now();
    TTimerItem* result = item.get();
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    return result;
}

void TMultiTimer::SetTimer(TTimerItem* item, bool enabled)
{
    const std::uint32_t now = clock_.Now();
    // LastTick first: a pass that sees the new Enabled also sees the new LastTick.
    item->LastTick = now;
    item->Enabled = enabled;
    if (!enabled || stopped_ || thread_->IsWorkerThread())
        return; // the worker computes its next wake after its callbacks
    // Wake the worker only when it would otherwise sleep past the new due time: restarting a
    // running timer (done for every stream packet) costs no wake.
    const std::uint32_t due = now + item->Interval + 1;
    const std::uint32_t planned = plannedWake_;
    if (planned == Awake || planned == Never || TickDifference(due, planned) < 0)
        thread_->Wake();
}

bool TMultiTimer::FireDue(std::uint32_t now)
{
    bool allReturned = true;
    for (auto& pointer : items_) {
        TTimerItem& item = *pointer;
        if (!item.Enabled || std::abs(TickDifference(now, item.LastTick)) <= item.Interval)
            continue;
        try {
            if (item.OnTimer)
                item.OnTimer(item);
            item.LastTick = clock_.Now();
        } catch (...) {
            allReturned = false;
        }
        now = clock_.Now();
    }
    return allReturned;
}

std::uint32_t TMultiTimer::UntilNextDue(std::uint32_t now) const
{
    std::uint32_t untilNext = Never;
    for (const auto& pointer : items_) {
        const TTimerItem& item = *pointer;
        if (!item.Enabled)
            continue;
        const std::int32_t left = item.Interval + 1 - TickDifference(now, item.LastTick);
        const std::uint32_t wait = left > 0 ? static_cast<std::uint32_t>(left) : 0;
        if (untilNext == Never || wait < untilNext)
            untilNext = wait;
    }
    return untilNext;
}

void TMultiTimer::MarkServed(std::uint32_t tick)
{
    {
        std::lock_guard lock(servedMutex_);
        servedTick_ = tick;
        servedOnce_ = true;
    }
    served_.notify_all();
}

void TMultiTimer::Step()
{
    const std::uint64_t generation = thread_->WakeGeneration();
    plannedWake_ = Awake;
    const std::uint32_t now = clock_.Now();
    std::uint32_t untilNext;
    bool failed;
    {
        std::lock_guard lock(mutex_);
        failed = !FireDue(now);
        untilNext = UntilNextDue(clock_.Now());
    }
    MarkServed(now);

    if (failed && (untilNext == Never || untilNext < RetryAfterErrorMs))
        untilNext = RetryAfterErrorMs;
    if (!clock_.Real() || untilNext == Never) {
        plannedWake_ = Never; // a driven clock wakes the list when it moves
        thread_->Nap(generation, std::nullopt);
    } else if (untilNext > 0) {
        plannedWake_ = clock_.Now() + untilNext;
        thread_->Nap(generation, std::chrono::milliseconds(untilNext));
    }
}

void TMultiTimer::ServeUpTo(std::uint32_t tick)
{
    if (stopped_)
        return;
    thread_->Wake();
    std::unique_lock lock(servedMutex_);
    served_.wait(lock, [&] { return stopped_ || (servedOnce_ && TickDifference(servedTick_, tick) >= 0); });
}
