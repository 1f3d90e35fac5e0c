#include "window_stacking.h"

#include <QWidget>
#include <QWindow>

namespace telmir {

void setTopMost(QWidget* window, bool onTop)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags != window->windowFlags()) {
        // setWindowFlags() would hide and re-create the window; change the live window instead.
        window->overrideWindowFlags(flags);
        if (QWindow* handle = window->windowHandle())
            handle->setFlags(flags);
    }
    window->show();
    if (onTop)
        window->raise();
}

} // namespace telmir
