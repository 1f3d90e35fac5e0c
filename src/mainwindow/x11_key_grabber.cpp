/*
 * Registers global hot keys on the X server and reports their presses. grab() turns the caller's
 * modifier flags and Windows virtual-key code into an X key code and mask. It grabs that on each
 * root window once per lock-key mix and records it under its identifier; ungrab() and the
 * destructor release what the map holds. takePresses() drains the events queued on the connection
 * whose socket fd() returns and matches key presses against the map.
 */
#include "x11_key_grabber.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <map>

namespace telmir {

namespace {

struct Grab {
    KeyCode keyCode = 0;
    unsigned int modifiers = 0;
};

// The lock keys must not stop a hot key: each combination is grabbed with every mix of them.
constexpr unsigned int LockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Only these modifiers are compared in takePresses(); the lock modifiers are left out, so a press
// made while a lock modifier is active still matches its grab.
constexpr unsigned int ModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Written by catchGrabError while grab() has it installed; process-wide, like the Xlib error
// handler itself.
bool grabFailed = false;

int catchGrabError(Display*, XErrorEvent* error)
{
    // Returning normally keeps Xlib's default handler, which ends the program, from seeing the
    // errors a contested grab raises.
    if (error->error_code == BadAccess || error->error_code == BadValue || error->error_code == BadWindow)
        grabFailed = true;
    return 0;
}

// Example: flags 6 become ControlMask | Mod1Mask; bits above the four tested are ignored.
unsigned int xModifiers(std::uint8_t flags)
{
    unsigned int modifiers = 0;
    if (flags & 1)
        modifiers |= ShiftMask;
    if (flags & 2)
        modifiers |= ControlMask;
    if (flags & 4)
        modifiers |= Mod1Mask;
    if (flags & 8)
        modifiers |= Mod4Mask;
    return modifiers;
}

} // namespace

struct X11KeyGrabber::State {
    Display* display = nullptr;
    std::map<int, Grab> grabs;

