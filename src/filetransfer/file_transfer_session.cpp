/*
 * Drives one file transfer with one contact, as sender or receiver. The sender sends an offer; the
 * receiver answers with FileReady naming its channel port; the sender connects; the receiver sends
 * FileAccept; then files go one by one, followed by FileDone. Control records arrive as events
 * subscribed under this session's identifier (and, on the receiver, the peer's too). The
 * StreamChannel's callbacks run on its own threads and are posted back to this object's thread
 * through handOver_, except placeFile, which runs on the channel thread under placeLock_. The
 * state moves from Waiting to Transferring to Ended, and end() is the single exit.
 */
#include "file_transfer_session.h"

#include "codec/message_record.h"
#include "codec/share.h"
#include "core/core_sender.h"
#include "core/event_codes.h"
#include "core/file_transfer_handler.h"
#include "filetransfer/partial_file_info.h"
#include "filetransfer/transfer_names.h"
#include "store/contact_store.h"
#include "store/settings_saver.h"
#include "transport/stream_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <utility>

namespace telmir {

namespace {

// Cuts at the last slash of either kind, so "a/b\c.txt" gives "c.txt"; with neither slash both
// searches return -1 and the whole name is kept.
QString fileNamePart(const QString& name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(cut + 1);
}

// Used on folder paths that end in '/', e.g. "D:/in/" becomes "D:/in".
QString withoutLastCharacter(const QString& text) { return text.left(text.size() - 1); }

// A copy with a buffer of its own, for a closure handed to another thread: a shared buffer's
// count would be changed by both threads in an order ThreadSanitizer cannot see.
QString ownCopy(const QString& text) { return QString(text.constData(), text.size()); }

// Compares canonical paths, so links and ".." are resolved first. Both paths must exist, else
// their canonical path is empty and the answer is false. Appending '/' keeps "/in-other" from
// passing as inside "/in".
bool isInside(const QString& path, const QString& folder)
{
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString inner = QFileInfo(path).canonicalFilePath();
    return !base.isEmpty() && !inner.isEmpty() && (inner == base || inner.startsWith(base + u'/'));
}

} // namespace

// Subscribes under its own identifier from the start, then sets up four single-shot timers:
// connection timeout, grace for the last file after FileDone, expiry of an unanswered offer, and
// idle time during a transfer.
FileTransferSession::FileTransferSession(const Environment& environment, Role role, QObject* parent)
    : QObject(parent), env_(environment), role_(role), identifier_(DatagramChannel::newIdentifier())
{
    subscription_ = env_.events.subscribe(tcFileTransfer, identifier_,
                                          [this](const Event& data) { handleEvent(data); });

    connectTimer_.setSingleShot(true);
    connectTimer_.setInterval(ConnectTimeoutMs);
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        if (state_ == State::Ended || (channel_ && channel_->connected()))
            return;
        sendStop(); // the sender would wait for a connection that never comes
        end(noticeText(QStringLiteral(" 无法与对方建立连接，文件传输中止"), Form::Plain));
    });
    lastFileTimer_.setSingleShot(true);
    lastFileTimer_.setInterval(LastFileGraceMs);
    connect(&lastFileTimer_, &QTimer::timeout, this, [this] { finishReceiving(); });
    expiryTimer_.setSingleShot(true);
    expiryTimer_.setInterval(WaitingOffers::ExpiryMs);
    connect(&expiryTimer_, &QTimer::timeout, this, [this] { expire(); });
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(IdleTimeoutMs);
    connect(&idleTimer_, &QTimer::timeout, this, [this] { stalled(); });
}

