#pragma once
#include <cstdint>

namespace telmir {

// The receiver's flow control: how many chunks each request asks for. The window grows
// 1, 2, 4, 8 ... (phase 0) until the first time-out halves it; then it grows by one per
// completed window (phase 1); a second time-out halves it once more, and from then on
// (phase 2) each time-out shrinks it by two and it grows again by one per window only after
// a window that completed more than 100 ms faster than the one before. window is 16 bits and
// stops growing at 65535: wrapped to 0 it would ask for nothing, stall the transfer until the
// request timer and start again from 1.
struct StreamWindow {
    std::uint8_t phase = 0;
    std::uint16_t window = 1;     // chunks asked for per request
    std::uint16_t inWindow = 0;   // new chunks since the last request
    std::uint16_t windowTime = 0; // ms the last completed window took (phase 2)

    void reset() { *this = StreamWindow(); }
    // A chunk not seen before arrived; true when it completes the window.
    bool countNew()
    {
        ++inWindow;
        return inWindow == window;
    }
    // The window is complete after `elapsedMs` since its request: size the next one.
    void completed(std::uint32_t elapsedMs);
    // No request for the request interval: shrink.
    void timedOut();
};

} // namespace telmir
