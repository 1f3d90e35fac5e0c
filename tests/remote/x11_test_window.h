#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace telmir {

// A plain X11 window for the screen and input tests: a solid colour at a fixed place (there
// is no window manager under Xvfb), with the keyboard focus, recording the keys and buttons
// it receives. Plain C++, so the X11 headers stay out of the test files.
class X11TestWindow {
public:
    struct Input {
        bool key = false; // a key (else a button)
        bool press = false;
        std::uint32_t detail = 0; // keysym, or button number
        int x = 0;                // button: position in the window
        int y = 0;
    };

    X11TestWindow();
    ~X11TestWindow();
    // On `display` (the DISPLAY variable's when null).
    bool open(int x, int y, int width, int height, std::uint32_t rgb, const char* display = nullptr);
    void fill(std::uint32_t rgb);
    // Smooth colours: red across, green down, blue along the diagonal.
    void paintGradient();
    // Reads what arrived since the last call.
    std::vector<Input> takeInput();
    // The screen's pixel at (x, y) as 0xRRGGBB.
    std::uint32_t pixel(int x, int y);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace telmir
