/*
 * Feeds remote keyboard and mouse records to the X server as synthetic events through XTest. open
 * connects once and records the screen size. Each inject call, under the lock, turns its record
 * into fake events and flushes them at once. Before a successful open, or after a failed one, both
 * inject calls do nothing.
 */
#include "x11_input_injector.h"

#include "remote/input_mapping.h"

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace telmir {

struct X11InputInjector::State {
    Display* display = nullptr;
    int width = 0;
    int height = 0;
    ~State()
    {
        if (display)
            XCloseDisplay(display);
    }
};

X11InputInjector::X11InputInjector() = default;
X11InputInjector::~X11InputInjector() = default;

bool X11InputInjector::open(const char* displayName)
{
    // The state is built apart and published only on success; on any early return its destructor
    // closes the display.
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(displayName);
    if (!state->display)
        return false;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(state->display, &event, &error, &major, &minor))
        return false;
    state->width = DisplayWidth(state->display, DefaultScreen(state->display));
    state->height = DisplayHeight(state->display, DefaultScreen(state->display));
    std::lock_guard guard(lock_);
    state_ = std::move(state);
    return true;
}

void X11InputInjector::injectKey(int virtualKey, bool down)
{
    std::lock_guard guard(lock_);
    if (!state_)
        return;
    const std::uint32_t keysym = keysymForVirtualKey(virtualKey);
    // Zero from either step means the key cannot be typed here, so the event is dropped rather
    // than sent as keycode 0.
    const KeyCode code = keysym ? XKeysymToKeycode(state_->display, keysym) : 0;
    if (code == 0)
        return; // no such key on this keyboard
    XTestFakeKeyEvent(state_->display, code, down ? True : False, CurrentTime);
    XFlush(state_->display);
}

void X11InputInjector::injectMouse(int flags, int wheel, int x, int y)
{
    std::lock_guard guard(lock_);
    if (!state_)
        return;
    // The pointer goes where the record says, kept on the screen.
    XTestFakeMotionEvent(state_->display, -1, std::clamp(x, 0, state_->width - 1), std::clamp(y, 0, state_->height - 1),
                         CurrentTime);
    for (const ButtonAction& action : buttonActionsForMouseFlags(flags, wheel))
        XTestFakeButtonEvent(state_->display, unsigned(action.button), action.press ? True : False, CurrentTime);
    XFlush(state_->display);
}

} // namespace telmir
