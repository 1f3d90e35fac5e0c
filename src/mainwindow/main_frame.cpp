#include "main_frame.h"

TAutoShrinkForm* MainAutoShrinkForm = nullptr;

TFrmMain::TFrmMain(bool toolWindow, QWidget* parent)
    : TSkinnedFrame(TFrameStyle{.ToolWindow = toolWindow, .Grip = TGripEdge::Bottom}, parent)
{
    autoShrink_ = new TAutoShrinkForm(this);
    MainAutoShrinkForm = autoShrink_;
    autoShrink_->SetAutoDock(true);
}

TFrmMain::~TFrmMain()
{
    if (MainAutoShrinkForm == autoShrink_)
        MainAutoShrinkForm = nullptr;
    delete autoShrink_;
}
