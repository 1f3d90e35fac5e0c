#pragma once
#include "core/analyzer.h"
#include "core/contact_admission.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/handler_values.h"
#include "core/handler_context.h"
#include "core/paced_sender.h"
#include "store/data_notices.h"
#include "transport/udp_endpoint.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace telmir {

class ContactStore;
class ContactRecord;
class HistoryStore;
class ImageCache;
class HistoryRecord;
class Outbox;
class PictureGrants;
class PictureServer;
class PresenceWatch;
class SettingsSaver;
class OwnAddressWatcher;

struct CoreOptions {
    QString bindAddress = QStringLiteral("0.0.0.0"); // --address binds just that address
    int portOverride = 0;                            // --port
    // No --address: the own address follows the machine's (a laptop moving between networks).
    bool followAddressChanges = false;
};

// The core engine: creates the process-wide services, owns the core port and is the single
// path by which message records leave and enter the machine on it.
class CoreEngine : public CoreSender {
public:
    static constexpr int MaxDatagram = 65507;
    // A 64 KB socket buffer holds only a few dozen small datagrams (the kernel counts its own
    // overhead per datagram), too few for the answers to a sweep or a burst of messages from
    // several peers at once (5 x 1000 needs about 4 MB).
    static constexpr int CoreReceiveBufferBytes = 4 << 20;

    CoreEngine();
    ~CoreEngine() override;

    // start-up: the services, the program settings, the core port, then the user's data, and
    // only then the analyzer, so no handler ever sees a half-loaded store. False when the core
    // port or the user's stores cannot be set up: the program must then end with its start-up
    // failure message; `error` (if given) says what failed.
    bool start(const CoreOptions& options = {}, QString* error = nullptr);
    // What the start found wrong with the user's files (kept aside, skipped, cannot be read or
    // written), for the front end to show.
    const QList<DataNotice>& startNotices() const { return startNotices_; }
    // shutdown: stops receiving, lets queued announcements leave (briefly), stops and joins
    // every worker and handler, delivers what is still pending, then saves and destroys the
    // stores and the settings. Idempotent.
    void shutdown();
    bool active() const { return active_; }

    void sendToAddress(const QString& record, const QString& address) override;
    void sendToContact(const QString& record, const QString& sign) override;
    Outbox* outbox() override { return outbox_.get(); }
    PictureGrants* pictureGrants() override { return grants_.get(); }
    // Queued and paced off the calling thread, in the order queued.
    void queueToContact(const QString& record, const QString& sign);
    // Queued and paced off the calling thread, in store order.
    void sendToAllContacts(const QString& record);
    // A presence message (online, offline or status change) to every contact.
    void announceStatus(telmir::Operation operation);
    // Probes every prefix of the subnet list, last entry first, 100 ms between subnets.
    void sweepSubnets();
    void sweepSubnet(const QString& prefix);
    // Waits until queued broadcasts and sweeps have left (at most `deadline`).
    bool flushOutgoing(std::chrono::milliseconds deadline);

    // ---- the user's data ----
    void makeUserFolders();
    // Loads the user's settings, the contact store, the image cache and the history; false,
    // with `error` set, when a store cannot be read at all (a store kept aside is not that).
    bool loadUserData(QString* error = nullptr);
    void saveUserData();
    // The user changed a setting or the own sign changed: handlers see the new values.
    void publishSettings() { values_.publish(); }
    HandlerContext handlerContext() { return HandlerContext {*users_, *chats_, *events_, *this, values_, admission_}; }

