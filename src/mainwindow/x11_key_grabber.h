#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace telmir {

// Global key grabs on the X server, through a connection of its own (so it works whatever
// the toolkit's platform is). Plain C++ on purpose: the X11 headers stay out of Qt code.
class X11KeyGrabber {
public:
    X11KeyGrabber();
    ~X11KeyGrabber(); // releases every grab and closes the connection

    // Connects to $DISPLAY once; false without an X server.
    bool open();
    bool isOpen() const;
    // The connection's socket, to watch for readable events; -1 when not open.
    int fd() const;

    // Grabs the combination (modifier flags: 1 Shift, 2 Ctrl, 4 Alt, 8 Win; a Windows
    // virtual-key code) on every screen's root window under the identifier. False, with
    // nothing grabbed, when there is no connection, the key has no key code here, or
    // another client holds the combination.
    bool grab(int id, std::uint8_t modifiers, int virtualKey);
    void ungrab(int id);
    int grabCount() const;

    // Reads the events waiting on the connection; the identifiers of the grabbed
    // combinations that were pressed, in order.
    std::vector<int> takePresses();

    // The X keysym standing for a Windows virtual-key code; 0 when there is none.
    static unsigned long keySymOfVirtualKey(int virtualKey);

    X11KeyGrabber(const X11KeyGrabber&) = delete;
    X11KeyGrabber& operator=(const X11KeyGrabber&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace telmir
