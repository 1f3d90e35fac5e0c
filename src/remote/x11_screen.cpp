/*
 * Reads the X11 screen for capture and watches it for changes. X11Screen opens its own connection
 * and accepts only TrueColor of depth 24 or more; where XShm works it keeps one shared segment the
 * size of the whole screen. capture copies a rectangle into tightly packed 32-bit rows, trying
 * shared memory first and XGetImage after. X11DamageWatcher holds a second connection on its own
 * thread and turns XDamage notifications into rectangles for the report callback; start drops the
 * initial whole-screen damage, and stop wakes the thread through an eventfd and joins it before
 * the state is freed.
 */
#include "x11_screen.h"

#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

namespace telmir {

struct X11Screen::State {
    Display* display = nullptr;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    int width = 0;
    int height = 0;
    bool shm = false;
    XShmSegmentInfo segment {};
    // Detach from the server before closing the connection; the segment was already marked for
    // removal at open.
    ~State()
    {
        if (shm) {
            XShmDetach(display, &segment);
            shmdt(segment.shmaddr);
        }
        if (display)
            XCloseDisplay(display);
    }
};

X11Screen::X11Screen() = default;
X11Screen::~X11Screen() = default;

bool X11Screen::open(const char* displayName)
{
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(displayName);
    if (!state->display)
        return false;
    const int screen = DefaultScreen(state->display);
    state->root = RootWindow(state->display, screen);
    state->visual = DefaultVisual(state->display, screen);
    state->depth = DefaultDepth(state->display, screen);
    state->width = DisplayWidth(state->display, screen);
    state->height = DisplayHeight(state->display, screen);
    // A failed check returns with the state unpublished, so width and height stay 0 and capture
    // refuses everything.
    if (state->depth < 24 || state->visual->c_class != TrueColor)
        return false;
    // One segment of the whole screen; each capture uses its start.
    if (XShmQueryExtension(state->display)) {
        // Four bytes per pixel for the whole screen, so any capture inside it fits at the
        // segment's start; 1920 by 1080 gives 8294400 bytes.
        const std::size_t bytes = std::size_t(state->width) * std::size_t(state->height) * 4;
        state->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (state->segment.shmid >= 0) {
            state->segment.shmaddr = static_cast<char*>(shmat(state->segment.shmid, nullptr, 0));
            state->segment.readOnly = False;
            // shmat reports failure as (char*)-1, not null; shared memory is used only when both
            // the local and the server's attach succeed.
            if (state->segment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(state->display, &state->segment)) {
                XSync(state->display, False);
                state->shm = true;
            }
            shmctl(state->segment.shmid, IPC_RMID, nullptr); // freed once both sides let go
        }
    }
    state_ = std::move(state);
    return true;
}

int X11Screen::width() const { return state_ ? state_->width : 0; }
int X11Screen::height() const { return state_ ? state_->height : 0; }
bool X11Screen::usesSharedMemory() const { return state_ && state_->shm; }

namespace {

// Copies width * height pixels row by row, dropping any padding past width * 4 bytes per line; a
// 100-pixel-wide rectangle fills 400-byte rows whatever bytes_per_line is.
bool copyImage(XImage* image, int width, int height, std::vector<std::uint8_t>& bgrx)
{
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst)
        return false; // what any 24-bit little-endian server gives
    bgrx.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int row = 0; row < height; ++row)
        std::memcpy(bgrx.data() + std::size_t(row) * std::size_t(width) * 4,
                    image->data + std::size_t(row) * std::size_t(image->bytes_per_line), std::size_t(width) * 4);
    return true;
}

} // namespace

