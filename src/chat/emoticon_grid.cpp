/*
 * Implements the grid arithmetic of EmoticonGrid, the on-screen placement of the picker, and the
 * parsing of one emoticon list line.
 */
#include "emoticon_grid.h"

#include <algorithm>

namespace telmir {

int EmoticonGrid::entriesOnPage(int entries, int page) const
{
    // Counts the entries left after the earlier pages, capped at one page: with 100 entries on the
    // 96-cell picker grid, page 0 shows 96, page 1 shows 4 and page 2 shows 0.
    return std::clamp(entries - page * perPage(), 0, perPage());
}

bool EmoticonGrid::cellAt(QPoint point, int& column, int& row) const
{
    // Points at or beyond the grid's pixel extent are rejected, for example any x of 16 x 30 = 480
    // or more on the picker.
    if (point.x() < 0 || point.y() < 0 || point.x() >= columns * cellSize || point.y() >= rows * cellSize)
        return false;
    column = point.x() / cellSize;
    row = point.y() / cellSize;
    return true;
}

QRect pickerPlacement(QPoint mouse, QRect workArea, QSize size)
{
    QRect frame(mouse, size);
    // A frame lying wholly inside the work area stays at the mouse; otherwise each axis flips only
    // where it sticks out.
    if (workArea.contains(frame))
        return frame;
    if (frame.right() > workArea.right())
        frame.translate(-size.width(), 0);
    if (frame.bottom() > workArea.bottom())
        frame.translate(0, -size.height());
    return frame;
}

EmoticonEntry EmoticonEntry::parse(const QString& line)
{
    EmoticonEntry entry;
    // A line shorter than 34 characters becomes the whole name, and both title and shortcut then
    // end up empty.
    entry.name = line.left(34);
    const QString rest = line.mid(34);
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) {
        entry.shortcut = rest.trimmed();
    } else {
        entry.title = rest.left(slash).trimmed();
        entry.shortcut = rest.mid(slash + 1).trimmed();
    }
    return entry;
}

} // namespace telmir
