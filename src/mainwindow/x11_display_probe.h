#pragma once

namespace telmir {

// True when the desktop can be shown: a platform was chosen explicitly, a Wayland display is
// named, or the X display in $DISPLAY answers. (Qt ends the program when it cannot open the
// display, so the console front end must be chosen before.)
bool desktopDisplayReachable();

} // namespace telmir
