#pragma once
#include "core/event_bus.h"
#include "core/waiting_offers.h"
#include "filetransfer/partial_file_info.h"
#include "transport/thread_hand_over.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace telmir {

class CoreSender;
class ContactStore;
class StreamChannel;
class MessageRecord;

// One file transfer, on one side, without any widget: the negotiation over the core port
// (function 1006), the stream channel that carries the bytes, and everything a pane or the
// console shows. Lives on the user-interface thread; the channel's callbacks hand their
// results over with queued calls.
//
// The receiver writes nothing before its user accepted, keeps every received name inside the
// chosen folder, writes each file as "<name>.part" and renames it when it is complete, and
// never replaces a file of the user's (a free name "name (1).ext" is taken instead). It takes
// no more files and bytes than the offer named, and says it received the files only when all
// of them are on disk whole under their final names; otherwise it says what is kept.
//
// The session is bound to its partner's address from the start: the channel is opened only
// when it is needed (the sender's on FileReady, the receiver's when its user accepts), told
// whom to expect before it listens, and the partner's records count only from that address.
// A session waiting for an answer expires after a minute; one whose files make no progress for
// 30 s ends; both say so, and the sender reports success only for files the receiver confirmed.
class FileTransferSession : public QObject {
    Q_OBJECT
public:
    enum class Role { Sender, Receiver };
    enum class State { Waiting, Transferring, Ended };

    struct Environment {
        CoreSender& sender;
        EventBus& events;
        ContactStore& users;
        QString ownSign;
        QString bindAddress = QStringLiteral("0.0.0.0");
    };

    // A receiver whose channel is not connected this long after it announced its port takes
    // the offer as withdrawn (the sender cancelled before it knew whom to tell, or vanished).
    static constexpr int ConnectTimeoutMs = 20000;
    // After FileDone, how long the receiver waits for the file still closing on its channel.
    static constexpr int LastFileGraceMs = 10000;
    // A transfer whose files move no byte this long ends (either side).
    static constexpr int IdleTimeoutMs = 30000;

    FileTransferSession(const Environment& environment, Role role, QObject* parent = nullptr);
    // While active, tells the peer: the sender cancels, the receiver refuses.
    ~FileTransferSession() override;

    // Sender: offers `paths` (files or folders, expanded into their files). False, with the
    // session ended and a notice given, when the peer is unknown or offline or the channel
    // cannot be opened.
    bool beginSending(const QString& peerSign, const QStringList& paths);
    // Receiver: waits for the user; false (the offer refused, the peer told) when the offer's
    // fields cannot be true, it comes from another address than the contact's, or too many
    // offers wait already.
    bool beginReceiving(const QString& peerSign, const QString& offerText, const QString& saveFolder);
    // Receiver: the user accepts, into `folder` when given (it becomes the save folder).
    void accept(const QString& folder = {});
    // The user refuses or cancels: ends the session, telling the peer while active.
    void cancel();

    Role role() const { return role_; }
    State state() const { return state_; }
    bool active() const { return active_; }
    const QString& peerSign() const { return peerSign_; }
    QString identifier() const;
    const QString& peerIdentifier() const { return peerIdentifier_; }
    bool multiFile() const { return multiFile_; }
    // The single file's name, or the folder for several files.
    const QString& displayName() const { return displayName_; }
    const QString& saveFolder() const { return saveFolder_; }
    const QString& sourceFolder() const { return sourceFolder_; }
    const QStringList& fileList() const { return fileList_; }
    int filesCounted() const { return filesCounted_; }
    // Files the receiver has whole under their final names (both sides: confirmed).
    int filesCompleted() const { return filesCompleted_; }
    std::int64_t fileCount() const { return fileCount_; }
    std::int64_t totalSize() const { return totalSize_; }
    // The file travelling now (full path on this side) and its size.
    const QString& currentFile() const { return currentFile_; }
    std::int64_t currentFileSize() const { return currentFileSize_; }
    // The channel's last report: position of count (scaled), bytes per second.
    std::uint32_t position() const { return position_; }
    std::uint32_t count() const { return count_; }
    std::uint64_t speed() const { return speed_; }
    // Whole files done, as a rounded percentage of the files (halves to even).
    int percent() const;
    // Bytes done: finished files plus the part of the current one.
    std::int64_t bytesDone() const;
    QString stateText() const; // the pane's state line
    QString speedText() const; // "<speed>/s (已完成 <percent>%)"
    // Sender: the bytes the channel was asked to send, for diagnostics and benchmarks.
    std::int64_t bytesSent() const { return bytesSent_; }
    // Bytes of finished files that the receiver held already (resumed), and the rest of
    // those files, which travelled.
    std::int64_t bytesResumed() const { return resumedBytes_; }
    std::int64_t bytesMoved() const;
    const QString& endNotice() const { return endNotice_; }

signals:
    void changed();
    // A line for the chat with the peer (the engine's notice).
    void notice(const QString& text);
    void ended();

private:
    enum class Form { Link, Plain };

