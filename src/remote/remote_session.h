#pragma once
#include "codec/protocol_numbers.h"
#include "core/waiting_offers.h"
#include "remote/remote_records.h"
#include "transport/thread_hand_over.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QString>
#include <functional>
#include <memory>

namespace telmir {

class ContactStore;
class CoreSender;
class StreamChannel;
struct Event;

// The shared screen as a session drives it: a source that captures changed areas and hands
// each encoded update to the session, one in flight. Implemented on X11 by ScreenSource.
class ScreenShare {
public:
    virtual ~ScreenShare() = default;
    // Starts capturing (the whole screen is queued first) and says which screen; an empty
    // rectangle when nothing can be captured.
    virtual ScreenRect startCapture() = 0;
    virtual void stopCapture() = 0;
    // The receiver can take the next update.
    virtual void setReady() = 0;
    virtual void setColorLevel(int level) = 0;
    // Where the pointer is now, for the update record.
    virtual void pointer(int& x, int& y) const = 0;
};

// Synthesized input on the sharing computer.
class InputInjector {
public:
    virtual ~InputInjector() = default;
    virtual void injectKey(int virtualKey, bool down) = 0;
    virtual void injectMouse(int flags, int wheel, int x, int y) = 0;
};

// One remote-assistance session with one contact, headless: the negotiation on the core port,
// the stream channel, the screen updates one at a time, control records, clipboard text and
// every end of a session. A pane or the console renders it and forwards the user's choices.
// Lives on the user-interface thread; the channel's callbacks are handed over to it.
//
// The session belongs to the contact's address as it was when the session began: its channel
// is opened only when it is needed (the assistant's when its user accepts, the requester's on
// the assistant's answer) and told whom to expect before it listens, and the peer's records
// count only from that address. A session that does not run yet expires after a minute; a
// screen that no display can have is refused.
class RemoteSession : public QObject {
    Q_OBJECT
public:
    enum class State { Waiting, Accepted, Running, Ended };
    // The assistant asks for the first update once its channel is connected, looking every
    // HandshakeStep ms, at most HandshakeTries times.
    static constexpr int HandshakeStep = 10;
    static constexpr int HandshakeTries = 300;
    // The request for the first update is a datagram like every control record; until an
    // update arrives it goes again this often, or one lost datagram leaves the viewer empty.
    static constexpr int FirstUpdateRepeatMs = 2000;

    // What the session asks of its owner. Calls come on the session's thread.
    struct Hooks {
        std::function<void(const QString& text)> notice; // a notice line in the chat
        std::function<void()> closePage;                 // the session's page closes
        std::function<void(const QString& text)> setClipboard;
    };

    // The requester shares `screen` and injects through `input` (both outlive the session);
    // the assistant passes neither. The channel is bound to `bindAddress`. An assistant's
    // session counts as a waiting offer (WaitingOffers) until its user answers.
    RemoteSession(ContactStore& users, CoreSender& sender, const QString& localSign, const QString& peerSign,
                  bool requester, const QString& bindAddress, Hooks hooks, ScreenShare* screen = nullptr,
                  InputInjector* input = nullptr);
    // Ends the session as the local user's choice (see end()).
    ~RemoteSession() override;

    // This computer shares its screen in a session now: a second one is refused.
    static bool sharingActive();

    // The requester asks; the assistant waits for its user. False when the local user or
    // the contact is unknown (nothing happens then).
    bool begin();
    // The assistant's user accepts.
    void accept();
    // The local user ends the session (refuse, cancel or stop): the peer is told unless the
    // session already ended on its side. Idempotent.
    void end();

    // Events of the pane's key: the peer's answers (10082 to 10085) and contact changes.
    void handleEvent(const Event& data);
    // A record from the viewer; an empty one closes the page.
    void sendControl(const QByteArray& record);
    // The local clipboard now holds `text`.
    void clipboardChanged(const QString& text);
    // The screen source's next update (requester). False when it was not sent; the source
    // is then ready again at once.
    bool sendUpdate(const QByteArray& jpeg, const ScreenRect& rect, qint64 cursorIndex = 0);

    State state() const { return state_; }
    bool requester() const { return requester_; }
    bool running() const { return running_; }
    bool active() const { return active_; }
    const QString& peerSign() const { return peerSign_; }
    QString infoText() const { return info_; }
    // The requester's screen, once running (assistant: as announced).
    ScreenRect remoteScreen() const { return remoteScreen_; }
    // The channel's port; 0 while no channel is open.
    quint16 localPort() const;

signals:
    void stateChanged();
    // Assistant: the session runs; the viewer shows a screen of this size.
    void viewerOpened(const telmir::ScreenRect& screen);
    // Assistant: a screen update arrived.
    void updateReceived(const QByteArray& jpeg, const telmir::ScreenUpdate& update);

private:
    void sendMessage(telmir::Operation operation, const QByteArray& screenRect = {}, bool withPort = false);
    void peerAccepted(const QString& recordText);
    void askFirstUpdate(int tries);
    void repeatFirstRequest();
    void peerEnded(const QString& text);
    void controlArrived(const QByteArray& datagram);
    void updateArrived(const QByteArray& content, const QByteArray& name);
    void sendDone();
    void channelLost();
    void setState(State state, const QString& info);
    // Opens the channel for the peer's address; false when it cannot be opened.
    bool openChannel();
    // Ends the session with `text` as its notice, telling the peer `operation`.
    void abandon(const QString& text, telmir::Operation operation);
    bool fromPartner(const QString& recordText) const;

    ContactStore& users_;
    CoreSender& sender_;
    const QString ownSign_;
    const QString peerSign_;
    const bool requester_;
    Hooks hooks_;
    ScreenShare* screen_;
    InputInjector* input_;
    const QString bindAddress_;
    QString partnerAddress_;  // the contact's address when the session began
    ThreadHandOver handOver_; // from the channel's threads
    std::unique_ptr<StreamChannel> channel_;
    WaitingOffers::Ticket waiting_; // assistant: until its user answers

    State state_ = State::Waiting;
    bool active_ = true;
    bool running_ = false;
    bool sharing_ = false;
    bool ended_ = false;
    QString info_;
    QString lastClipboard_;
    ScreenRect remoteScreen_;
    QTimer firstRequestTimer_;
    QTimer expiryTimer_;
};

} // namespace telmir
