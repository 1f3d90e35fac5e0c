/*
 * Reports whether a desktop display can be reached. An explicitly chosen platform or a Wayland
 * display counts at once; otherwise $DISPLAY must name an X server that accepts a connection.
 */
#include "x11_display_probe.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace telmir {

namespace {

// A variable counts only when it is set and not empty, so DISPLAY= behaves like an unset DISPLAY.
bool named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

} // namespace

bool desktopDisplayReachable()
{
    if (named("QT_QPA_PLATFORM") || named("WAYLAND_DISPLAY"))
        return true;
    if (!named("DISPLAY"))
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

} // namespace telmir
