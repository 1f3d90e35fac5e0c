#pragma once
#include <cstdint>
#include <memory>

namespace telmir {

// A second X client for the hot-key tests: it holds grabs of its own and types keys through
// the XTest extension. Plain C++, so the X11 headers stay out of the Qt test files.
class X11TestClient {
public:
    X11TestClient();
    ~X11TestClient();
    bool open(); // false without an X server or XTest
    // Grabs the combination (1 Shift, 2 Ctrl, 4 Alt; a Windows virtual-key code) for itself.
    bool holdGrab(std::uint8_t modifiers, int virtualKey);
    // Presses and releases the combination as a user would.
    void type(std::uint8_t modifiers, int virtualKey);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace telmir
