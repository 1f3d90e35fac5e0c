/*
 * Runs one remote-assistance session. Negotiation records go out through the core sender, and the
 * peer's answers come back as events through handleEvent. Screen updates and control datagrams
 * travel on a StreamChannel that is opened only when needed. The channel's callbacks run on its
 * own threads; each is posted through handOver_ to this object's thread, where controlArrived,
 * updateArrived, sendDone and channelLost act on it. Every way a session ends (abandon, peerEnded,
 * expiry, the destructor) goes through end(), which runs once because of ended_ and tells the peer
 * itself only while active_ is still set.
 */
#include "remote_session.h"

#include "codec/message_record.h"
#include "codec/share.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/contact_store.h"
#include "transport/stream_channel.h"

#include <QMetaObject>
#include <QTimer>
#include <atomic>

namespace telmir {

namespace {

// Process-wide flag behind sharingActive(): set when a requester starts capture in peerAccepted
// and cleared in end(), so another session on this computer can see that the screen is already
// shared.
std::atomic<bool> screenShared {false};

const QString askingText = QStringLiteral("好友 %1 请求您进行远程协助，您确认接受吗？");
const QString waitingText = QStringLiteral(" 远程协助等待对方确认！");
const QString runningText = QStringLiteral("远程协助进行中...");
const QString channelLostText = QStringLiteral("远程协助通道超时断开！");

} // namespace

RemoteSession::RemoteSession(ContactStore& users, CoreSender& sender, const QString& localSign, const QString& peerSign,
                             bool requester, const QString& bindAddress, Hooks hooks, ScreenShare* screen,
                             InputInjector* input)
    : users_(users), sender_(sender), ownSign_(localSign), peerSign_(peerSign), requester_(requester),
      hooks_(std::move(hooks)), screen_(screen), input_(input), bindAddress_(bindAddress)
{
    // A repeating timer: askFirstUpdate starts it, and repeatFirstRequest, updateArrived and end
    // stop it.
    firstRequestTimer_.setInterval(FirstUpdateRepeatMs);
    connect(&firstRequestTimer_, &QTimer::timeout, this, &RemoteSession::repeatFirstRequest);
    expiryTimer_.setSingleShot(true);
    expiryTimer_.setInterval(WaitingOffers::ExpiryMs);
    // A running session never expires. Otherwise the own user never answered (assistant still
    // Waiting), or the peer never did (requester Waiting, or assistant Accepted and waiting for
    // the requester's port). The requester cancels and the assistant refuses.
    connect(&expiryTimer_, &QTimer::timeout, this, [this] {
        if (running_)
            return;
        // Waiting for the peer's answer, or for the own user's.
        const bool ownUser = !requester_ && state_ == State::Waiting;
        abandon(ownUser ? QStringLiteral("远程协助请求等待超过一分钟，已自动拒绝！")
                        : QStringLiteral("对方一分钟内没有回应，远程协助已取消！"),
                requester_ ? Operation::RemoteCancel : Operation::RemoteRefuse);
    });
}

bool RemoteSession::openChannel()
{
    // An existing channel is reused and counts as open only if it got a port, so a second call
    // never builds a second channel.
    if (channel_)
        return channel_->localPort() != 0;
    // Empty until begin() has read the contact's address; without it the channel cannot be told
    // whom to expect.
    if (partnerAddress_.isEmpty())
        return false;
    channel_ = std::make_unique<StreamChannel>();
    // Only the contact may connect, from before the channel listens.
    channel_->expectPeer(partnerAddress_);
    // The channel's callbacks run on its threads: everything is handed to this thread.
    channel_->onData = [this](const char* payload, std::uint16_t length, const PeerAddress&) {
        // The payload pointer is valid only during the callback, so its bytes are copied into the
        // posted closure.
        handOver_.post([this, datagram = QByteArray(payload, length)] { controlArrived(datagram); });
    };
    channel_->onReceiveDone = [this](StreamChannel& channel, const QByteArray* object) {
        if (!object)
            return; // a file: not ours
        // copies of their own: the channel keeps and reuses its buffers on its thread
        const QByteArray name = channel.name();
        handOver_.post([this, content = QByteArray(object->constData(), object->size()),
                        name = QByteArray(name.constData(), name.size())] { updateArrived(content, name); });
    };
    // A finished or a failed send both free the screen source for the next update; a failed update
    // is simply dropped.
    channel_->onSendDone = [this](StreamChannel&) { handOver_.post([this] { sendDone(); }); };
    channel_->onSendFailed = [this](StreamChannel&, const QString&) { handOver_.post([this] { sendDone(); }); };
    // A disconnection and a stall both reach channelLost, which ends only a running session.
    channel_->onDisconnected = [this](DatagramChannel&) { handOver_.post([this] { channelLost(); }); };
    channel_->onStalled = [this](StreamChannel&) { handOver_.post([this] { channelLost(); }); };
    // Port 0 lets the system choose; the chosen port is what RemoteAccept announces.
    return channel_->open(bindAddress_, 0) && channel_->localPort() != 0;
}

RemoteSession::~RemoteSession()
{
    // end() runs first so the peer is told and capture stops while the channel and every member it
    // uses still exist.
    end();
    channel_.reset(); // stops its threads before anything it calls is gone
}

bool RemoteSession::sharingActive() { return screenShared; }

quint16 RemoteSession::localPort() const { return channel_ ? channel_->localPort() : 0; }

bool RemoteSession::begin()
{
    ContactRecord own;
    ContactRecord peer;
    // Both signs must be known; otherwise nothing is sent and no timer starts.
    if (!users_.get(ownSign_, own) || !users_.get(peerSign_, peer))
        return false;
    // Fixed for the whole session: fromPartner and the channel's expected peer both compare
    // against this address, even if the contact's address changes later.
    partnerAddress_ = peer.lanIp();
    expiryTimer_.start();
    // An assistant's session holds a waiting-offer ticket until accept() or end() releases it.
    if (!requester_)
        waiting_ = WaitingOffers::take(peerSign_);
    if (requester_) {
        setState(State::Waiting, waitingText);
        sendMessage(Operation::RemoteRequest);
    } else {
        setState(State::Waiting, askingText.arg(peer.nickName()));
    }
    return true;
}

void RemoteSession::accept()
{
    // Only the assistant accepts, and only once: after the first call the state is Accepted and
    // later calls return.
    if (requester_ || state_ != State::Waiting)
        return;
    waiting_.release();
    if (!openChannel()) {
        abandon(QStringLiteral("远程协助无法开始：通道无法打开"), Operation::RemoteRefuse);
        return;
    }
    // Restarted so the requester gets a full expiry period to answer with its own port.
    expiryTimer_.start(); // now for the requester's answer
    setState(State::Accepted, info_);
    // The accept carries this channel's port, which the requester needs to connect.
    sendMessage(Operation::RemoteAccept, {}, true);
}

void RemoteSession::abandon(const QString& text, Operation operation)
{
    // After end() nothing more is sent or shown.
    if (ended_)
        return;
    // The peer is told with the given operation, and active_ is cleared so end() adds neither a
    // second operation nor its own notice.
    sendMessage(operation);
    active_ = false;
    if (hooks_.notice)
        hooks_.notice(text);
    end();
    if (hooks_.closePage)
        hooks_.closePage();
}

bool RemoteSession::fromPartner(const QString& recordText) const
{
    // A record without an address passes; one naming any other address than partnerAddress_ is
    // ignored.
    const QString from = MessageRecord::fromText(recordText).text(u"Lanip");
    return from.isEmpty() || from == partnerAddress_;
}

void RemoteSession::sendMessage(Operation operation, const QByteArray& screenRect, bool withPort)
{
    MessageBuilder record(Function::RemoteAssistance, operation);
    record.set(u"UserSign", ownSign_);
    if (withPort)
        record.set(u"RemotePort", localPort());
    // Only the requester's answer carries the screen rectangle.
    if (!screenRect.isEmpty())
        record.setStream(u"ScreenRect", screenRect);
    sender_.sendToContact(record.text(), peerSign_);
}

void RemoteSession::handleEvent(const Event& data)
{
    // Contact changes carry no peer record, so they skip the address check.
    if (data.code != evContactChanged && !fromPartner(data.text)) {
        writeLog(QStringLiteral("A remote-assistance record of %1 came from another address than %2; ignored")
                     .arg(peerSign_, partnerAddress_));
        return;
    }
    switch (data.code) {
    case evRemoteAccepted:
        peerAccepted(data.text);
        break;
    case evRemoteRefused:
        peerEnded(QStringLiteral("对方拒绝了您的远程协助！"));
        break;
    case evRemoteCancelled:
        peerEnded(QStringLiteral("对方取消了远程协助！"));
        break;
    case evRemoteStopped:
        peerEnded(QStringLiteral("对方停止了远程协助！"));
        break;
    case evContactChanged: {
        ContactRecord peer;
        // Of the contact's changes, only going offline ends the session.
        if (users_.get(peerSign_, peer) && peer.status() == StatusOffline)
            peerEnded(QStringLiteral("对方下线了，强行中止远程协助！"));
        break;
    }
    default:
        break;
    }
}

void RemoteSession::peerAccepted(const QString& recordText)
{
    // The requester answers the assistant's accept once; the assistant takes the answer only
    // after its own user accepted.
    if (ended_ || running_ || state_ != (requester_ ? State::Waiting : State::Accepted))
        return;
    const MessageRecord record = MessageRecord::fromText(recordText);
    // A missing field reads as 0 and is ignored: the session keeps waiting and, if no valid accept
    // follows, expires.
    const int port = record.integer(u"RemotePort", 0);
    if (port <= 0 || port > 0xFFFF)
        return;
    std::optional<ScreenRect> screen;
    // Only the assistant reads a screen, because only the requester's answer carries one. For
    // example, a 10-by-10 rectangle is below MinScreenSide (16) and ends the session.
    if (!requester_) {
        const std::optional<QByteArray> bytes = record.stream(u"ScreenRect");
        screen = bytes ? decodeScreenRect(*bytes) : std::nullopt;
        if (!screen || !plausibleScreen(*screen)) {
            writeLog(QStringLiteral("%1 announced a screen no display has; the session ends").arg(peerSign_));
            abandon(QStringLiteral("对方的屏幕尺寸无效，远程协助中止！"), Operation::RemoteRefuse);
            return;
        }
    }
    if (!openChannel()) {
        abandon(QStringLiteral("远程协助无法开始：通道无法打开"),
                requester_ ? Operation::RemoteCancel : Operation::RemoteRefuse);
        return;
    }
    channel_->connect(partnerAddress_, quint16(port)); // the first side to connect wins
    // Until the connection is made the port check is skipped; askFirstUpdate waits for it later.
    if (channel_->connected() && channel_->peerPort() != quint16(port)) {
        // connected from the contact's address, but not from the port it announced
        writeLog(QStringLiteral("The remote-assistance channel with %1 was taken from port %2, not %3; it ends")
                     .arg(peerSign_)
                     .arg(channel_->peerPort())
                     .arg(port));
        abandon(channelLostText, requester_ ? Operation::RemoteCancel : Operation::RemoteRefuse);
        return;
    }
    // From here the session ends only by the local user, the peer or the channel.
    expiryTimer_.stop();
    running_ = true;
    setState(State::Running, runningText);
    if (requester_) {
        // Without a screen source the rectangle is 0,0,0,0. Its width 0 is below MinScreenSide, so
        // the assistant refuses it and the session ends there.
        const ScreenRect shared = screen_ ? screen_->startCapture() : ScreenRect {};
        sharing_ = screen_ != nullptr;
        screenShared = sharing_;
        remoteScreen_ = shared;
        // The requester's answer to the assistant's accept: the shared screen and this side's
        // port.
        sendMessage(Operation::RemoteAccept, encodeScreenRect(shared), true);
    } else {
        remoteScreen_ = *screen;
        emit viewerOpened(remoteScreen_);
        askFirstUpdate(0);
    }
}

void RemoteSession::askFirstUpdate(int tries)
{
    // Asked once the handshake is through, so that the requester's channel can carry the
    // answer; a peer that never completes it is asked anyway and times out as usual.
    if (!running_ || !channel_)
        return;
    // Waits at most HandshakeTries × HandshakeStep = 300 × 10 = 3000 ms before asking regardless.
    if (channel_->connected() || tries >= HandshakeTries) {
        sendControl(refreshRecord());
        firstRequestTimer_.start();
        return;
    }
    // With this object as context, the retry is dropped if the session is destroyed first.
    QTimer::singleShot(HandshakeStep, this, [this, tries] { askFirstUpdate(tries + 1); });
}

void RemoteSession::repeatFirstRequest()
{
    // An update on its way shows the request arrived; asking again would only cost a capture.
    // (One that arrived whole, and the session's end, stop the timer.)
    if (!running_ || !channel_ || channel_->received() > 0) {
        firstRequestTimer_.stop();
        return;
    }
    sendControl(refreshRecord());
}

void RemoteSession::peerEnded(const QString& text)
{
    // Cleared so end() does not send the peer an operation back, since the session already ended
    // on its side.
    if (ended_)
        return;
    active_ = false;
    if (hooks_.notice)
        hooks_.notice(text);
    end();
    if (hooks_.closePage)
        hooks_.closePage();
}

void RemoteSession::end()
{
    if (ended_)
        return;
    // Set first, so calls made again from hooks or from the destructor return at once.
    ended_ = true;
    firstRequestTimer_.stop();
    expiryTimer_.stop();
    waiting_.release();
    // Only the side that started capture stops it.
    if (sharing_) {
        screen_->stopCapture();
        sharing_ = false;
        screenShared = false;
    }
    // active_ still set means the local user ended it. A running session sends Stop, a waiting
    // requester Cancel, and a waiting assistant Refuse.
    if (active_) {
        QString text;
        if (running_) {
            text = QStringLiteral("您停止了远程协助！");
            sendMessage(Operation::RemoteStop);
        } else if (requester_) {
            text = QStringLiteral("您取消了远程协助！");
            sendMessage(Operation::RemoteCancel);
        } else {
            text = QStringLiteral("您拒绝了远程协助！");
            sendMessage(Operation::RemoteRefuse);
        }
        if (hooks_.notice)
            hooks_.notice(text);
    }
    running_ = false;
    if (channel_)
        channel_->close(); // not running any more: the disconnection shows nothing
    // Keeps the last info text; the emitted stateChanged lets the owner recheck sharing.
    setState(State::Ended, info_);
}

void RemoteSession::sendControl(const QByteArray& record)
{
    // An empty record is the viewer's request to close, not data.
    if (record.isEmpty()) {
        if (hooks_.closePage)
            hooks_.closePage();
        return;
    }
    // Anything else is dropped silently: before running, without a channel, or too large for one
    // datagram.
    if (running_ && channel_ && record.size() <= DatagramChannel::MaxDataBytes)
        channel_->sendData(record.constData(), std::uint16_t(record.size()));
}

void RemoteSession::clipboardChanged(const QString& text)
{
    // Text that just arrived from the peer was kept in lastClipboard_, so setting it locally is
    // not echoed back. The comparison ignores case, so text that differs only in case is not sent
    // either.
    if (!running_ || text.isEmpty() || text.compare(lastClipboard_, Qt::CaseInsensitive) == 0)
        return;
    sendControl(clipboardRecord(text));
}

bool RemoteSession::sendUpdate(const QByteArray& jpeg, const ScreenRect& rect, qint64 cursorIndex)
{
    // Only a running requester sends updates.
    if (!running_ || !requester_)
        return false;
    ScreenUpdate update;
    update.cursorIndex = cursorIndex;
    update.rect = rect;
    if (screen_)
        screen_->pointer(update.mouseLeft, update.mouseTop);
    if (channel_ && channel_->sendStream(jpeg, updateRecord(update)))
        return true;
    // sendStream refused it, so no sendDone will follow; making the source ready keeps updates
    // flowing.
    if (screen_)
        screen_->setReady(); // an update still in flight: this one is lost
    return false;
}

void RemoteSession::controlArrived(const QByteArray& datagram)
{
    // Datagrams outside a running session, and ones that do not parse, are dropped.
    if (!running_)
        return;
    const std::optional<ControlRecord> control = parseControlRecord(datagram);
    if (!control)
        return;
    // Only the sharing side takes input and screen requests: an assistant's computer never
    // obeys the computer it looks at.
    switch (control->kind) {
    case ControlKind::Clipboard:
        // Clipboard text goes both ways; it is kept so the local change it causes is not sent
        // back.
        lastClipboard_ = control->clipboard;
        if (hooks_.setClipboard)
            hooks_.setClipboard(control->clipboard);
        break;
    case ControlKind::Keyboard:
        if (sharing_ && input_)
            input_->injectKey(control->key & 0xFF, control->down);
        break;
    case ControlKind::Mouse:
        if (sharing_ && input_)
            input_->injectMouse(control->mouseFlags, control->wheel, control->x, control->y);
        break;
    case ControlKind::SetColor:
        // sharing_ is set only when screen_ is non-null, so screen_ is valid here.
        if (sharing_)
            screen_->setColorLevel(control->level);
        break;
    case ControlKind::Refresh:
        if (sharing_)
            screen_->setReady();
        break;
    }
}

void RemoteSession::updateArrived(const QByteArray& content, const QByteArray& name)
{
    if (!running_ || requester_)
        return;
    // Any arrived update stops the repeated request, even one whose name does not parse.
    firstRequestTimer_.stop();
    const std::optional<ScreenUpdate> update = parseUpdateRecord(name);
    if (update)
        emit updateReceived(content, *update);
}

void RemoteSession::sendDone()
{
    // One update in flight: each finished send frees the source for the next one.
    if (running_ && sharing_)
        screen_->setReady();
}

void RemoteSession::channelLost()
{
    // Before running, the expiry timer ends the session instead.
    if (running_)
        peerEnded(channelLostText);
}

void RemoteSession::setState(State state, const QString& info)
{
    state_ = state;
    info_ = info;
    emit stateChanged();
}

} // namespace telmir
