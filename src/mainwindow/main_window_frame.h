#pragma once
#include "mainwindow/docking_window.h"
#include "widgets/skinned_frame.h"

namespace telmir {

// The skinned frame of the main window: a tool window (the tray icon stands for it, so it
// has no taskbar button) whose grip changes the height only, docked at the screen edges for
// its whole life.
class MainWindowFrame : public SkinnedFrame {
    Q_OBJECT
public:
    // Without a tray to stand for it, the window keeps a taskbar button (`toolWindow` false).
    explicit MainWindowFrame(bool toolWindow = true, QWidget* parent = nullptr);
    ~MainWindowFrame() override;

    DockingWindow* docking() const { return autoShrink_; }

private:
    DockingWindow* autoShrink_ = nullptr;
};

// The docking of the main window, while it exists.
extern DockingWindow* mainAutoShrinkForm;

} // namespace telmir
