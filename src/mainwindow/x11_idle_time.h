#pragma once

namespace telmir {

// How long the keyboard and mouse have been idle on the X display, in milliseconds; -1 when
// it cannot be told (no X server, no screen-saver extension).
long long desktopIdleMilliseconds();

} // namespace telmir
