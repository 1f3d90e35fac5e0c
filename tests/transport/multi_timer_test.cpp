/*
 * Tests TMultiTimer on a manual clock: each test adds timers with a callback, turns them on or off
 * with SetTimer, moves the clock and checks the clock ticks at which the callbacks ran. Firings
 * stores those ticks under a mutex, because a callback can run on a thread other than the test's
 * (the slow-callback test advances the clock from its own thread, and the real-clock test relies
 * on a worker). AdvanceBy moves the clock one millisecond at a time, so a timer is checked at
 * every tick and not only at the last one. Together the tests fix the firing rule (strictly more
 * than the interval after the last start), restarting, a throwing callback, one-at-a-time
 * callbacks within a list, and a worker that sleeps until a timer is enabled.
 */
#include "support/test_support.h"
#include "transport/multi_timer.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using testsupport::WaitFor;

namespace {

// Records the clock tick of every firing.
struct Firings {
    std::mutex mutex;
    std::vector<std::uint32_t> ticks;

    // The lambda captures this and the clock by reference, so both the Firings object and the
    // clock must outlive the timer that holds the callback.
    TTimerItem::Callback Recorder(TTimerClock& clock)
    {
        return [this, &clock](TTimerItem&) {
            std::lock_guard lock(mutex);
            ticks.push_back(clock.Now());
        };
    }
    // Returns a copy taken under the lock, so the test can compare it while callbacks may still be
    // appending.
    std::vector<std::uint32_t> Get()
    {
        std::lock_guard lock(mutex);
        return ticks;
    }
};

// Moves the driven clock forward one millisecond at a time.
void AdvanceBy(TManualClock& clock, std::uint32_t milliseconds)
{
    for (std::uint32_t i = 0; i < milliseconds; ++i)
        clock.Advance(1);
}

} // namespace

TEST(MultiTimer, FiresOnlyStrictlyAfterTheIntervalAndThenEveryIntervalAfterTheCallback)
{
    TManualClock clock;
    TMultiTimer timers(clock);
    Firings firings;
    TTimerItem* item = timers.AddTimer(300, firings.Recorder(clock));
    const std::uint32_t start = clock.Now();
    timers.SetTimer(item, true);

    // After 300 ms the time elapsed equals the interval, which is not yet due. At start+301 the
    // timer fires and its interval restarts from that tick, so the second firing comes 301 ticks
    // later, at start+602.
    AdvanceBy(clock, 300);
    EXPECT_TRUE(firings.Get().empty()) << "exactly Interval after the start is not yet due";
    AdvanceBy(clock, 1);
    AdvanceBy(clock, 301);
    EXPECT_EQ(firings.Get(), (std::vector<std::uint32_t>{start + 301, start + 602}));
}

TEST(MultiTimer, ReenablingPostponesAndDisabledTimersNeverFire)
{
    TManualClock clock;
    TMultiTimer timers(clock);
    Firings restarted, disabled;
    TTimerItem* restartedItem = timers.AddTimer(300, restarted.Recorder(clock));
    TTimerItem* disabledItem = timers.AddTimer(10, disabled.Recorder(clock));
    const std::uint32_t start = clock.Now();
    timers.SetTimer(restartedItem, true);
    AdvanceBy(clock, 200);
    // Enabling an already running timer restarts its interval from start+200, so it is due at
    // 200+300+1 = 501 rather than at 301.
    timers.SetTimer(restartedItem, true); // 200 ms into the interval
    timers.SetTimer(disabledItem, true);
    timers.SetTimer(disabledItem, false);
    AdvanceBy(clock, 300);
    EXPECT_TRUE(restarted.Get().empty());
    AdvanceBy(clock, 1);
    EXPECT_EQ(restarted.Get(), std::vector<std::uint32_t>{start + 501});
    EXPECT_TRUE(disabled.Get().empty());

    timers.SetTimer(disabledItem, true);
    // Advance(0) gives the timers a chance to run without time passing; a timer that was just
    // enabled is not due.
    clock.Advance(0);
    EXPECT_TRUE(disabled.Get().empty()) << "enabling does not fire at once";
}

TEST(MultiTimer, ACallbackThatFailsStaysDueAndFiresAgain)
{
    TManualClock clock;
    TMultiTimer timers(clock);
    int calls = 0;
    TTimerItem* item = timers.AddTimer(100, [&](TTimerItem&) {
        if (++calls == 1)
            throw std::runtime_error("first call fails");
    });
    timers.SetTimer(item, true);
    AdvanceBy(clock, 101);
    ASSERT_EQ(calls, 1);
    // The first call threw, so the timer's start was not moved and it is still due one tick later.
    // The second call returns normally and restarts the interval, so the tick after that brings no
    // third call.
    clock.Advance(1);
    EXPECT_EQ(calls, 2) << "LastTick was left alone, so the timer is still due";
    clock.Advance(1);
    EXPECT_EQ(calls, 2) << "after a normal return the interval starts again";
}

TEST(MultiTimer, ASlowCallbackDelaysTheOtherTimersOfItsList)
{
    TManualClock clock;
    TMultiTimer timers(clock);
    std::atomic<bool> release{false};
    std::atomic<bool> slowRunning{false};
    Firings fast;
    TTimerItem* slow = timers.AddTimer(10, [&](TTimerItem& item) {
        slowRunning = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        timers.SetTimer(&item, false);
    });
    TTimerItem* quick = timers.AddTimer(10, fast.Recorder(clock));
    timers.SetTimer(slow, true);
    timers.SetTimer(quick, true);
    // Advance runs on its own thread because the slow callback blocks inside it until release is
    // set; meanwhile the test thread checks that the quick timer in the same list has not fired.
    std::thread mover([&] { clock.Advance(11); });
    ASSERT_TRUE(WaitFor([&] { return slowRunning.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fast.Get().empty()) << "callbacks of one list run one at a time";
    release = true;
    mover.join();
    // join waits for Advance to return, by which time the slow callback has turned itself off and
    // the quick timer has had its single firing.
    EXPECT_EQ(fast.Get().size(), 1u);
}

TEST(MultiTimer, RealClockWorkerWakesForAnEnabledTimerAndSleepsOtherwise)
{
    // No clock is passed, so this instance runs on the real clock.
    TMultiTimer timers;
    std::atomic<int> calls{0};
    TTimerItem* item = timers.AddTimer(20, [&](TTimerItem& fired) {
        ++calls;
        // The callback turns its own timer off, so each SetTimer(item, true) gives exactly one
        // call.
        timers.SetTimer(&fired, false);
    });
    // Nothing is enabled yet, so 50 ms, more than the 20 ms interval, passes without a call.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 0);
    timers.SetTimer(item, true); // the sleeping worker must notice the new due time
    ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
    timers.SetTimer(item, true);
    ASSERT_TRUE(WaitFor([&] { return calls == 2; }));
}
