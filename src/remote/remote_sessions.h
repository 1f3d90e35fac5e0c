#pragma once
#include "core/event_bus.h"
#include "remote/remote_admission.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace telmir {

class ContactStore;
class CoreSender;
class InputInjector;
class RemoteSession;
class ScreenShare;

// The screen and input this computer shares: X11 in the program, fakes in tests.
class SharedDesktop {
public:
    virtual ~SharedDesktop() = default;
    // There is a screen to share here.
    virtual bool available() const = 0;
    // Made on the first sharing session and kept; input is null when it cannot be injected.
    virtual ScreenShare* screen() = 0;
    virtual InputInjector* input() = 0;
    // The screen's encoded updates go to `session` while it lives.
    virtual void deliverUpdates(RemoteSession& session) = 0;
};

// The shared desktop on X11 (ScreenSource and XTest).
std::unique_ptr<SharedDesktop> makeX11SharedDesktop();

// The program's remote-assistance sessions, one per contact, for either front end: asking a
// contact for assistance and answering a contact who asks, under the busy rule (this screen
// is shared in one session only); the clipboard and the stop key; and ending a session for
// good. Lives on the user-interface thread.
class RemoteSessions : public QObject {
    Q_OBJECT
public:
    struct Context {
        ContactStore& users;
        CoreSender& sender;
        EventBus& events;
        QString ownSign;
        QString bindAddress;
    };
    // What the front end does for the sessions; every hook is optional.
    struct Hooks {
        // Shows the chat with the contact before a request or an offer; false stops it there.
        std::function<bool(const QString& sign)> openChat;
        std::function<void(const QString& sign, const QString& text)> notice;
        std::function<void(const QString& sign, const QString& text)> setClipboard;
        // The local clipboard's text, read when the clipboard changed (event 20006).
        std::function<QString()> clipboardText;
        // The session's page is to close; the front end calls close() when it is gone.
        // Without it the session is closed on the next turn of the event loop.
        std::function<void(const QString& sign)> closePage;
        // A session opened (before it begins), one about to be destroyed, and one gone.
        std::function<void(RemoteSession& session)> opened;
        std::function<void(RemoteSession& session)> closing;
        std::function<void(const QString& sign)> closed;
    };

    RemoteSessions(Context context, Hooks hooks, std::unique_ptr<SharedDesktop> desktop = makeX11SharedDesktop());
    ~RemoteSessions() override; // ends every session

    // The local user asks `sign` for assistance (this screen would be shared).
    RemoteVerdict request(const QString& sign);
    // `sign` asks this user for assistance: a busy computer refuses, else the session waits
    // for the user's answer.
    RemoteVerdict offered(const QString& sign);
    // Ends and frees the session with `sign`; the peer is told unless it ended there.
    void close(const QString& sign);
    // The hot key: ends the session that shares this screen; false when none does.
    bool stopSharing();

    RemoteSession* find(const QString& sign) const;
    bool empty() const { return sessions_.empty(); }
    // The session sharing this screen now (running as requester), or null.
    RemoteSession* sharing() const;

signals:
    // This screen began or stopped being shared.
    void sharingChanged(bool sharing);

private:
    struct Entry {
        std::unique_ptr<RemoteSession> session;
        SubscriptionHandle subscription;
    };
    RemoteSession* open(const QString& sign, bool requester);
    void onEvent(const Event& data);
    void checkSharing();

    Context context_;
    Hooks hooks_;
    std::unique_ptr<SharedDesktop> desktop_;
    std::map<QString, Entry> sessions_;
    SubscriptionHandle allSubscription_;
    bool shared_ = false;
};

} // namespace telmir