// Creates the channel at most once; a later call only reports whether it holds a port. The
// partner's address must be known first, since the channel lets only that peer connect. Success
// needs a nonzero local port.
bool FileTransferSession::openChannel()
{
    if (channel_)
        return channel_->localPort() != 0;
    if (partnerAddress_.isEmpty())
        return false; // nobody to bind it to
    channel_ = std::make_unique<StreamChannel>(TimerClock::system(), identifier_);
    StreamChannel& channel = *channel_;
    channel.resumePartialFiles = settings.filevention;
    // Only the partner may connect, from before the channel listens.
    channel.expectPeer(partnerAddress_);

    // Channel callbacks run on its threads: results go to this object's thread through the
    // hand-over, and are dropped once the session is gone.
    channel.onSendDone = [this](StreamChannel&) { handOver_.post([this] { fileSent(); }); };
    // The reason is given its own buffer before the closure crosses threads.
    channel.onSendFailed = [this](StreamChannel&, const QString& reason) {
        handOver_.post([this, reason = ownCopy(reason)] { fileNotSent(reason); });
    };
    // Not posted: the channel needs the target path at once, so placeFile runs on the channel
    // thread and takes placeLock_ itself.
    channel.onFileBegin = [this](StreamChannel&, QString& path, std::uint64_t size) { return placeFile(path, size); };
    // Only a null object leads to placedFileComplete, which renames the placed partial file.
    channel.onReceiveDone = [this](StreamChannel&, const QByteArray* object) {
        if (!object)
            placedFileComplete();
    };
    channel.onReceiveFailed = [this](StreamChannel&, const QString& reason) {
        if (role_ == Role::Receiver)
            handOver_.post([this, reason = ownCopy(reason)] { receiveFailed(reason); });
    };
    // Before the failure of the object itself: the whole transfer ends.
    channel.onStalled = [this](StreamChannel&) { handOver_.post([this] { stalled(); }); };
    // One progress closure serves both roles and is set on the send or receive side to match this
    // session's role.
    const auto progressed = [this](std::uint32_t position, std::uint32_t count, std::uint64_t speed) {
        handOver_.post([this, position, count, speed] { progress(position, count, speed); });
    };
    if (role_ == Role::Sender)
        channel.onSendProgress = progressed;
    else
        channel.onReceiveProgress = progressed;
    channel.onDisconnected = [this](DatagramChannel&) { handOver_.post([this] { channelLost(); }); };
    channel.onConnected = [this](DatagramChannel&) { handOver_.post([this] { channelConnected(); }); };
    channel.onConnectFailed = [this](DatagramChannel&) { handOver_.post([this] { connectFailed(); }); };
    // Port 0 lets the channel take any free port on the engine's bind address.
    return channel.open(env_.bindAddress, 0) && channel.localPort() != 0;
}

// A session still active tells its peer (cancel or refuse) and its owner (a notice) first. Setting
// closed_ under the lock stops placeFile from taking new files while the channel is torn down, and
// the channel goes before the subscriptions so none of its threads calls into a half-gone session.
FileTransferSession::~FileTransferSession()
{
    if (active_) {
        active_ = false;
        // The notice goes out through the owner's connection while it still listens.
        const bool sender = role_ == Role::Sender;
        emit notice(noticeText(sender ? QStringLiteral("您取消了发送") : QStringLiteral("您拒绝了接收"), Form::Plain));
        sendStop();
    }
    {
        std::lock_guard guard(placeLock_);
        closed_ = true;
    }
    channel_.reset(); // stops its threads before anything it calls is gone
    env_.events.unsubscribe(subscription_);
    if (peerKeySubscription_)
        env_.events.unsubscribe(peerKeySubscription_);
}

QString FileTransferSession::identifier() const { return identifier_; }

void FileTransferSession::send(const QString& record) { env_.sender.sendToContact(record, peerSign_); }

// The sender sends FileCancel and the receiver sends FileRefuse, each addressed by the peer's
// identifier.
void FileTransferSession::sendStop()
{
    const bool sender = role_ == Role::Sender;
    MessageBuilder record(Function::FileTransfer, sender ? Operation::FileCancel : Operation::FileRefuse);
    record.set(u"UserSign", env_.ownSign).set(u"Identifier", peerIdentifier_);
    if (sender)
        record.set(u"MyIdentifier", identifier_); // names us when we never learnt theirs
    send(record.text());
}

// A record without Lanip is taken as the partner's; one from another address is logged and
// dropped.
bool FileTransferSession::fromPartner(const MessageRecord& record) const
{
    const QString from = record.text(u"Lanip");
    if (from.isEmpty() || from == partnerAddress_)
        return true;
    writeLog(QStringLiteral("A file-transfer record of %1 came from %2, not from its address %3; ignored")
                 .arg(peerSign_, from, partnerAddress_));
    return false;
}

