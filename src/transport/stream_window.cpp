/*
 * Sizes the next request window from how the last one ended: a completion doubles it in phase 0,
 * adds one in phase 1 and only records its time in phase 2, while a time-out halves it and
 * advances the phase, or subtracts two in phase 2.
 */
#include "stream_window.h"

namespace telmir {

namespace {

constexpr std::uint32_t LargestWindow = 0xFFFF;

std::uint16_t grown(std::uint32_t window)
{
    return static_cast<std::uint16_t>(window < LargestWindow ? window : LargestWindow);
}

} // namespace

void StreamWindow::completed(std::uint32_t elapsedMs)
{
    inWindow = 0;
    switch (phase) {
    case 0:
        window = grown(std::uint32_t(window) * 2);
        break;
    case 1:
        window = grown(std::uint32_t(window) + 1);
        break;
    default:
        // Example: the previous window took 450 ms and this one 300 ms; 400 < 450, so growth by
        // one resumes.
        if (elapsedMs + 100 < windowTime)
            phase = 1;
        windowTime = static_cast<std::uint16_t>(elapsedMs);
        break;
    }
}

void StreamWindow::timedOut()
{
    inWindow = 0;
    const auto half = static_cast<std::uint16_t>(window / 2 > 1 ? window / 2 : 1);
    switch (phase) {
    case 0:
        window = half;
        phase = 1;
        break;
    case 1:
        window = half;
        windowTime = 0;
        phase = 2;
        break;
    default:
        window = static_cast<std::uint16_t>(window > 3 ? window - 2 : 1);
        break;
    }
}

} // namespace telmir
