#pragma once
#include <QObject>
#include <QString>
#include <memory>

namespace telmir {

class ChatSessions;
class CoreEngine;
class RemoteSession;
class RemoteSessions;
class SharedDesktop;

// Remote assistance on the desktop: a session's pane on the remote page of the chat window
// with the contact, the viewer on the assistant's side, and clipboard text both ways. The
// pane and the session live and die together; destroying them tells the peer. It serves
// the chat windows' remote-assistance button while it lives.
class DesktopRemote : public QObject {
    Q_OBJECT
public:
    // `desktop`: the screen shared here; null for the X11 one.
    DesktopRemote(CoreEngine& core, ChatSessions& chats, QObject* parent = nullptr,
                  std::unique_ptr<SharedDesktop> desktop = nullptr);
    ~DesktopRemote() override;

    // The user asks the contact for assistance (the contact menu, the chat window's button).
    void requestAssistance(const QString& sign);
    // The contact asks this user.
    void offered(const QString& sign);
    RemoteSessions& sessions() { return *sessions_; }

private:
    void showPane(RemoteSession& session);

    CoreEngine& core_;
    ChatSessions& chats_;
    std::unique_ptr<RemoteSessions> sessions_;
    QString paneGoing_; // the sign whose pane is being destroyed: leave it alone
};

} // namespace telmir