// Ends quietly on an empty list, a send to oneself (compared case-insensitively) or an unknown
// contact; an offline contact ends it with a notice. Otherwise it expands the paths and offers the
// totals, naming the single file or "*" for several. The offer then waits under the expiry timer.
bool FileTransferSession::beginSending(const QString& peerSign, const QStringList& paths)
{
    peerSign_ = peerSign;
    ContactRecord contact;
    if (paths.isEmpty() || peerSign.compare(env_.ownSign, Qt::CaseInsensitive) == 0
        || !env_.users.get(peerSign, contact)) {
        active_ = false;
        state_ = State::Ended;
        return false;
    }
    if (contact.status() == StatusOffline) {
        active_ = false;
        state_ = State::Ended;
        emit notice(QStringLiteral(" 对方已经下线文件传输无法回应！"));
        return false;
    }
    partnerAddress_ = contact.lanIp();
    sourceFolder_ = baseFolderOf(paths);
    const ExpandedFiles expanded = expandPaths(paths);
    fileList_ = expanded.files;
    totalSize_ = expanded.totalSize;
    fileCount_ = fileList_.size();
    displayName_ = fileCount_ == 1 ? fileNamePart(fileList_.front()) : QStringLiteral("*");
    send(MessageBuilder(Function::FileTransfer, Operation::FileOffer)
             .set(u"UserSign", env_.ownSign)
             .set(u"iSumSize", qint64(totalSize_))
             .set(u"iListCount", qint64(fileCount_))
             .set(u"sFileList", displayName_)
             .set(u"MyIdentifier", identifier_)
             .text());
    // The offer already carried "*"; what is shown from now on is the source folder without its
    // trailing slash.
    if (displayName_ == u"*") {
        multiFile_ = true;
        displayName_ = withoutLastCharacter(sourceFolder_);
    }
    expiryTimer_.start();
    emit changed();
    return true;
}

// Takes the offer's identifier as the peer's and checks the contact exists, the offer is valid,
// and it came from the contact's stored address. Only then does it ask for a waiting-offer ticket.
// Any refusal is answered to the sender and ends the session.
bool FileTransferSession::beginReceiving(const QString& peerSign, const QString& offerText, const QString& saveFolder)
{
    peerSign_ = peerSign;
    const MessageRecord offer = MessageRecord::fromText(offerText);
    saveFolder_ = saveFolder.endsWith(u'/') ? saveFolder : saveFolder + u'/';
    peerIdentifier_ = offer.text(u"MyIdentifier");
    ContactRecord contact;
    if (!env_.users.get(peerSign, contact)) {
        active_ = false;
        state_ = State::Ended;
        return false;
    }
    partnerAddress_ = contact.lanIp();
    QString refusal;
    const std::optional<FileOfferFields> fields = readFileOffer(offer, &refusal);
    if (fields && !offer.text(u"Lanip").isEmpty() && offer.text(u"Lanip") != partnerAddress_)
        refusal = QStringLiteral("it came from %1, not from the contact's address %2")
                      .arg(offer.text(u"Lanip"), partnerAddress_);
    if (fields && refusal.isEmpty()) {
        refusal = WaitingOffers::refusal(peerSign);
        if (refusal.isEmpty())
            waiting_ = WaitingOffers::take(peerSign);
    }
    if (!refusal.isEmpty()) {
        refuseFileOffer(env_.sender, env_.ownSign, offer, refusal);
        active_ = false;
        state_ = State::Ended;
        return false;
    }
    totalSize_ = fields->totalSize;
    fileCount_ = fields->fileCount;
    // A second subscription under the peer's identifier, so records addressed by the sender's
    // identifier reach this session as well.
    if (!peerIdentifier_.isEmpty())
        peerKeySubscription_ = env_.events.subscribe(tcFileTransfer, peerIdentifier_,
                                                     [this](const Event& data) { handleEvent(data); });
    displayName_ = fileCount_ == 1 ? fileNamePart(fields->list) : QStringLiteral("*");
    if (displayName_ == u"*") {
        multiFile_ = true;
        displayName_ = withoutLastCharacter(saveFolder_);
    }
    // The port is announced only when the user accepts: a waiting offer costs no channel.
    expiryTimer_.start();
    emit changed();
    return true;
}

// Only a waiting receiver can accept. A chosen folder also becomes the default for later
// transfers. The ticket is released and expiry stopped before the channel opens; FileReady then
// carries the port and both identifiers, and the connect timer waits for the sender.
void FileTransferSession::accept(const QString& folder)
{
    if (role_ != Role::Receiver || state_ != State::Waiting)
        return;
    if (!folder.isEmpty()) {
        saveFolder_ = folder.endsWith(u'/') ? folder : folder + u'/';
        settings.defaultSaveDir = saveFolder_; // for the next transfers too
        noteSettingsChanged();
    }
    if (multiFile_)
        displayName_ = withoutLastCharacter(saveFolder_);
    QDir().mkpath(saveFolder_);
    waiting_.release();
    expiryTimer_.stop();
    if (!openChannel()) {
        sendStop();
        end(QStringLiteral("文件传输无法开始：通道无法打开"));
        return;
    }
    {
        std::lock_guard guard(placeLock_);
        placeFolder_ = saveFolder_;
        accepted_ = true;
    }
    state_ = State::Transferring;
    filesCounted_ = 0;
    // The sender connects to the port now; FileAccept follows once it has.
    send(MessageBuilder(Function::FileTransfer, Operation::FileReady)
             .set(u"UserSign", env_.ownSign)
             .set(u"FilePort", int(channel_->localPort()))
             .set(u"Identifier", peerIdentifier_)
             .set(u"MyIdentifier", identifier_)
             .text());
    connectTimer_.start();
    emit changed();
}

