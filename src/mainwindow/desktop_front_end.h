#pragma once
#include "core/front_end.h"
#include "mainwindow/sound_player.h"

#include <QStringList>

namespace telmir {

class MainWindow;
class CoreEngine;
class ChatSessions;
class DesktopRemote;

// The desktop windows as the engine's front end: chats open in chat windows, hints show at
// the tray icon.
class DesktopFrontEnd : public FrontEnd {
public:
    explicit DesktopFrontEnd(telmir::ChatSessions& sessions) : sessions_(sessions) { }
    void showChatWindow(const QString& sign) override;
    void showHint(const QString& sign, const QString& text) override;
    void playSound(const QString& file) override { sounds_.play(file); }
    void setMainWindow(MainWindow* window) { main_ = window; }
    void setCore(CoreEngine* core) { core_ = core; }
    // File transfers: each opens a pane in the chat window with the contact.
    void openFileOffer(const QString& sign, const QString& offerText) override;
    void sendFiles(const QString& sign, const QStringList& paths);
    void openRemoteAssistantPane(const QString& sign) override;
    void ownAddressChanged(const OwnAddressChoice& choice) override;
    void setRemote(DesktopRemote* remote) { remote_ = remote; }

private:
    telmir::ChatSessions& sessions_;
    MainWindow* main_ = nullptr;
    SoundPlayer sounds_;
    CoreEngine* core_ = nullptr;
    DesktopRemote* remote_ = nullptr;
};

// Runs the desktop program on a started engine: the main window, the tray icon, the hot
// keys and the chat windows, until the user ends it. Returns the event loop's result.
int runDesktop(CoreEngine& core);

// The start-up failure box ("应用程序无法启动，初始化失败。").
void showStartFailure(const QString& text);
// At the end: the files whose changes could not be written.
void showUnwrittenFiles(const QStringList& files);

} // namespace telmir
