/*
 * Holds changed screen areas under one mutex: markDirty filters an area and aligns it to the
 * current screen's grid, insertLocked folds it into the queued areas, and takeOldest hands them
 * out from the front. The grid comes from the rectangle last given to setScreen. When that screen
 * is under 16 pixels wide or high, its cells are 0 and areas are queued unaligned.
 */
#include "dirty_rect_queue.h"

#include <algorithm>

namespace telmir {

namespace {

// True when both have the same left and right and one sits directly above the other, or the same
// top and bottom and one sits directly beside the other; their union then adds no area that
// neither covered.
bool sharesWholeEdge(const ScreenRect& a, const ScreenRect& b)
{
    if (a.left == b.left && a.right == b.right && (a.bottom == b.top || a.top == b.bottom))
        return true;
    return a.top == b.top && a.bottom == b.bottom && (a.right == b.left || a.left == b.right);
}

} // namespace

void DirtyRectQueue::setScreen(const ScreenRect& screen)
{
    std::lock_guard guard(lock_);
    screen_ = screen;
}

ScreenRect DirtyRectQueue::screen() const
{
    std::lock_guard guard(lock_);
    return screen_;
}

ScreenRect DirtyRectQueue::alignToGrid(const ScreenRect& rect, const ScreenRect& screen)
{
    // Cells are the screen's sixteenths, kept to 16 bits as the wire's peers do.
    const std::int32_t cellWidth = std::uint16_t(screen.width() / 16);
    const std::int32_t cellHeight = std::uint16_t(screen.height() / 16);
    if (cellWidth <= 0 || cellHeight <= 0)
        return rect;
    ScreenRect aligned;
    // Example: a 1920 x 1080 screen has 120 x 67 cells; left 130 becomes 120, right 250 rounds up
    // to 360, and a bottom of 1075 rounds to 1139 and is cut to 1080.
    aligned.left = (rect.left / cellWidth) * cellWidth;
    aligned.top = (rect.top / cellHeight) * cellHeight;
    // Rounding up is done in 64 bits so that coordinates near the 32-bit limit cannot overflow.
    aligned.right = std::min<std::int64_t>((std::int64_t(rect.right) + cellWidth - 1) / cellWidth * cellWidth,
                                           screen.width());
    aligned.bottom = std::min<std::int64_t>((std::int64_t(rect.bottom) + cellHeight - 1) / cellHeight * cellHeight,
                                            screen.height());
    return aligned;
}

void DirtyRectQueue::markDirty(const ScreenRect& rect, bool forced)
{
    std::lock_guard guard(lock_);
    if (rect.isEmpty())
        return;
    if (!forced && rect == screen_)
        return;
    const ScreenRect aligned = alignToGrid(rect, screen_);
    // An area lying wholly right of or below the screen collapses to empty once cut, and is
    // dropped.
    if (!aligned.isEmpty())
        insertLocked(aligned);
}

void DirtyRectQueue::insertLocked(ScreenRect rect)
{
    for (;;) {
        if (std::any_of(queue_.rbegin(), queue_.rend(), [&](const ScreenRect& e) { return e.contains(rect); }))
            return;
        // Searched from the newest end; each merge grows rect, so the loop repeats until nothing
        // is contained or edge-adjacent. Example: queued 0,0-120,120 and new 120,0-240,120 merge
        // to 0,0-240,120.
        const auto merge = std::find_if(queue_.rbegin(), queue_.rend(), [&](const ScreenRect& e) {
            return rect.contains(e) || sharesWholeEdge(e, rect);
        });
        if (merge == queue_.rend())
            break;
        rect = rect.united(*merge);
        // std::next(merge).base() is the forward iterator of the same element that merge points
        // at.
        queue_.erase(std::next(merge).base());
    }
    if (queue_.size() >= Capacity)
        queue_.pop_front();
    queue_.push_back(rect);
}

std::optional<ScreenRect> DirtyRectQueue::takeOldest()
{
    std::lock_guard guard(lock_);
    if (queue_.empty())
        return std::nullopt;
    const ScreenRect oldest = queue_.front();
    queue_.pop_front();
    return oldest;
}

void DirtyRectQueue::clear()
{
    std::lock_guard guard(lock_);
    queue_.clear();
}

std::vector<ScreenRect> DirtyRectQueue::entries() const
{
    std::lock_guard guard(lock_);
    return {queue_.begin(), queue_.end()};
}

bool DirtyRectQueue::isEmpty() const
{
    std::lock_guard guard(lock_);
    return queue_.empty();
}

} // namespace telmir