// An active session tells its peer and shows who stopped it; an inactive one ends with an empty
// text, so no notice is emitted.
void FileTransferSession::cancel()
{
    if (state_ == State::Ended)
        return;
    if (active_) {
        active_ = false;
        const bool sender = role_ == Role::Sender;
        sendStop();
        end(noticeText(sender ? QStringLiteral("您取消了发送") : QStringLiteral("您拒绝了接收"), Form::Plain));
        return;
    }
    end({});
}

// Apart from contact changes, a record must carry the peer's sign and come from the partner's
// address. Each code is then acted on only by the role it concerns.
void FileTransferSession::handleEvent(const Event& data)
{
    if (state_ == State::Ended)
        return;
    const MessageRecord record = MessageRecord::fromText(data.text);
    // messages of this transfer come from its peer only, at its address
    if (data.code != evContactChanged
        && (record.text(u"UserSign").compare(peerSign_, Qt::CaseInsensitive) != 0 || !fromPartner(record)))
        return;
    const bool sender = role_ == Role::Sender;
    switch (data.code) {
    case evContactChanged: {
        ContactRecord contact;
        if (data.key.compare(peerSign_, Qt::CaseInsensitive) == 0 && env_.users.get(peerSign_, contact)
            && contact.status() == StatusOffline)
            end(QStringLiteral(" 对方下线了强行中止接收文件 ") + displayName_ + sizeText(totalSize_, true));
        break;
    }
    case evFileAccepted: // the receiver's FileReady
        if (sender)
            peerReady(record);
        break;
    case evFileReady: // FileAccept
        if (sender)
            peerAccepted();
        break;
    case evFileRefused:
        if (sender)
            end(noticeText(QStringLiteral(" 对方拒绝接收"), Form::Plain));
        break;
    case evFileCancelled:
        if (!sender)
            end(noticeText(QStringLiteral(" 对方取消了发送"), Form::Plain));
        break;
    // FileDone: while files are still being renamed, finishing waits for fileReceived to count the
    // last one down, with lastFileTimer_ as the limit.
    case evFileOver:
        if (!sender && state_ == State::Transferring) {
            doneAnnounced_ = true;
            if (filesInProgress_ == 0)
                finishReceiving();
            else
                lastFileTimer_.start(); // the last file is still closing on the channel
        }
        break;
    default:
        break;
    }
}

// Only the first FileReady counts; once peerIdentifier_ is set, repeats are dropped. A port
// outside 1..65535 is ignored and the session keeps waiting. connecting_ tells sendNextFile to
// wait for the handshake instead of treating the channel as lost.
void FileTransferSession::peerReady(const MessageRecord& record)
{
    if (!peerIdentifier_.isEmpty())
        return; // a repeated answer
    const int port = record.integer(u"FilePort", 0);
    if (port <= 0 || port > 65535)
        return;
    peerIdentifier_ = record.text(u"MyIdentifier");
    if (!openChannel()) {
        sendStop();
        end(QStringLiteral("文件传输无法开始：通道无法打开"));
        return;
    }
    connecting_ = true;
    channel_->connect(partnerAddress_, static_cast<std::uint16_t>(port));
    // The partner is there: from now on its channel's keep-alive watches it while its user
    // decides (an older receiver announces its port before it asks its user).
    expiryTimer_.stop();
}

// A FileAccept outside Waiting is ignored, so a repeated one cannot restart the file count.
void FileTransferSession::peerAccepted()
{
    if (state_ != State::Waiting)
        return;
    state_ = State::Transferring;
    filesCounted_ = 0;
    expiryTimer_.stop();
    restartIdle();
    emit changed();
    sendNextFile(); // waits for the channel when its handshake is still under way
}

// The receiver sends FileAccept at most once (acceptSent_), and only after its user accepted. On
// the sender, a file that waited for the handshake goes now.
void FileTransferSession::channelConnected()
{
    connecting_ = false;
    if (role_ == Role::Receiver) {
        if (state_ != State::Transferring || std::exchange(acceptSent_, true))
            return;
        connectTimer_.stop();
        restartIdle();
        send(MessageBuilder(Function::FileTransfer, Operation::FileAccept)
                 .set(u"UserSign", env_.ownSign)
                 .set(u"Identifier", peerIdentifier_)
                 .text());
        return;
    }
    if (std::exchange(waitingForChannel_, false))
        sendNextFile();
}

