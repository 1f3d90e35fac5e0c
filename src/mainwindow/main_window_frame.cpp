/*
 * Builds the skinned main-window frame with a bottom grip and makes it dock automatically. Its
 * docking helper is also published in the global mainAutoShrinkForm for as long as the frame
 * lives. The destructor clears the global only when it still points at this frame's helper, then
 * deletes the helper.
 */
#include "main_window_frame.h"

namespace telmir {

DockingWindow* mainAutoShrinkForm = nullptr;

MainWindowFrame::MainWindowFrame(bool toolWindow, QWidget* parent)
    : SkinnedFrame(FrameStyle {.toolWindow = toolWindow, .grip = GripEdge::Bottom}, parent)
{
    autoShrink_ = new DockingWindow(this);
    mainAutoShrinkForm = autoShrink_;
    autoShrink_->setAutoDock(true);
}

MainWindowFrame::~MainWindowFrame()
{
    // The global is cleared only if it is still ours, so a helper registered later by another
    // frame stays in place.
    if (mainAutoShrinkForm == autoShrink_)
        mainAutoShrinkForm = nullptr;
    delete autoShrink_;
}

} // namespace telmir
