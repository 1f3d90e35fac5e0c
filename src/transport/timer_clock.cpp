#include "timer_clock.h"

#include "multi_timer.h"

#include <algorithm>
#include <chrono>

namespace {

class TSystemClock final : public TTimerClock {
public:
    std::uint32_t now() const override
    {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
};

} // namespace

TTimerClock& TTimerClock::system()
{
    static TSystemClock clock;
    return clock;
}

void TManualClock::attach(TMultiTimer* list)
{
    std::lock_guard lock(mutex_);
    lists_.push_back(list);
}

void TManualClock::detach(TMultiTimer* list)
{
    std::lock_guard lock(mutex_);
    lists_.erase(std::remove(lists_.begin(), lists_.end(), list), lists_.end());
}

void TManualClock::advance(std::uint32_t milliseconds)
{
    std::lock_guard lock(mutex_); // a list cannot detach (be destroyed) while it is waited for
    now_ += milliseconds;
    for (TMultiTimer* list : lists_)
        list->serveUpTo(now_);
}