// Only the sender ends on a failed connect; the receiver's own wait is bounded by connectTimer_.
void FileTransferSession::connectFailed()
{
    connecting_ = false;
    if (state_ == State::Ended || role_ != Role::Sender)
        return;
    sendStop(); // the receiver would wait for a channel that never comes
    end(noticeText(QStringLiteral(" 无法与对方建立连接，文件传输中止"), Form::Plain));
}

// Loops so that a file the channel rejects at once is skipped and the next one tried in the same
// call. It returns after handing one file over, and fileSent or fileNotSent calls it again.
// Example: 3 files with the second refused leave filesCounted_ at 3 and filesFailed_ at 1, so the
// receiver gets a stop record, not FileDone.
void FileTransferSession::sendNextFile()
{
    while (state_ == State::Transferring) {
        if (filesCounted_ >= fileCount_) {
            if (filesFailed_ > 0) {
                // Only what the receiver confirmed counts: it is told the transfer stopped.
                sendStop();
                end(noticeText(QStringLiteral(" 发送未完成："), Form::Plain)
                    + QStringLiteral("（%1 个文件未能发送）").arg(filesFailed_));
                return;
            }
            send(MessageBuilder(Function::FileTransfer, Operation::FileDone)
                     .set(u"UserSign", env_.ownSign)
                     .set(u"Identifier", peerIdentifier_)
                     .text());
            noteResumed();
            end(noticeText(QStringLiteral(" 成功发送"), Form::Link));
            return;
        }
        if (!channel_ || !channel_->connected()) {
            // FileAccept can overtake FileReady or the channel's handshake; a file is never
            // skipped for it
            if (connecting_ || !channel_)
                waitingForChannel_ = true;
            else
                channelLost();
            return;
        }
        const QString path = fileList_.at(filesCounted_);
        const QString name = travellingName(path, sourceFolder_);
        currentFile_ = path;
        currentFileSize_ = QFileInfo(path).size();
        position_ = 0;
        count_ = 0;
        emit changed();
        // The second argument is the travelling name minus the file's own name: "sub/a.txt" gives
        // "sub/". bytesSent_ counts the whole file ahead of time, and fileSent takes off any
        // resumed part.
        if (channel_->sendFile(path, name.left(name.size() - QFileInfo(path).fileName().size()))) {
            bytesSent_ += currentFileSize_;
            return;
        }
        // too big, name too long, unreadable, or the channel is gone: say so, go on
        skipCurrentFile(QStringLiteral("通道拒绝了该文件"));
    }
}

// Counts the file as counted, completed and finished, restarts the idle timer, then moves to the
// next file.
void FileTransferSession::fileSent()
{
    if (state_ != State::Transferring || role_ != Role::Sender)
        return;
    ++filesCounted_;
    ++filesCompleted_;
    finishedBytes_ += currentFileSize_;
    completedBytes_ += currentFileSize_;
    restartIdle();
    // a resumed file: the receiver had its start already
    const auto resumed = std::int64_t(channel_->resumedBytes());
    resumedBytes_ += resumed;
    bytesSent_ -= resumed;
    sendNextFile();
}

void FileTransferSession::skipCurrentFile(const QString& reason)
{
    emit notice(QStringLiteral("文件 %1 未能发送（%2）").arg(currentFile_, reason));
    ++filesFailed_;
    ++filesCounted_;
}

// A lost connection ends the whole transfer; otherwise only this file is skipped and sending goes
// on.
void FileTransferSession::fileNotSent(const QString& reason)
{
    if (state_ != State::Transferring || role_ != Role::Sender)
        return;
    if (!channel_ || !channel_->connected()) {
        channelLost(); // the peer is gone, not just this file
        return;
    }
    skipCurrentFile(reason);
    sendNextFile();
}

