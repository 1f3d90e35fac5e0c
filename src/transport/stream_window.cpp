#include "stream_window.h"

namespace {

constexpr std::uint32_t LargestWindow = 0xFFFF;

std::uint16_t Grown(std::uint32_t window)
{
    return static_cast<std::uint16_t>(window < LargestWindow ? window : LargestWindow);
}

} // namespace

void TStreamWindow::Completed(std::uint32_t elapsedMs)
{
    InWindow = 0;
    switch (Phase) {
    case 0:
        Window = Grown(std::uint32_t(Window) * 2);
        break;
    case 1:
        Window = Grown(std::uint32_t(Window) + 1);
        break;
    default:
        if (elapsedMs + 100 < WindowTime)
            Phase = 1;
        WindowTime = static_cast<std::uint16_t>(elapsedMs);
        break;
    }
}

void TStreamWindow::TimedOut()
{
    InWindow = 0;
    const auto half = static_cast<std::uint16_t>(Window / 2 > 1 ? Window / 2 : 1);
    switch (Phase) {
    case 0:
        Window = half;
        Phase = 1;
        break;
    case 1:
        Window = half;
        WindowTime = 0;
        Phase = 2;
        break;
    default:
        Window = static_cast<std::uint16_t>(Window > 3 ? Window - 2 : 1);
        break;
    }
}