    // One request per screen and lock variant: two screens make eight XGrabKey calls.
    void forEachRoot(const Grab& grab, bool on) const
    {
        for (int screen = 0; screen < ScreenCount(display); ++screen) {
            const Window root = RootWindow(display, screen);
            for (unsigned int locks : LockVariants) {
                if (on)
                    XGrabKey(display, grab.keyCode, grab.modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
                else
                    XUngrabKey(display, grab.keyCode, grab.modifiers | locks, root);
            }
        }
    }
};

X11KeyGrabber::X11KeyGrabber() : state_(std::make_unique<State>()) { }

X11KeyGrabber::~X11KeyGrabber()
{
    if (!state_->display)
        return;
    for (const auto& [id, grab] : state_->grabs)
        state_->forEachRoot(grab, false);
    // The round trip makes the server handle the ungrabs before the connection closes.
    XSync(state_->display, False);
    XCloseDisplay(state_->display);
}

bool X11KeyGrabber::open()
{
    if (state_->display)
        return true;
    state_->display = XOpenDisplay(nullptr);
    return state_->display != nullptr;
}

bool X11KeyGrabber::isOpen() const { return state_->display != nullptr; }

int X11KeyGrabber::fd() const { return state_->display ? ConnectionNumber(state_->display) : -1; }

int X11KeyGrabber::grabCount() const { return int(state_->grabs.size()); }

bool X11KeyGrabber::grab(int id, std::uint8_t modifiers, int virtualKey)
{
    // Releasing first makes re-grabbing an identifier replace its old combination; if the new grab
    // fails, the identifier ends with none.
    ungrab(id);
    if (!open())
        return false;
    const KeySym symbol = keySymOfVirtualKey(virtualKey);
    if (symbol == 0)
        return false;
    const Grab grab {XKeysymToKeycode(state_->display, symbol), xModifiers(modifiers)};
    if (grab.keyCode == 0)
        return false; // never AnyKey: that would take the whole keyboard

    // Flushes earlier requests so their errors arrive before the catching handler is installed.
    XSync(state_->display, False);
    grabFailed = false;
    XErrorHandler previous = XSetErrorHandler(catchGrabError);
    state_->forEachRoot(grab, true);
    // Grab errors come back asynchronously; this round trip makes them reach catchGrabError while
    // it is still installed.
    XSync(state_->display, False);
    const bool failed = grabFailed;
    if (failed) {
        state_->forEachRoot(grab, false); // drop the variants that did succeed
        XSync(state_->display, False);
    }
    XSetErrorHandler(previous);
    if (failed)
        return false;
    state_->grabs[id] = grab;
    return true;
}

void X11KeyGrabber::ungrab(int id)
{
    const auto found = state_->grabs.find(id);
    if (found == state_->grabs.end())
        return;
    if (state_->display) {
        state_->forEachRoot(found->second, false);
        XFlush(state_->display);
    }
    state_->grabs.erase(found);
}

std::vector<int> X11KeyGrabber::takePresses()
{
    std::vector<int> pressed;
    if (!state_->display)
        return pressed;
    // XPending also reads what is waiting on the socket; events other than key presses are read
    // and dropped.
    while (XPending(state_->display) > 0) {
        XEvent event;
        XNextEvent(state_->display, &event);
        if (event.type != KeyPress)
            continue;
        // Example: a press with Control and Mod2 down carries ControlMask | Mod2Mask, which masks
        // to ControlMask and matches a Ctrl grab.
        const unsigned int modifiers = event.xkey.state & ModifierMask;
        for (const auto& [id, grab] : state_->grabs)
            if (grab.keyCode == event.xkey.keycode && grab.modifiers == modifiers)
                pressed.push_back(id);
    }
    return pressed;
}

unsigned long X11KeyGrabber::keySymOfVirtualKey(int code)
{
    // Consecutive code ranges map onto consecutive keysyms: 48–57 to XK_0–XK_9, 65–90 to the
    // lowercase XK_a–XK_z, 96–105 to the keypad digits and 112–135 to XK_F1 onward, so 123 gives
    // XK_F12.
    if (code >= 48 && code <= 57)
        return XK_0 + (code - 48);
    if (code >= 65 && code <= 90)
        return XK_a + (code - 65);
    if (code >= 96 && code <= 105)
        return XK_KP_0 + (code - 96);
    if (code >= 112 && code <= 135)
        return XK_F1 + (code - 112);
    switch (code) {
    case 3:
        return XK_Cancel;
    case 8:
        return XK_BackSpace;
    case 9:
        return XK_Tab;
    case 12:
        return XK_Clear;
    case 13:
        return XK_Return;
    case 19:
        return XK_Pause;
    case 20:
        return XK_Caps_Lock;
    case 27:
        return XK_Escape;
    case 32:
        return XK_space;
    case 33:
        return XK_Prior;
    case 34:
        return XK_Next;
    case 35:
        return XK_End;
    case 36:
        return XK_Home;
    case 37:
        return XK_Left;
    case 38:
        return XK_Up;
    case 39:
        return XK_Right;
    case 40:
        return XK_Down;
    case 41:
        return XK_Select;
    case 43:
        return XK_Execute;
    case 44:
        return XK_Print;
    case 45:
        return XK_Insert;
    case 46:
        return XK_Delete;
    case 47:
        return XK_Help;
    case 93:
        return XK_Menu;
    case 106:
        return XK_KP_Multiply;
    case 107:
        return XK_KP_Add;
    case 108:
        return XK_KP_Separator;
    case 109:
        return XK_KP_Subtract;
    case 110:
        return XK_KP_Decimal;
    case 111:
        return XK_KP_Divide;
    case 144:
        return XK_Num_Lock;
    case 145:
        return XK_Scroll_Lock;
    // Unlisted codes give 0, which grab() turns into a refusal before anything is sent to the
    // server.
    default:
        return 0;
    }
}

} // namespace telmir