// Holds placeLock_ throughout. It refuses any file before acceptance or after closing, and a
// repeat of the last refused name. A file beyond the offered count or remaining bytes ends the
// transfer: with an offer of 2 files and 1000 bytes, a 700-byte first file leaves 300, so a
// 400-byte second file is refused. The partial path handed back in path is where the channel
// writes.
bool FileTransferSession::placeFile(QString& path, std::uint64_t size)
{
    std::lock_guard guard(placeLock_);
    if (!accepted_ || closed_)
        return false; // nothing is written before the user accepted
    const QString name = QString::fromUtf8(channel_->name());
    if (!refusedName_.isEmpty() && name == refusedName_)
        return false; // the sender repeats a header it got no answer to
    // The offer named how many files and bytes come; anything beyond ends the transfer.
    if (announced_ >= fileCount_ || size > std::uint64_t(totalSize_ - announcedBytes_)) {
        closed_ = true;
        handOver_.post([this, name = ownCopy(name), size] { beyondOffer(name, size); });
        return false;
    }
    ++announced_;
    announcedBytes_ += std::int64_t(size);
    const std::optional<QString> target = confinedPath(placeFolder_, name);
    const QString folder = target ? QFileInfo(*target).path() : QString();
    // mkpath runs first because a canonical path needs an existing folder.
    if (!target || !QDir().mkpath(folder) || !isInside(folder, placeFolder_)) {
        refusedName_ = name;
        ++refusedNames_;
        handOver_.post([this, name = ownCopy(name)] {
            emit notice(QStringLiteral("拒绝接收文件 \"%1\"：文件名不在接收目录之内").arg(name));
        });
        return false;
    }
    // kept >= 0 means a partial file from this contact with this size was found and trimmed; the
    // target keeps its own name instead of a free variant.
    const std::int64_t kept = resumablePart(*target, std::int64_t(size));
    if (kept >= 0) {
        finalPath_ = *target;
        partialPath_ = partialFileName(*target);
        handOver_.post([this, kept, name = ownCopy(name)] {
            emit notice(QStringLiteral("续传文件 \"%1\"：已有 %2").arg(name, sizeText(kept)));
        });
    } else {
        finalPath_ = freeFileName(*target);
        partialPath_ = partialFileName(finalPath_);
    }
    // The record beside the partial file lets a later transfer match the contact and size and see
    // how much was written.
    partialInfo_ = {peerSign_, std::int64_t(size), std::max<std::int64_t>(kept, 0)};
    partialInfo_.write(partialPath_);
    path = partialPath_;
    // Raised here and lowered in fileReceived; finishing after FileDone waits for it to reach
    // zero.
    ++filesInProgress_;
    handOver_.post([this, shown = ownCopy(finalPath_), size, kept] {
        fileBegun(shown, std::int64_t(size), std::max<std::int64_t>(kept, 0));
    });
    return true;
}

// Returns -1 when nothing may be resumed, else the bytes kept. It trusts no more than both the
// record's written count and the file's actual size, and for an unfinished file it rounds down to
// whole chunks: with a 65536-byte chunk, 200000 written bytes give 196608, and the file is cut to
// that length.
std::int64_t FileTransferSession::resumablePart(const QString& target, std::int64_t size)
{
    const QString partial = partialFileName(target);
    if (!channel_->resumePartialFiles || !QFileInfo(partial).isFile())
        return -1;
    // only the same file from the same contact, and only what was written in order
    const std::optional<PartialFileInfo> earlier = PartialFileInfo::read(partial);
    if (!earlier || !earlier->sameFile(peerSign_, size))
        return -1;
    const std::int64_t chunk = channel_->chunkSize();
    std::int64_t kept = std::min<std::int64_t>(earlier->written, QFileInfo(partial).size());
    if (kept < size)
        kept = kept / chunk * chunk;
    // the channel keeps the whole chunks of the file as it finds it
    if (!QFile::resize(partial, kept))
        return -1;
    return kept;
}

// Under the lock, moves the partial file to its final name, picking a free name if one appeared
// meanwhile. A failed rename ends the receive and leaves the partial file for resuming. The size
// on disk and the announced size go to fileReceived.
void FileTransferSession::placedFileComplete()
{
    std::lock_guard guard(placeLock_);
    if (partialPath_.isEmpty())
        return;
    // someone may have made a file of that name meanwhile: never replace it
    if (QFileInfo::exists(finalPath_))
        finalPath_ = freeFileName(finalPath_);
    if (!QFile::rename(partialPath_, finalPath_)) {
        handOver_.post(
            [this, reason = QStringLiteral("cannot rename %1").arg(partialPath_)] { receiveFailed(reason); });
        return; // the partial file stays, with its record
    }
    PartialFileInfo::remove(partialPath_);
    partialPath_.clear();
    const std::int64_t size = QFileInfo(finalPath_).size();
    const std::int64_t expected = partialInfo_.size;
    handOver_.post([this, size, expected, written = ownCopy(finalPath_)] { fileReceived(size, expected, written); });
}

// The receiver counts a file when it begins; bytes kept from an earlier transfer count as resumed.
void FileTransferSession::fileBegun(const QString& path, std::int64_t size, std::int64_t kept)
{
    if (state_ == State::Ended)
        return;
    ++filesCounted_;
    resumedBytes_ += kept;
    currentFile_ = path;
    currentFileSize_ = size;
    position_ = 0;
    count_ = 0;
    restartIdle();
    emit changed();
}

