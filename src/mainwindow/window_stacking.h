#pragma once

class QWidget;

namespace telmir {

// Places a top-level window above all others (true) or releases it (false), showing it,
// without moving or sizing it.
void setTopMost(QWidget* window, bool onTop);

} // namespace telmir
