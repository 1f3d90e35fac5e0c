#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class TMultiTimer;

// The millisecond tick that timer lists run on. The system clock is the real one; a driven
// clock lets tests move time by hand, so timings of seconds are checked without waiting.
class TTimerClock {
public:
    virtual ~TTimerClock() = default;
    // Milliseconds since an arbitrary start; wraps after about 49 days.
    virtual std::uint32_t Now() const = 0;
    // A real clock lets a timer list sleep until its next due time; a driven clock makes it
    // wait until the clock is moved.
    virtual bool Real() const { return true; }
    virtual void Attach(TMultiTimer*) {}
    virtual void Detach(TMultiTimer*) {}

    static TTimerClock& System();
};

// Time that moves only when Advance is called.
class TManualClock final : public TTimerClock {
public:
    explicit TManualClock(std::uint32_t start = 1000) : now_(start) {}
    std::uint32_t Now() const override { return now_; }
    bool Real() const override { return false; }
    void Attach(TMultiTimer* list) override;
    void Detach(TMultiTimer* list) override;

    // Moves time forward and returns once every attached timer list has fired everything
    // that is due at the new time.
    void Advance(std::uint32_t milliseconds);

private:
    std::atomic<std::uint32_t> now_;
    std::mutex mutex_;
    std::vector<TMultiTimer*> lists_;
};