// A file whose size differs from the announced one still adds to the finished bytes but is not
// counted as completed, so finishReceiving reports the transfer as incomplete.
void FileTransferSession::fileReceived(std::int64_t size, std::int64_t expected, const QString& path)
{
    finishedBytes_ += size;
    // counted down here, not on the receive thread: a FileDone handled in between would end
    // the transfer before this file's bytes were counted
    --filesInProgress_;
    if (size == expected) {
        ++filesCompleted_;
        completedBytes_ += size;
        writtenPath_ = path;
    }
    // Shows the finished file as fully through until the next file begins.
    position_ = count_;
    restartIdle();
    emit changed();
    if (doneAnnounced_ && filesInProgress_ == 0)
        finishReceiving();
}

void FileTransferSession::receiveFailed(const QString& reason)
{
    if (state_ != State::Transferring)
        return;
    sendStop(); // the sender would go on sending what cannot be written
    end(incompleteText(QStringLiteral(" 接收出错（%1）：").arg(reason)));
}

// placeFile has already set closed_, so no further file is placed while this runs.
void FileTransferSession::beyondOffer(const QString& name, std::uint64_t size)
{
    if (state_ != State::Transferring)
        return;
    writeLog(QStringLiteral("%1 sent \"%2\" (%3 bytes) beyond its offer of %4 file(s) and %5 bytes")
                 .arg(peerSign_, name)
                 .arg(size)
                 .arg(fileCount_)
                 .arg(totalSize_));
    sendStop();
    end(incompleteText(QStringLiteral(" 对方发送的文件超出了请求（\"%1\"），传输中止：").arg(name)));
}

// Reached from the idle timer or the channel's stall report. It tells the peer to stop, and a
// receiver's notice lists what was kept.
void FileTransferSession::stalled()
{
    if (state_ != State::Transferring)
        return;
    sendStop();
    const QString lead = QStringLiteral(" 传输超时（%1 秒没有进展），已中止：").arg(IdleTimeoutMs / 1000);
    end(role_ == Role::Receiver ? incompleteText(lead) : noticeText(lead, Form::Plain));
}

// Only an offer still waiting expires; after acceptance the idle timer watches instead.
void FileTransferSession::expire()
{
    if (state_ != State::Waiting)
        return;
    sendStop();
    end(noticeText(role_ == Role::Receiver ? QStringLiteral(" 一分钟内没有接受，已自动拒绝：")
                                           : QStringLiteral(" 对方一分钟内没有回应，已取消发送："),
                   Form::Plain));
}

void FileTransferSession::restartIdle()
{
    if (state_ == State::Transferring)
        idleTimer_.start();
}

// Success needs every file completed and the byte total matched; 3 of 3 files that are 10 bytes
// short still end as incomplete.
void FileTransferSession::finishReceiving()
{
    if (state_ == State::Ended)
        return;
    if (filesCompleted_ == fileCount_ && completedBytes_ == totalSize_) {
        noteResumed();
        end(noticeText(QStringLiteral(" 成功接收"), Form::Link));
        return;
    }
    end(incompleteText(QStringLiteral(" 接收未完成：")));
}

// Saves the written prefix first, so the partial file's record matches what is on disk. Refused
// names and a resumable partial file are added to the notice in brackets.
QString FileTransferSession::incompleteText(const QString& lead)
{
    recordWrittenPrefix(); // what a later transfer may resume from
    QStringList kept;
    if (!multiFile_)
        kept.append(QStringLiteral("已收到 %1/%2 个文件").arg(filesCompleted_).arg(fileCount_));
    {
        std::lock_guard guard(placeLock_);
        if (refusedNames_ > 0)
            kept.append(QStringLiteral("%1 个文件名被拒绝").arg(refusedNames_));
        if (!partialPath_.isEmpty() && QFileInfo::exists(partialPath_))
            kept.append(QStringLiteral("未收完的部分保留在 %1，可续传").arg(partialPath_));
    }
    const QString text = noticeText(lead, Form::Plain);
    return kept.isEmpty() ? text : text + QStringLiteral("（") + kept.join(QStringLiteral("；")) + QStringLiteral("）");
}

void FileTransferSession::noteResumed()
{
    if (resumedBytes_ > 0)
        emit notice(QStringLiteral("续传：已有 %1，本次传输 %2").arg(sizeText(resumedBytes_), sizeText(bytesMoved())));
}

// Finished bytes minus resumed bytes, never below zero.
std::int64_t FileTransferSession::bytesMoved() const
{
    return std::max<std::int64_t>(0, finishedBytes_ - resumedBytes_);
}

