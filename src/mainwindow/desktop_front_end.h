#pragma once
#include "core/front_end.h"

class TMainForm;
class Tudpcore;
namespace telmir {
class ChatSessions;
}

// The desktop windows as the engine's front end: chats open in chat windows, hints show at
// the tray icon.
class TDesktopFrontEnd : public TFrontEnd {
public:
    explicit TDesktopFrontEnd(telmir::ChatSessions& sessions) : sessions_(sessions) {}
    void ShowChatWindow(const QString& sign) override;
    void ShowHint(const QString& sign, const QString& text) override;
    void SetMainWindow(TMainForm* window) { main_ = window; }

private:
    telmir::ChatSessions& sessions_;
    TMainForm* main_ = nullptr;
};

// Runs the desktop program on a started engine: the main window, the tray icon, the hot
// keys and the chat windows, until the user ends it. Returns the event loop's result.
int RunDesktop(Tudpcore& core);

// The start-up failure box ("应用程序无法启动，初始化失败。").
void ShowStartFailure(const QString& text);
