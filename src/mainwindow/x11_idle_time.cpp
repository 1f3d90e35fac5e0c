/*
 * Asks the X screen-saver extension how long the desktop has been idle. It keeps one connection in
 * a function-local static, opens it lazily and closes it at program exit.
 */
#include "x11_idle_time.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace telmir {

namespace {

// One connection for the whole run, opened on first use.
struct IdleConnection {
    Display* display = nullptr;
    XScreenSaverInfo* info = nullptr;
    bool tried = false;

    ~IdleConnection()
    {
        if (info)
            XFree(info);
        if (display)
            XCloseDisplay(display);
    }

    bool ready()
    {
        // Only the first call tries to connect; a failed open or a missing extension is never
        // retried, so every later call returns -1 at once.
        if (!tried) {
            tried = true;
            display = XOpenDisplay(nullptr);
            int event = 0, error = 0;
            if (display && XScreenSaverQueryExtension(display, &event, &error))
                info = XScreenSaverAllocInfo();
        }
        return display && info;
    }
};

} // namespace

long long desktopIdleMilliseconds()
{
    static IdleConnection connection;
    if (!connection.ready())
        return -1;
    if (!XScreenSaverQueryInfo(connection.display, DefaultRootWindow(connection.display), connection.info))
        return -1;
    // The extension reports idle time in milliseconds, which the header promises.
    return static_cast<long long>(connection.info->idle);
}

} // namespace telmir
