/*
 * Supplies a shared steady-clock tick and a hand-driven clock whose advance serves every attached
 * timer list under one mutex, so attaching, detaching and advancing never interleave.
 */
#include "timer_clock.h"

#include "timer_list.h"

#include <algorithm>
#include <chrono>

namespace telmir {

namespace {

class SystemClock final : public TimerClock {
public:
    std::uint32_t now() const override
    {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        // The 32-bit cast wraps about every 49.7 days, so only differences between ticks are
        // meaningful.
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
};

} // namespace

TimerClock& TimerClock::system()
{
    static SystemClock clock;
    return clock;
}

void ManualClock::attach(TimerList* list)
{
    std::lock_guard lock(mutex_);
    lists_.push_back(list);
}

void ManualClock::detach(TimerList* list)
{
    std::lock_guard lock(mutex_);
    lists_.erase(std::remove(lists_.begin(), lists_.end(), list), lists_.end());
}

void ManualClock::advance(std::uint32_t milliseconds)
{
    std::lock_guard lock(mutex_); // a list cannot detach (be destroyed) while it is waited for
    now_ += milliseconds;
    for (TimerList* list : lists_)
        list->serveUpTo(now_);
}

} // namespace telmir
