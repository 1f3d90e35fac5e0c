#pragma once
#include "remote/remote_records.h"

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace telmir {

// The changed areas of a shared screen, oldest first: each is widened to a grid of 16 x 16
// cells over the screen, and a new area swallows the queued ones it contains or shares a
// whole edge with (the result moves to the newest end). Areas that merely overlap stay
// separate. Any thread may use it.
class DirtyRectQueue {
public:
    static constexpr std::size_t Capacity = 257; // the oldest is dropped beyond this

    void setScreen(const ScreenRect& screen);
    ScreenRect screen() const;

    // Queues `rect` on the grid. Empty areas are ignored, and so is exactly the whole screen
    // unless forced (change reports of the whole screen are noise; a restart is not).
    void markDirty(const ScreenRect& rect, bool forced);
    std::optional<ScreenRect> takeOldest();
    void clear();
    std::vector<ScreenRect> entries() const;
    bool isEmpty() const;

    // `rect` widened to the grid of `screen` and cut at its right and bottom edges.
    static ScreenRect alignToGrid(const ScreenRect& rect, const ScreenRect& screen);

private:
    void insertLocked(ScreenRect rect);

    mutable std::mutex lock_;
    ScreenRect screen_;
    std::deque<ScreenRect> queue_;
};

} // namespace telmir