// Only moves the record forward; a prefix no larger than the one recorded is not written.
void FileTransferSession::recordWrittenPrefix()
{
    std::lock_guard guard(placeLock_);
    if (partialPath_.isEmpty() || !channel_)
        return;
    const auto written = std::int64_t(channel_->writtenPrefix());
    if (written <= partialInfo_.written)
        return;
    partialInfo_.written = written;
    partialInfo_.write(partialPath_);
}

// The idle timer restarts only on movement or a nonzero speed, so repeated reports at one position
// with no speed let a stall time out.
void FileTransferSession::progress(std::uint32_t position, std::uint32_t count, std::uint64_t speed)
{
    if (state_ == State::Ended)
        return;
    if (position != position_ || speed > 0)
        restartIdle();
    position_ = position;
    count_ = count;
    speed_ = speed;
    if (role_ == Role::Receiver)
        recordWrittenPrefix();
    emit changed();
}

// Ignored once FileDone has arrived: finishing then depends on the files still in progress, not on
// the connection.
void FileTransferSession::channelLost()
{
    if (state_ == State::Ended || doneAnnounced_)
        return;
    const QString lead = QStringLiteral(" 与对方的连接中断，文件传输中止");
    end(role_ == Role::Receiver && state_ == State::Transferring ? incompleteText(lead + u'：')
                                                                 : noticeText(lead, Form::Plain));
}

// The receiver counts a file as soon as it begins, so while it runs one is subtracted: 3 of 4
// begun gives 50%.
int FileTransferSession::percent() const
{
    if (fileCount_ <= 0)
        return 0;
    int done = filesCounted_;
    if (role_ == Role::Receiver && state_ != State::Ended)
        done = std::max(0, done - 1);
    return int(std::nearbyint(double(done) * 100.0 / double(fileCount_)));
}

// Adds the current file's share by position over count: a 1000-byte file at 3 of 4 adds 750. The
// result is capped at the offered total.
std::int64_t FileTransferSession::bytesDone() const
{
    std::int64_t current = 0;
    if (count_ > 0 && state_ == State::Transferring)
        current = std::int64_t(double(currentFileSize_) * position_ / count_);
    return std::min(totalSize_, finishedBytes_ + current);
}

QString FileTransferSession::stateText() const
{
    const bool sender = role_ == Role::Sender;
    switch (state_) {
    case State::Waiting:
        return sender ? QStringLiteral("等待对方确认接收") : QStringLiteral("对方正在等待您的确认");
    case State::Transferring:
        return sender ? QStringLiteral("正在发送文件...") : QStringLiteral("正在接收文件...");
    case State::Ended:
        break;
    }
    return sender ? QStringLiteral("发送文件") : QStringLiteral("接收文件");
}

QString FileTransferSession::speedText() const
{
    return QStringLiteral("%1/s (已完成 %2%)").arg(sizeText(qint64(speed_))).arg(percent());
}

// For a single file, shows its folder and name, or the path actually written once known; for
// several files, shows the folder with completed and total counts.
QString FileTransferSession::noticeText(const QString& lead, Form form) const
{
    QString path = displayName_;
    if (!multiFile_)
        path.prepend(role_ == Role::Sender ? sourceFolder_ : saveFolder_);
    if (!multiFile_ && !writtenPath_.isEmpty())
        path = writtenPath_; // the file as it was written, not as it was offered
    const QString that = (form == Form::Link ? QStringLiteral("<a>") + path + QStringLiteral("</a>") : path)
        + sizeText(totalSize_, true) + u' ';
    if (multiFile_)
        return lead + QStringLiteral("目录 ") + that
            + QStringLiteral("(%1 个文件传送完成，共 %2 个文件)").arg(filesCompleted_).arg(fileCount_);
    return lead + QStringLiteral("文件 ") + that;
}

// The only place the state becomes Ended; a second call does nothing. Timers stop first so none
// fires afterwards, the ticket frees its slot, closed_ stops placeFile, and the channel
// disconnects before notice, changed and ended are emitted.
void FileTransferSession::end(const QString& text)
{
    if (state_ == State::Ended)
        return;
    active_ = false;
    state_ = State::Ended;
    connectTimer_.stop();
    lastFileTimer_.stop();
    expiryTimer_.stop();
    idleTimer_.stop();
    waiting_.release();
    {
        std::lock_guard guard(placeLock_);
        closed_ = true;
    }
    if (channel_)
        channel_->disconnect();
    endNotice_ = text;
    if (!text.isEmpty())
        emit notice(text);
    emit changed();
    emit ended();
}

} // namespace telmir
