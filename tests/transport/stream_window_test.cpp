#include "transport/stream_window.h"

#include <gtest/gtest.h>

namespace {

// Completes `count` windows in a row, each taking `elapsedMs`.
void CompleteWindows(TStreamWindow& window, int count, std::uint32_t elapsedMs = 1)
{
    for (int i = 0; i < count; ++i) {
        while (!window.CountNew()) {
        }
        window.Completed(elapsedMs);
    }
}

} // namespace

TEST(StreamWindow, DoublesUntilTheFirstTimeOutThenGrowsByOne)
{
    TStreamWindow window;
    std::vector<int> sizes{window.Window};
    for (int i = 0; i < 5; ++i) {
        CompleteWindows(window, 1);
        sizes.push_back(window.Window);
    }
    EXPECT_EQ(sizes, (std::vector<int>{1, 2, 4, 8, 16, 32}));

    window.TimedOut();
    EXPECT_EQ(window.Phase, 1);
    EXPECT_EQ(window.Window, 16);
    CompleteWindows(window, 3);
    EXPECT_EQ(window.Window, 19);
}

TEST(StreamWindow, AfterTheSecondTimeOutShrinksByTwoAndGrowsOnlyAfterAFasterWindow)
{
    TStreamWindow window;
    CompleteWindows(window, 4); // 16
    window.TimedOut();          // 8, phase 1
    window.TimedOut();          // 4, phase 2
    EXPECT_EQ(window.Phase, 2);
    EXPECT_EQ(window.Window, 4);
    EXPECT_EQ(window.WindowTime, 0);

    CompleteWindows(window, 2, 150);
    EXPECT_EQ(window.Window, 4) << "phase 2 keeps the window while windows are not faster";
    EXPECT_EQ(window.WindowTime, 150);
    CompleteWindows(window, 1, 49); // 49 + 100 < 150
    EXPECT_EQ(window.Phase, 1);
    CompleteWindows(window, 1);
    EXPECT_EQ(window.Window, 5);

    window.TimedOut(); // phase 1 -> 2, halved
    EXPECT_EQ(window.Window, 2);
    window.TimedOut();
    EXPECT_EQ(window.Window, 1);
    window.TimedOut();
    EXPECT_EQ(window.Window, 1) << "never below one";
}

TEST(StreamWindow, GrowthStopsAtTheLargest16BitWindow)
{
    TStreamWindow window;
    CompleteWindows(window, 15);
    ASSERT_EQ(window.Window, 32768);
    CompleteWindows(window, 1);
    EXPECT_EQ(window.Window, 65535) << "doubling 32768 would wrap to 0, a window that asks for nothing";
    for (int i = 1; i < 65535; ++i)
        ASSERT_FALSE(window.CountNew()) << "chunk " << i;
    EXPECT_TRUE(window.CountNew()) << "65535 new chunks complete it";
    window.Completed(1);
    EXPECT_EQ(window.Window, 65535);

    window.Phase = 1; // growing by one stops there too
    CompleteWindows(window, 1);
    EXPECT_EQ(window.Window, 65535);
}
