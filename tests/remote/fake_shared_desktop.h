#pragma once
#include "remote/remote_session.h"
#include "remote/remote_sessions.h"

namespace telmir {

// A screen of 64 x 48 that counts what the session asks of it.
class FakeScreen : public ScreenShare {
public:
    int starts = 0;
    int stops = 0;
    ScreenRect startCapture() override
    {
        ++starts;
        return {0, 0, 64, 48};
    }
    void stopCapture() override { ++stops; }
    void setReady() override { }
    void setColorLevel(int) override { }
    void pointer(int& x, int& y) const override { x = y = 0; }
};

// This computer's desktop as the sessions see it: the fake screen, no input.
class FakeSharedDesktop : public SharedDesktop {
public:
    explicit FakeSharedDesktop(FakeScreen& screen) : screen_(screen) { }
    bool screenHere = true;
    int deliveries = 0;
    bool available() const override { return screenHere; }
    ScreenShare* screen() override { return &screen_; }
    InputInjector* input() override { return nullptr; }
    void deliverUpdates(RemoteSession&) override { ++deliveries; }

private:
    FakeScreen& screen_;
};

} // namespace telmir
