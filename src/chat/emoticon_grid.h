#pragma once
#include <QPoint>
#include <QRect>
#include <QString>

namespace telmir {

// The paging and placing rules of the emoticon grids (picker 16 x 6, manager 8 x 4).
struct EmoticonGrid {
    int columns;
    int rows;
    int cellSize;

    int perPage() const { return columns * rows; }
    // (entries + perPage) div perPage: a full last page is followed by an empty one.
    int pageCount(int entries) const { return (entries + perPage()) / perPage(); }
    // The entry index of a cell.
    int cellIndex(int column, int row, int page) const { return column + columns * (row + page * rows); }
    // How many entries a page shows.
    int entriesOnPage(int entries, int page) const;
    // The cell under a point of the grid; false outside.
    bool cellAt(QPoint point, int& column, int& row) const;
};

inline constexpr EmoticonGrid pickerGrid {16, 6, 30};
inline constexpr EmoticonGrid managerGrid {8, 4, 70};

// The picker's frame, top-left at the mouse, moved left by its width when it sticks out on
// the right and up by its height when it sticks out at the bottom of the work area.
QRect pickerPlacement(QPoint mouse, QRect workArea, QSize size = QSize(460, 226));

// An emoticon list line: the 34-character picture name, then "name/shortcut".
struct EmoticonEntry {
    QString name;     // the picture name
    QString title;    // empty when none
    QString shortcut; // the text after "/"; the whole rest when it holds no "/"
    static EmoticonEntry parse(const QString& line);
};

} // namespace telmir
