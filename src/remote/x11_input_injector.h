#pragma once
#include "remote/remote_session.h"

#include <memory>
#include <mutex>

namespace telmir {

// Synthesized keyboard and mouse input on the X11 screen through the XTest extension:
// virtual-key codes become keysyms and then the keycodes of the server's keyboard map;
// mouse flags become pointer buttons (the wheel as buttons 4 and 5).
class X11InputInjector : public InputInjector {
public:
    X11InputInjector();
    ~X11InputInjector() override;
    // False without an X server or XTest.
    bool open(const char* display = nullptr);

    void injectKey(int virtualKey, bool down) override;
    void injectMouse(int flags, int wheel, int x, int y) override;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::mutex lock_;
};

} // namespace telmir
