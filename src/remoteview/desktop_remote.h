#pragma once
#include "core/event_bus.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>

namespace telmir {

class ChatSessions;
class CoreEngine;
class RemotePane;
class RemoteSession;
class ScreenSource;
class X11InputInjector;

// Remote assistance on the desktop: a session's pane on the remote page of the chat window
// with the contact, the viewer on the assistant's side, and clipboard text both ways. The
// pane and the session live and die together; destroying them tells the peer.
class DesktopRemote : public QObject {
    Q_OBJECT
public:
    DesktopRemote(CoreEngine& core, ChatSessions& chats, QObject* parent = nullptr);
    ~DesktopRemote() override;

    // The user asks the contact for assistance (the contact menu, the chat window's button).
    void requestAssistance(const QString& sign);
    // The contact asks this user.
    void offered(const QString& sign);

private:
    struct Entry {
        std::unique_ptr<RemoteSession> session;
        QPointer<RemotePane> pane;
        SubscriptionHandle subscription;
    };
    void open(const QString& sign, bool requester);
    // Ends the session; deletePane when the pane is not already going.
    void forget(const QString& sign, bool deletePane);
    void notice(const QString& sign, const QString& text);

    CoreEngine& core_;
    ChatSessions& chats_;
    std::map<QString, Entry> sessions_;
    std::unique_ptr<ScreenSource> source_;
    std::unique_ptr<X11InputInjector> injector_;
    SubscriptionHandle allSubscription_;
};

} // namespace telmir
