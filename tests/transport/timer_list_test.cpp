/*
 * Drives TimerList through a ManualClock one tick at a time to pin down when timers fire. A timer
 * fires strictly after its interval, then again one interval after each callback returns.
 * Re-enabling restarts the interval, and a throwing callback leaves the timer due. Callbacks of
 * one list run one at a time. Firings records the clock tick of each call under a mutex because
 * callbacks may run on a thread other than the test's. The last test uses the real clock to check
 * that a sleeping worker notices a newly enabled timer.
 */
#include "support/test_support.h"
#include "transport/timer_list.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace telmir {

using testsupport::waitFor;

namespace {

// records the clock tick of every firing.
struct Firings {
    std::mutex mutex;
    std::vector<std::uint32_t> ticks;

    // The returned callback reads the clock by reference, so the clock must outlive every list
    // that holds the callback.
    TimerItem::Callback recorder(TimerClock& clock)
    {
        return [this, &clock](TimerItem&) {
            std::lock_guard lock(mutex);
            ticks.push_back(clock.now());
        };
    }
    std::vector<std::uint32_t> get()
    {
        std::lock_guard lock(mutex);
        return ticks;
    }
};

// Moves the driven clock forward one millisecond at a time.
void advanceBy(ManualClock& clock, std::uint32_t milliseconds)
{
    // Stepping one millisecond at a time gives the list a check at every tick, so each firing is
    // recorded at the first tick on which it is due.
    for (std::uint32_t i = 0; i < milliseconds; ++i)
        clock.advance(1);
}

} // namespace

TEST(MultiTimer, FiresOnlyStrictlyAfterTheIntervalAndThenEveryIntervalAfterTheCallback)
{
    ManualClock clock;
    TimerList timers(clock);
    Firings firings;
    TimerItem* item = timers.addTimer(300, firings.recorder(clock));
    const std::uint32_t start = clock.now();
    timers.setTimer(item, true);

    advanceBy(clock, 300);
    EXPECT_TRUE(firings.get().empty()) << "exactly Interval after the start is not yet due";
    advanceBy(clock, 1);
    advanceBy(clock, 301);
    // A timer is due only once more than 300 ms have passed, so the first firing is at start +
    // 301. The next interval counts from that firing, giving 301 + 301 = 602.
    EXPECT_EQ(firings.get(), (std::vector<std::uint32_t> {start + 301, start + 602}));
}

TEST(MultiTimer, ReenablingPostponesAndDisabledTimersNeverFire)
{
    ManualClock clock;
    TimerList timers(clock);
    Firings restarted, disabled;
    TimerItem* restartedItem = timers.addTimer(300, restarted.recorder(clock));
    TimerItem* disabledItem = timers.addTimer(10, disabled.recorder(clock));
    const std::uint32_t start = clock.now();
    timers.setTimer(restartedItem, true);
    advanceBy(clock, 200);
    // Re-enabling restarts the interval at 200 ms, so the first firing moves to 200 + 301 = 501.
    timers.setTimer(restartedItem, true); // 200 ms into the interval
    timers.setTimer(disabledItem, true);
    timers.setTimer(disabledItem, false);
    advanceBy(clock, 300);
    EXPECT_TRUE(restarted.get().empty());
    advanceBy(clock, 1);
    EXPECT_EQ(restarted.get(), std::vector<std::uint32_t> {start + 501});
    EXPECT_TRUE(disabled.get().empty());

    timers.setTimer(disabledItem, true);
    // advance(0) makes the list check its timers without letting any time pass.
    clock.advance(0);
    EXPECT_TRUE(disabled.get().empty()) << "enabling does not fire at once";
}

TEST(MultiTimer, ACallbackThatFailsStaysDueAndFiresAgain)
{
    ManualClock clock;
    TimerList timers(clock);
    int calls = 0;
    TimerItem* item = timers.addTimer(100, [&](TimerItem&) {
        if (++calls == 1)
            throw std::runtime_error("first call fails");
    });
    timers.setTimer(item, true);
    // At tick 101 the callback is due for the first time, and this first call throws.
    advanceBy(clock, 101);
    ASSERT_EQ(calls, 1);
    clock.advance(1);
    EXPECT_EQ(calls, 2) << "LastTick was left alone, so the timer is still due";
    clock.advance(1);
    EXPECT_EQ(calls, 2) << "after a normal return the interval starts again";
}

TEST(MultiTimer, ASlowCallbackDelaysTheOtherTimersOfItsList)
{
    ManualClock clock;
    TimerList timers(clock);
    std::atomic<bool> release {false};
    std::atomic<bool> slowRunning {false};
    Firings fast;
    TimerItem* slow = timers.addTimer(10, [&](TimerItem& item) {
        slowRunning = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The slow callback disables its own timer, so it runs only once.
        timers.setTimer(&item, false);
    });
    TimerItem* quick = timers.addTimer(10, fast.recorder(clock));
    timers.setTimer(slow, true);
    timers.setTimer(quick, true);
    // Advancing from another thread makes both timers due at the same time. The slow callback
    // blocks that thread until release, which holds back the quick timer.
    std::thread mover([&] { clock.advance(11); });
    ASSERT_TRUE(waitFor([&] { return slowRunning.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fast.get().empty()) << "callbacks of one list run one at a time";
    release = true;
    mover.join();
    EXPECT_EQ(fast.get().size(), 1u);
}

TEST(MultiTimer, RealClockWorkerWakesForAnEnabledTimerAndSleepsOtherwise)
{
    TimerList timers;
    std::atomic<int> calls {0};
    TimerItem* item = timers.addTimer(20, [&](TimerItem& fired) {
        ++calls;
        // The callback disables its own timer, so each enabling yields exactly one call.
        timers.setTimer(&fired, false);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 0);
    timers.setTimer(item, true); // the sleeping worker must notice the new due time
    ASSERT_TRUE(waitFor([&] { return calls == 1; }));
    timers.setTimer(item, true);
    ASSERT_TRUE(waitFor([&] { return calls == 2; }));
}

} // namespace telmir
