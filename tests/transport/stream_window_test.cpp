/*
 * Checks how StreamWindow sizes its window. Before the first time-out, the window doubles with
 * each completed window. Each time-out halves it and raises the phase. Phase 1 grows the window by
 * one per window. Phase 2 holds the window until a window completes faster than the recorded
 * windowTime. The size never drops below 1 and never goes above 65535.
 */
#include "transport/stream_window.h"

#include <gtest/gtest.h>

namespace telmir {

namespace {

// Completes `count` windows in a row, each taking `elapsedMs`.
void completeWindows(StreamWindow& window, int count, std::uint32_t elapsedMs = 1)
{
    for (int i = 0; i < count; ++i) {
        // countNew returns true on the chunk that fills the current window, as the last test shows
        // with 65535 chunks, so this loop spins until the window is full.
        while (!window.countNew()) { }
        window.completed(elapsedMs);
    }
}

} // namespace

TEST(StreamWindow, DoublesUntilTheFirstTimeOutThenGrowsByOne)
{
    StreamWindow window;
    std::vector<int> sizes {window.window};
    for (int i = 0; i < 5; ++i) {
        completeWindows(window, 1);
        sizes.push_back(window.window);
    }
    EXPECT_EQ(sizes, (std::vector<int> {1, 2, 4, 8, 16, 32}));

    window.timedOut();
    EXPECT_EQ(window.phase, 1);
    // The first time-out halves 32 to 16 and enters phase 1, where each completed window adds one:
    // 16 + 3 = 19.
    EXPECT_EQ(window.window, 16);
    completeWindows(window, 3);
    EXPECT_EQ(window.window, 19);
}

TEST(StreamWindow, AfterTheSecondTimeOutShrinksByTwoAndGrowsOnlyAfterAFasterWindow)
{
    StreamWindow window;
    completeWindows(window, 4); // 16
    window.timedOut();          // 8, phase 1
    window.timedOut();          // 4, phase 2
    EXPECT_EQ(window.phase, 2);
    EXPECT_EQ(window.window, 4);
    EXPECT_EQ(window.windowTime, 0);

    completeWindows(window, 2, 150);
    EXPECT_EQ(window.window, 4) << "phase 2 keeps the window while windows are not faster";
    EXPECT_EQ(window.windowTime, 150);
    completeWindows(window, 1, 49); // 49 + 100 < 150
    EXPECT_EQ(window.phase, 1);
    completeWindows(window, 1);
    EXPECT_EQ(window.window, 5);

    // Integer halving takes 5 to 2 and then to 1; a further time-out leaves the window at 1.
    window.timedOut(); // phase 1 -> 2, halved
    EXPECT_EQ(window.window, 2);
    window.timedOut();
    EXPECT_EQ(window.window, 1);
    window.timedOut();
    EXPECT_EQ(window.window, 1) << "never below one";
}

TEST(StreamWindow, GrowthStopsAtTheLargest16BitWindow)
{
    StreamWindow window;
    // Fifteen doublings from 1 give 2^15 = 32768; one more doubling would need 65536, which does
    // not fit in 16 bits.
    completeWindows(window, 15);
    ASSERT_EQ(window.window, 32768);
    completeWindows(window, 1);
    EXPECT_EQ(window.window, 65535) << "doubling 32768 would wrap to 0, a window that asks for nothing";
    for (int i = 1; i < 65535; ++i)
        ASSERT_FALSE(window.countNew()) << "chunk " << i;
    EXPECT_TRUE(window.countNew()) << "65535 new chunks complete it";
    window.completed(1);
    EXPECT_EQ(window.window, 65535);

    window.phase = 1; // growing by one stops there too
    completeWindows(window, 1);
    EXPECT_EQ(window.window, 65535);
}

} // namespace telmir
