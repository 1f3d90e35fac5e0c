/*
 * Gives the hot-key tests a second X connection to the default display. open connects and checks
 * for XTest, and holdGrab and type then use that connection. holdGrab claims a key combination on
 * the root window so that a grab of it by another client conflicts. type injects press and release
 * events for the combination. Both turn the modifier bits and virtual-key code into X keycodes
 * through X11KeyGrabber::keySymOfVirtualKey.
 */
#include "x11_test_client.h"

#include "mainwindow/x11_key_grabber.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <vector>

namespace telmir {

struct X11TestClient::State {
    Display* display = nullptr;
};

X11TestClient::X11TestClient() : state_(std::make_unique<State>()) { }

X11TestClient::~X11TestClient()
{
    if (state_->display)
        XCloseDisplay(state_->display);
}

bool X11TestClient::open()
{
    state_->display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    // Fails when there is no server or no XTest; a display opened without XTest still stays open
    // until the destructor.
    return state_->display && XTestQueryExtension(state_->display, &event, &error, &major, &minor);
}

bool X11TestClient::holdGrab(std::uint8_t modifiers, int virtualKey)
{
    unsigned int mask = 0;
    if (modifiers & 1)
        mask |= ShiftMask;
    if (modifiers & 2)
        mask |= ControlMask;
    if (modifiers & 4)
        mask |= Mod1Mask;
    const KeyCode code = XKeysymToKeycode(state_->display, X11KeyGrabber::keySymOfVirtualKey(virtualKey));
    XGrabKey(state_->display, code, mask, DefaultRootWindow(state_->display), False, GrabModeAsync, GrabModeAsync);
    // Waits until the server has processed the grab, so it is in force before the caller goes on.
    XSync(state_->display, False);
    // A keycode of 0 means the keysym has no key in this server's keymap.
    return code != 0;
}

void X11TestClient::type(std::uint8_t modifiers, int virtualKey)
{
    std::vector<KeyCode> keys;
    if (modifiers & 1)
        keys.push_back(XKeysymToKeycode(state_->display, XK_Shift_L));
    if (modifiers & 2)
        keys.push_back(XKeysymToKeycode(state_->display, XK_Control_L));
    if (modifiers & 4)
        keys.push_back(XKeysymToKeycode(state_->display, XK_Alt_L));
    keys.push_back(XKeysymToKeycode(state_->display, X11KeyGrabber::keySymOfVirtualKey(virtualKey)));
    if (std::find(keys.begin(), keys.end(), KeyCode(0)) != keys.end())
        return; // a key this server's keymap lacks
    // Modifiers are pressed first and released last, so the key arrives with them held; modifiers
    // 3 presses Shift, Ctrl, key, then releases key, Ctrl, Shift.
    for (KeyCode key : keys)
        XTestFakeKeyEvent(state_->display, key, True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        XTestFakeKeyEvent(state_->display, *key, False, CurrentTime);
    // Makes the server process the faked events before type returns.
    XSync(state_->display, False);
}

} // namespace telmir