bool X11Screen::capture(int x, int y, int width, int height, std::vector<std::uint8_t>& bgrx)
{
    if (!state_ || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > state_->width
        || y + height > state_->height)
        return false;
    if (state_->shm) {
        XImage* image = XShmCreateImage(state_->display, state_->visual, unsigned(state_->depth), ZPixmap, nullptr,
                                        &state_->segment, unsigned(width), unsigned(height));
        if (image) {
            // The image points at the segment start and is unhooked again before XDestroyImage, so
            // that call does not free the shared memory.
            image->data = state_->segment.shmaddr;
            const bool ok = XShmGetImage(state_->display, state_->root, image, x, y, AllPlanes)
                && copyImage(image, width, height, bgrx);
            image->data = nullptr;
            XDestroyImage(image);
            if (ok)
                return true;
        }
    }
    // Reached when shared memory is off, the image could not be made, or the shared read or the
    // copy failed.
    XImage* image = XGetImage(state_->display, state_->root, x, y, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    if (!image)
        return false;
    const bool ok = copyImage(image, width, height, bgrx);
    XDestroyImage(image);
    return ok;
}

void X11Screen::pointer(int& x, int& y) const
{
    x = y = 0;
    if (!state_)
        return;
    Window rootReturn = 0;
    Window child = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    // The position is relative to the root window, so in screen coordinates; x and y stay 0
    // without an open screen.
    XQueryPointer(state_->display, state_->root, &rootReturn, &child, &x, &y, &windowX, &windowY, &mask);
}

struct X11DamageWatcher::State {
    Display* display = nullptr;
    Damage damage = 0;
    XserverRegion region = 0;
    int damageEvent = 0;
    int wake = -1;
    std::atomic<bool> stopping {false};
    ~State()
    {
        if (display) {
            if (region)
                XFixesDestroyRegion(display, region);
            if (damage)
                XDamageDestroy(display, damage);
            XCloseDisplay(display);
        }
        if (wake >= 0)
            close(wake);
    }
};

X11DamageWatcher::X11DamageWatcher() = default;

X11DamageWatcher::~X11DamageWatcher() { stop(); }

bool X11DamageWatcher::start(Report report, const char* displayName)
{
    stop();
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(displayName);
    if (!state->display)
        return false;
    int damageError = 0;
    int fixesEvent = 0;
    int fixesError = 0;
    if (!XDamageQueryExtension(state->display, &state->damageEvent, &damageError)
        || !XFixesQueryExtension(state->display, &fixesEvent, &fixesError))
        return false;
    state->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wake < 0)
        return false;
    // Non-empty reporting: one event until the area is fetched, however much changes.
    state->damage = XDamageCreate(state->display, DefaultRootWindow(state->display), XDamageReportNonEmpty);
    // An empty region that each notification's damage is moved into and read back from.
    state->region = XFixesCreateRegion(state->display, nullptr, 0);
    // A new damage object counts the whole screen as damaged once; the caller has queued the
    // screen already, so that report is dropped here.
    XSync(state->display, False);
    // Clearing the damage rearms non-empty reporting; the pending events, including that first
    // notification, are then discarded.
    XDamageSubtract(state->display, state->damage, None, None);
    XSync(state->display, False);
    while (XPending(state->display)) {
        XEvent event;
        XNextEvent(state->display, &event);
    }
    report_ = std::move(report);
    state_ = std::move(state);
    thread_ = std::thread([this] { run(); });
    return true;
}

void X11DamageWatcher::stop()
{
    if (!state_)
        return;
    state_->stopping = true;
    const std::uint64_t one = 1;
    // Writing to the eventfd wakes the thread's poll so it sees the stopping flag; a second stop
    // returns at once since the state is gone.
    [[maybe_unused]] const auto written = write(state_->wake, &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
    state_.reset();
}

void X11DamageWatcher::run()
{
    State& state = *state_;
    pollfd waits[2] = {{ConnectionNumber(state.display), POLLIN, 0}, {state.wake, POLLIN, 0}};
    while (!state.stopping) {
        // Events already buffered by Xlib are handled before sleeping, since poll sees only unread
        // socket data.
        while (XPending(state.display)) {
            XEvent event;
            XNextEvent(state.display, &event);
            if (event.type != state.damageEvent + XDamageNotify)
                continue;
            // Moving the damage into the region both reads and clears it, so the server reports
            // again on the next change.
            XDamageSubtract(state.display, state.damage, None, state.region);
            int count = 0;
            XRectangle bounds;
            XRectangle* rects = XFixesFetchRegionAndBounds(state.display, state.region, &count, &bounds);
            for (int i = 0; i < count; ++i)
                report_(rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height);
            if (rects)
                XFree(rects);
        }
        // Waits without a timeout on the X connection or the eventfd; an interrupted call simply
        // loops.
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            break;
    }
}

} // namespace telmir
