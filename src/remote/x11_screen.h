#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace telmir {

// The X11 screen as the screen source reads it: one connection, pictures of rectangles as
// B, G, R, X rows through shared memory (XShm), or XGetImage where that is missing.
// Used by one thread at a time.
class X11Screen {
public:
    X11Screen();
    ~X11Screen();
    // False without an X server (or with one whose pixels are not 24/32-bit true colour).
    bool open(const char* display = nullptr);
    int width() const;
    int height() const;
    bool usesSharedMemory() const;
    // The rectangle (inside the screen) as width * height pixels; false when it failed.
    bool capture(int x, int y, int width, int height, std::vector<std::uint8_t>& bgrx);
    void pointer(int& x, int& y) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Changed areas of the X11 screen from the XDamage extension, on a thread of its own that
// sleeps in poll() until the server says something (nothing is polled on a timer).
class X11DamageWatcher {
public:
    using Report = std::function<void(int left, int top, int right, int bottom)>;
    X11DamageWatcher();
    ~X11DamageWatcher();
    // False without an X server or XDamage and XFixes.
    bool start(Report report, const char* display = nullptr);
    void stop();

private:
    void run();

    struct State;
    std::unique_ptr<State> state_;
    Report report_;
    std::thread thread_;
};

} // namespace telmir