    // ---- commands shared by the front ends (user-interface thread) ----
    // Writes the own record's status and announces it as a status change.
    void changeOwnStatus(int status);
    // Changes the own record (under the store's lock) and, when `change` reports a change,
    // stamps its time and hands the new information to every contact as an information
    // answer, which known contacts always take: online peers show it within moments, the
    // others ask for it at their next login because the time is newer. False when nothing
    // changed or there is no own record.
    bool changeOwnProfile(const std::function<bool(ContactRecord&)>& change);
    // Builds the instant message with the user's font, stores it as read and outgoing and
    // sends it. The text is trimmed, cut to 1968 characters and loses one trailing line feed;
    // false (nothing sent) when it is empty or the contact or own record is missing. The
    // record as sent is returned through `sent`.
    // To a contact shown offline or invisible the message waits in the outbox instead.
    bool sendChatMessage(const QString& sign, const QString& text, QString* sent = nullptr,
                         std::uint32_t* handle = nullptr);
    void sendTypingNotice(const QString& sign, bool active);
    // A notice line in the contact's open chat (event 10041); nothing when no chat is open.
    void showNotice(const QString& sign, const QString& text);
    // Sends the messages waiting for the contact, in the order written (they wait no more);
    // the number sent. Done by itself when the contact announces that it is online or away.
    int sendWaitingMessages(const QString& sign);
    // The user asks to send the waiting messages now. To a contact shown online or away they
    // go at once; one shown offline or invisible is asked whether it is there (a presence
    // announcement it answers), and they go when it answers: without an acknowledgement on the
    // wire, a message sent blindly to a program that is not running would be lost.
    enum class ResendResult { NothingWaits, Sent, AskedContact };
    ResendResult resendWaitingMessages(const QString& sign);
    PresenceWatch* presenceWatch() { return presenceWatch_.get(); }
    PictureServer* pictureServer() { return pictureServer_.get(); }

    // The engine's own event handler (class 2): showing received messages, and sessions.
    void doCoreEvent(const Event& data);
    // Who opens the session a peer asks for with event `code` (class 2): the session modules
    // sit above the engine and register here (user-interface thread).
    void setSessionOpener(int code, std::function<void(const Event&)> open)
    {
        if (open)
            sessionOpeners_[code] = std::move(open);
        else
            sessionOpeners_.erase(code);
    }

    EventBus& events() { return *events_; }
    ContactStore& users() { return *users_; }
    HistoryStore& chats() { return *chats_; }
    ImageCache& images() { return *images_; }
    Analyzer& analyzer() { return *analyzer_; }
    UdpEndpoint& endpoint() { return *endpoint_; }
    quint16 corePort() const { return corePort_; }
    // The address the core port is bound to; session channels bind to it too.
    const QString& bindAddress() const { return bindAddress_; }

private:
    void doUdpReceive(const char* buffer, std::uint16_t length, const PeerAddress& peer);
    void startAnalyzer();
    // A stored received message reaches the user: its open chat, a chat that opens, or the
    // list of waiting messages.
    void showReceivedMessage(const Event& data);
    // The alert sound of a received message, a system message or a contact coming online,
    // when sounds are on and the file exists.
    void playAlert(const QString& file);
    // Contacts shown online are probed now and then; one that stopped answering goes offline.
    void startPresenceWatch();
    bool openCorePort(const CoreOptions& options);
    // True, with the files named in `error`, when a file of the user's data could not be read.
    bool stopForUnreadableFiles(QString* error);
    void noteFoldersThatCannotBeWritten();
    // The machine's addresses changed: choose again, and when the own address is another, tell
    // the front end and announce it to every contact.
    void ownAddressMayHaveChanged();
    void queueDatagram(const QString& record, const QString& address, std::chrono::milliseconds extraPause, bool sweep);

    // The user's files are saved at the end only after a whole start: a start that stopped
    // (a file that cannot be read) must leave every file as it found it.
    bool startCompleted_ = false;
    QList<DataNotice> startNotices_;
    std::atomic<bool> active_ {false};
    quint16 corePort_ = 6810;
    QString bindAddress_ = QStringLiteral("0.0.0.0");
    std::unique_ptr<ContactStore> users_;
    std::unique_ptr<HistoryStore> chats_;
    std::unique_ptr<ImageCache> images_;
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<PictureGrants> grants_;
    std::unique_ptr<PictureServer> pictureServer_;
    std::unique_ptr<PresenceWatch> presenceWatch_;
    std::unique_ptr<UdpEndpoint> endpoint_;
    std::unique_ptr<EventBus> events_;
    SubscriptionHandle coreSubscription_;
    std::unique_ptr<Analyzer> analyzer_;
    std::unique_ptr<PacedSender> pacedSender_;
    std::unique_ptr<SettingsSaver> settingsSaver_; // while the user's settings are loaded
    SharedHandlerValues values_;
    ContactAdmission admission_;
    std::map<int, std::function<void(const Event&)>> sessionOpeners_;
    std::unique_ptr<OwnAddressWatcher> addressWatcher_;
};

} // namespace telmir
