/*
 * Checks that DirtyRectQueue widens each reported change to whole grid cells clipped at the screen
 * edge, merges queued areas that share a full edge or contain one another, and moves a merged area
 * to the newest end. It also checks that a report of exactly the whole screen is queued only when
 * forced. Each case starts from a fresh queue set to a 1920 × 1080 screen.
 */
#include "remote/dirty_rect_queue.h"

#include <gtest/gtest.h>

namespace telmir {

// Lets GoogleTest print a ScreenRect in failure messages; it sits in the type's namespace so that
// argument-dependent lookup finds it.
void PrintTo(const ScreenRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

const ScreenRect fullHd {0, 0, 1920, 1080};

} // namespace

TEST(DirtyRectQueue, ChangesAreWidenedToTheGridAndCutAtTheScreenEdge)
{
    struct Case {
        ScreenRect change;
        ScreenRect queued;
    };
    // In the fourth case, 1900 falls in the column 1800..1920 and 1075 in the row that starts at
    // 16 × 67 = 1072, whose end of 1139 is cut to 1080.
    const Case cases[] = {
        {{5, 5, 6, 6}, {0, 0, 120, 67}},                      // cells of 120 x 67
        {{120, 67, 121, 68}, {120, 67, 240, 134}},            // on a cell corner
        {{119, 66, 121, 68}, {0, 0, 240, 134}},               // across four cells
        {{1900, 1075, 1910, 1079}, {1800, 1072, 1920, 1080}}, // bottom row ends at 1080, not 1139
        {{0, 1070, 1920, 1080}, {0, 1005, 1920, 1080}},
    };
    for (const Case& c : cases) {
        DirtyRectQueue queue;
        queue.setScreen(fullHd);
        queue.markDirty(c.change, false);
        EXPECT_EQ(queue.entries(), std::vector<ScreenRect> {c.queued});
    }
}

TEST(DirtyRectQueue, NeighboursMergeWhileOverlapsAndDiagonalsStaySeparate)
{
    struct Case {
        const char* name;
        std::vector<ScreenRect> changes;
        std::vector<ScreenRect> queue;
    };
    // In the swallow case, 700 widens to 720 across and 737 down, which covers both earlier cells.
    // In the chained case, the middle change first joins the left cell, and the result then shares
    // an edge with the right cell.
    const Case cases[] = {
        {"horizontal neighbours", {{5, 5, 6, 6}, {125, 5, 126, 6}}, {{0, 0, 240, 67}}},
        {"vertical neighbours", {{5, 5, 6, 6}, {5, 70, 6, 71}}, {{0, 0, 120, 134}}},
        {"diagonal", {{5, 5, 6, 6}, {125, 70, 126, 71}}, {{0, 0, 120, 67}, {120, 67, 240, 134}}},
        {"inside a queued area", {{0, 0, 500, 500}, {5, 5, 6, 6}}, {{0, 0, 600, 536}}},
        {"swallows queued areas", {{5, 5, 6, 6}, {600, 600, 601, 601}, {0, 0, 700, 700}}, {{0, 0, 720, 737}}},
        {"overlap without a shared edge", {{0, 0, 240, 67}, {120, 0, 360, 134}}, {{0, 0, 240, 67}, {120, 0, 360, 134}}},
        {"a merged area moves to the newest end",
         {{5, 5, 6, 6}, {1000, 500, 1001, 501}, {125, 5, 126, 6}},
         {{960, 469, 1080, 536}, {0, 0, 240, 67}}},
        {"chained merge", {{5, 5, 6, 6}, {245, 5, 246, 6}, {125, 5, 126, 6}}, {{0, 0, 360, 67}}},
        {"empty change", {{10, 10, 10, 20}}, {}},
    };
    for (const Case& c : cases) {
        DirtyRectQueue queue;
        queue.setScreen(fullHd);
        for (const ScreenRect& change : c.changes)
            queue.markDirty(change, false);
        EXPECT_EQ(queue.entries(), c.queue) << c.name;
    }
}

TEST(DirtyRectQueue, WholeScreenIsQueuedOnlyWhenForced)
{
    DirtyRectQueue queue;
    queue.setScreen(fullHd);
    queue.markDirty(fullHd, false);
    EXPECT_TRUE(queue.isEmpty()) << "a change report of exactly the whole screen is noise";
    queue.markDirty(fullHd, true);
    EXPECT_EQ(queue.entries(), std::vector<ScreenRect> {fullHd});
    EXPECT_EQ(queue.takeOldest(), fullHd);
    EXPECT_EQ(queue.takeOldest(), std::nullopt);
}

} // namespace telmir
