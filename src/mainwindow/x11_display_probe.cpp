#include "x11_display_probe.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace {

bool Named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

} // namespace

bool DesktopDisplayReachable()
{
    if (Named("QT_QPA_PLATFORM") || Named("WAYLAND_DISPLAY"))
        return true;
    if (!Named("DISPLAY"))
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}
