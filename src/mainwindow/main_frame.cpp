/*
 * Main frame: a skinned window gripped at its bottom edge that owns an auto-docking shrink form
 * and publishes it through a global pointer.
 */
#include "main_frame.h"

TAutoShrinkForm* mainAutoShrinkForm = nullptr;

TFrmMain::TFrmMain(bool toolWindow, QWidget* parent)
    : TSkinnedFrame(TFrameStyle{.toolWindow = toolWindow, .grip = TGripEdge::Bottom}, parent)
{
    autoShrink_ = new TAutoShrinkForm(this);
    mainAutoShrinkForm = autoShrink_;
    autoShrink_->setAutoDock(true);
}

TFrmMain::~TFrmMain()
{
    // The global is cleared only while it still points at this frame's form.
    if (mainAutoShrinkForm == autoShrink_)
        mainAutoShrinkForm = nullptr;
    delete autoShrink_;
}
