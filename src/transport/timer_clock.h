#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace telmir {

class TimerList;

// The millisecond tick that timer lists run on. The system clock is the real one; a driven
// clock lets tests move time by hand, so timings of seconds are checked without waiting.
class TimerClock {
public:
    virtual ~TimerClock() = default;
    // milliseconds since an arbitrary start; wraps after about 49 days.
    virtual std::uint32_t now() const = 0;
    // A real clock lets a timer list sleep until its next due time; a driven clock makes it
    // wait until the clock is moved.
    virtual bool real() const { return true; }
    virtual void attach(TimerList*) { }
    virtual void detach(TimerList*) { }

    static TimerClock& system();
};

// time that moves only when advance is called.
class ManualClock final : public TimerClock {
public:
    explicit ManualClock(std::uint32_t start = 1000) : now_(start) { }
    std::uint32_t now() const override { return now_; }
    bool real() const override { return false; }
    void attach(TimerList* list) override;
    void detach(TimerList* list) override;

    // Moves time forward and returns once every attached timer list has fired everything
    // that is due at the new time.
    void advance(std::uint32_t milliseconds);

private:
    std::atomic<std::uint32_t> now_;
    std::mutex mutex_;
    std::vector<TimerList*> lists_;
};

} // namespace telmir
