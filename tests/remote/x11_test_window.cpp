/*
 * Implements the test window in plain Xlib on its own display connection, held in a State that
 * open builds and installs only once the window exists. open creates an override-redirect window
 * at a fixed place, maps and raises it, gives it the input focus and paints it. fill and
 * paintGradient draw into it, takeInput drains its queued key and button events, and pixel reads
 * the root window. Every method after open uses state_, so each needs a successful open first, and
 * the drawing calls end with XSync so the server has the pixels before a test captures the screen.
 */
#include "x11_test_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>

namespace telmir {

struct X11TestWindow::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    int width = 0;
    int height = 0;
    // The GC and window are freed before the display is closed, since both need the open
    // connection.
    ~State()
    {
        if (gc)
            XFreeGC(display, gc);
        if (window)
            XDestroyWindow(display, window);
        if (display)
            XCloseDisplay(display);
    }
};

X11TestWindow::X11TestWindow() = default;
X11TestWindow::~X11TestWindow() = default;

bool X11TestWindow::open(int x, int y, int width, int height, std::uint32_t rgb, const char* display)
{
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(display);
    // On failure state_ is left untouched, so a window opened earlier stays.
    if (!state->display)
        return false;
    XSetWindowAttributes attributes {};
    // Override-redirect keeps any window manager from moving or decorating the window, so it sits
    // exactly where requested.
    attributes.override_redirect = True;
    attributes.background_pixel = rgb;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask;
    state->window = XCreateWindow(state->display, DefaultRootWindow(state->display), x, y, unsigned(width),
                                  unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    state->width = width;
    state->height = height;
    state->gc = XCreateGC(state->display, state->window, 0, nullptr);
    XMapRaised(state->display, state->window);
    // Syncing after the map lets the window be viewable before the focus is set, since X refuses
    // focus on a window that is not viewable.
    XSync(state->display, False);
    XSetInputFocus(state->display, state->window, RevertToParent, CurrentTime);
    XSync(state->display, False);
    state_ = std::move(state);
    fill(rgb);
    return true;
}

void X11TestWindow::fill(std::uint32_t rgb)
{
    XSetForeground(state_->display, state_->gc, rgb);
    XFillRectangle(state_->display, state_->window, state_->gc, 0, 0, unsigned(state_->width),
                   unsigned(state_->height));
    XSync(state_->display, False);
}

void X11TestWindow::paintGradient()
{
    Display* display = state_->display;
    const int screen = DefaultScreen(display);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                 ZPixmap, 0, nullptr, unsigned(state_->width), unsigned(state_->height), 32, 0);
    // XCreateImage was given no buffer, so one of bytes_per_line times height is allocated here.
    image->data = static_cast<char*>(malloc(std::size_t(image->bytes_per_line) * std::size_t(state_->height)));
    for (int y = 0; y < state_->height; ++y)
        for (int x = 0; x < state_->width; ++x)
            XPutPixel(image, x, y,
                      (std::uint32_t(x * 255 / state_->width) << 16) | (std::uint32_t(y * 255 / state_->height) << 8)
                          | std::uint32_t((x + y) * 255 / (state_->width + state_->height)));
    XPutImage(display, state_->window, state_->gc, image, 0, 0, 0, 0, unsigned(state_->width),
              unsigned(state_->height));
    XDestroyImage(image); // frees the pixels too
    XSync(display, False);
}

std::vector<X11TestWindow::Input> X11TestWindow::takeInput()
{
    std::vector<Input> inputs;
    // Syncing first makes sure the events caused by requests sent so far have arrived before
    // XPending is checked.
    XSync(state_->display, False);
    while (XPending(state_->display)) {
        XEvent event;
        XNextEvent(state_->display, &event);
        if (event.type == KeyPress || event.type == KeyRelease) {
            // Index 0 gives the unshifted keysym, so a key reads the same whether or not shift was
            // held; button positions are relative to the window.
            inputs.push_back({true, event.type == KeyPress, std::uint32_t(XLookupKeysym(&event.xkey, 0)), 0, 0});
        } else if (event.type == ButtonPress || event.type == ButtonRelease) {
            inputs.push_back(
                {false, event.type == ButtonPress, event.xbutton.button, event.xbutton.x, event.xbutton.y});
        }
    }
    return inputs;
}

std::uint32_t X11TestWindow::pixel(int x, int y)
{
    XImage* image = XGetImage(state_->display, DefaultRootWindow(state_->display), x, y, 1, 1, AllPlanes, ZPixmap);
    // 0xFFFFFFFF lies outside the 24-bit range of any real result, so it marks a failed read.
    if (!image)
        return 0xFFFFFFFF;
    // The mask keeps only the low 24 bits, so any bits above the colour are dropped.
    const std::uint32_t value = std::uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
}

} // namespace telmir