    void handleEvent(const Event& data);
    void peerReady(const MessageRecord& record);
    void peerAccepted();
    void sendNextFile();
    void fileSent();
    void fileNotSent(const QString& reason);
    void skipCurrentFile(const QString& reason);
    void fileBegun(const QString& path, std::int64_t size, std::int64_t kept);
    void fileReceived(std::int64_t size, std::int64_t expected, const QString& path);
    void receiveFailed(const QString& reason);
    void beyondOffer(const QString& name, std::uint64_t size);
    void stalled();
    void expire();
    void restartIdle();
    // Opens the channel, bound to the partner's address before it listens; false when it
    // cannot be opened.
    bool openChannel();
    void progress(std::uint32_t position, std::uint32_t count, std::uint64_t speed);
    void channelLost();
    void channelConnected();
    void connectFailed();
    void finishReceiving();
    // Receive thread: where the announced file goes, or false to refuse it.
    bool placeFile(QString& path, std::uint64_t size);
    // Receive thread: the bytes of the partial file of `target` to keep, or -1 to start anew.
    std::int64_t resumablePart(const QString& target, std::int64_t size);
    // Notes in the partial file's record how much of it is written in order.
    void recordWrittenPrefix();
    // The line beside the success notice when files were resumed: kept and moved.
    void noteResumed();
    void placedFileComplete();

    QString noticeText(const QString& lead, Form form) const;
    // Receiver: a notice for a transfer that did not deliver everything, with what is kept.
    QString incompleteText(const QString& lead);
    // Ends the session (Active = false); `text` goes out as a notice when not empty.
    void end(const QString& text);
    void send(const QString& record);
    // FileCancel (sender) or FileRefuse (receiver) to the peer.
    void sendStop();
    // Records of the partner come from its address (local records carry none).
    bool fromPartner(const MessageRecord& record) const;

    Environment env_;
    Role role_;
    State state_ = State::Waiting;
    bool active_ = true;
    QString identifier_;             // the channel's name, known to the peer before the channel exists
    QString partnerAddress_;         // the contact's address when the session began
    ThreadHandOver handOver_ {this}; // from the channel's threads
    std::unique_ptr<StreamChannel> channel_;
    WaitingOffers::Ticket waiting_; // receiver: until its user answers
    SubscriptionHandle subscription_;
    SubscriptionHandle peerKeySubscription_;
    SubscriptionHandle presenceSubscription_;
    QTimer connectTimer_;
    QTimer lastFileTimer_;
    QTimer expiryTimer_;
    QTimer idleTimer_;

    QString peerSign_;
    QString peerIdentifier_;
    bool multiFile_ = false;
    QString displayName_;
    QString sourceFolder_;
    QString saveFolder_;
    QStringList fileList_;
    int filesCounted_ = 0;
    int filesFailed_ = 0;
    int filesCompleted_ = 0;
    std::int64_t completedBytes_ = 0;
    QString writtenPath_; // receiver: where the last whole file went
    std::int64_t fileCount_ = 0;
    std::int64_t totalSize_ = 0;
    QString currentFile_;
    std::int64_t currentFileSize_ = 0;
    std::int64_t finishedBytes_ = 0;
    std::int64_t bytesSent_ = 0;
    std::int64_t resumedBytes_ = 0;
    std::uint32_t position_ = 0;
    std::uint32_t count_ = 0;
    std::uint64_t speed_ = 0;
    bool doneAnnounced_ = false;     // receiver: FileDone came
    bool connecting_ = false;        // sender: the channel's handshake is under way
    bool waitingForChannel_ = false; // sender: accepted while connecting
    bool acceptSent_ = false;        // receiver: FileAccept went out once its channel connected
    QString endNotice_;

    // Shared with the channel's receive thread.
    std::mutex placeLock_;
    bool accepted_ = false;
    bool closed_ = false;
    QString placeFolder_;
    QString partialPath_;
    QString finalPath_;
    PartialFileInfo partialInfo_;
    QString refusedName_;
    int announced_ = 0;               // objects the sender announced (a refused name once)
    std::int64_t announcedBytes_ = 0; // their sizes
    int refusedNames_ = 0;
    std::atomic<int> filesInProgress_ {0};
};

} // namespace telmir
