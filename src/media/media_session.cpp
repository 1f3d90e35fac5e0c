/*
 * Runs one video chat with one contact. The constructor looks up both contacts, subscribes to the
 * peer's media events and starts a one-shot expiry timer. The initiator then sends the request,
 * while the receiver takes a waiting-offer ticket. Events reach onEvent, which drops records
 * naming any address but the one fixed at start and leads to peerAccepted or ended. The session
 * runs only after a MediaAccept names a valid port, the channel connects and the ConnectPauseMs
 * timer fires; from then ownFrame sends capture frames and peerFrame feeds the remote playback.
 * ended() marks the session inactive, close() posts onClosed so the owner destroys it, and the
 * destructor answers the peer while the session is still active.
 */
#include "media_session.h"

#include "codec/message_record.h"
#include "codec/protocol_numbers.h"
#include "codec/share.h"
#include "core/core_sender.h"
#include "core/event_codes.h"
#include "media/video_capture.h"
#include "store/contact_store.h"

#include <QTimer>

namespace telmir {

namespace {
// The connect handshake goes ahead of the own answer, so the peer's channel is already
// connected when the answer reaches it.
constexpr int ConnectPauseMs = 100;
// Each frame sent while sent_ is still below this count requests a key frame: with 5, requests
// follow the first four sent frames.
constexpr std::uint64_t StartKeyFrames = 5;
} // namespace

MediaSession::MediaSession(const MediaServices& services, const QString& peerSign, bool initiator)
    : services_(services), peerSign_(peerSign), initiator_(initiator)
{
    // busy_ is set before any lookup, so even a session whose contacts are unknown counts as busy
    // until its destructor clears it.
    busy_ = true;
    // Peer pictures are passed on only while running_, so pictures decoded after the session stops
    // reach no one.
    remote_.setOnPicture([this](const QImage& picture) {
        if (running_ && onPeerPicture)
            onPeerPicture(picture);
    });
    // The own preview is forwarded whatever the state, so the user sees the camera before the
    // session runs.
    preview_.setOnPicture([this](const QImage& picture) {
        if (onOwnPicture)
            onOwnPicture(picture);
    });
    // The destructor clears this callback first, so ownFrame cannot run on a session being torn
    // down.
    services_.capture.setOnFrame([this](const QByteArray& frame, bool keyFrame) { ownFrame(frame, keyFrame); });

    ContactRecord own, peer;
    // With either contact unknown the constructor stops here: no address, no subscription, no
    // expiry and no request, so only close or destruction ends the session.
    if (!services_.users.get(services_.ownSign, own) || !services_.users.get(peerSign_, peer))
        return;
    // The peer's LAN address is fixed here; later records and channel peers are compared against
    // it.
    partnerAddress_ = peer.lanIp();
    subscription_ = services_.events.subscribe(tcMedia, peerSign_, [this](const Event& data) { onEvent(data); });
    expiry_.setSingleShot(true);
    expiry_.setInterval(WaitingOffers::ExpiryMs);
    // guard_ as context drops the timeout with the session. The timeout does nothing once the
    // session runs, is closing or has ended; otherwise the initiator cancels and the receiver
    // refuses.
    QObject::connect(&expiry_, &QTimer::timeout, &guard_, [this] {
        if (running_ || closing_ || !active_)
            return;
        send(MessageBuilder(Function::Media, initiator_ ? Operation::MediaCancel : Operation::MediaRefuse)
                 .set(u"UserSign", services_.ownSign)
                 .text());
        // An initiator, or a receiver that already accepted, was waiting for the peer, so
        // RequestExpired; a receiver whose user never answered gets OfferExpired.
        ended(initiator_ || accepted_ ? medianotice::RequestExpired : medianotice::OfferExpired);
    });
    // The same timer later waits for the initiator's answer (accept restarts it) and is stopped
    // once a valid answer arrives.
    expiry_.start();
    // The initiator asks at once; the receiver holds a WaitingOffers ticket until its user answers
    // or the session ends.
    if (initiator_)
        send(MessageBuilder(Function::Media, Operation::MediaRequest).set(u"UserSign", services_.ownSign).text());
    else
        waiting_ = WaitingOffers::take(peerSign_);
}

bool MediaSession::openChannel()
{
    // A second call reuses the channel and reports success only if that channel got a local port.
    if (channel_)
        return channel_->localPort() != 0;
    // An empty address means the constructor's contact lookup failed.
    if (partnerAddress_.isEmpty())
        return false;
    channel_ = std::make_unique<StreamChannel>();
    // Only the contact may connect, from before the channel listens.
    channel_->expectPeer(partnerAddress_);
    // Only completed objects named VideoStreamName count as peer frames; a null object or any
    // other name is ignored.
    channel_->onReceiveDone = [this](StreamChannel& channel, const QByteArray* object) {
        if (object && channel.name().compare(VideoStreamName, Qt::CaseInsensitive) == 0)
            peerFrame(*object);
    };
    // Disconnect and stall are reported on the channel's threads, so channelLost is posted through
    // handOver_ to run on this session's thread.
    channel_->onDisconnected = [this](DatagramChannel&) { handOver_.post([this] { channelLost(); }); };
    channel_->onStalled = [this](StreamChannel&) { handOver_.post([this] { channelLost(); }); };
    // Port 0 lets the system choose a free port; a channel that opens but still reports port 0
    // counts as a failure.
    if (channel_->open(services_.bindAddress, 0) && channel_->localPort() != 0)
        return true;
    writeLog(QStringLiteral("The video channel could not be opened on %1.").arg(services_.bindAddress));
    return false;
}

void MediaSession::channelLost()
{
    // Only a running session ends here, and running_ is cleared first, so a disconnect followed by
    // a stall ends it once.
    if (running_) {
        running_ = false;
        ended(medianotice::ChannelLost);
    }
}

MediaSession::~MediaSession()
{
    // Sending stops before the frame callback is cleared, so no frame goes out while the session
    // is torn down.
    sendVideo_ = false;
    services_.capture.setOnFrame({}); // waits for a frame being handed over
    // The capture is stopped only if it was available when this session started it.
    if (startedCapture_)
        services_.capture.stopVideoCapture();
    busy_ = false;
    // Only an active session answers, with what matches its state: running stops, an initiator
    // cancels and a receiver refuses. After ended() the peer already knows, so nothing is sent.
    if (active_) {
        Operation answer;
        if (running_) {
            notice(medianotice::YouStopped);
            answer = Operation::MediaStop;
        } else if (initiator_) {
            notice(medianotice::YouCancelled);
            answer = Operation::MediaCancel;
        } else {
            notice(medianotice::YouRefused);
            answer = Operation::MediaRefuse;
        }
        send(MessageBuilder(Function::Media, answer).set(u"UserSign", services_.ownSign).text());
    }
    running_ = false;
    // Unsubscribing ends onEvent calls before the channel is closed.
    services_.events.unsubscribe(subscription_);
    if (channel_)
        channel_->close();
}

MediaSession::State MediaSession::state() const
{
    // Closing or inactive wins over running, so a session mid-shutdown reports Ended.
    if (!active_ || closing_)
        return State::Ended;
    if (running_)
        return State::Running;
    return accepted_ ? State::Accepted : State::Waiting;
}

MediaSession::Statistics MediaSession::statistics() const
{
    // receiveRate stays 0 unless the session runs.
    Statistics result {sent_, received_, dropped_, 0};
    if (running_) {
        // Example: 300 frames over 12 seconds give 25 a second. received_ may include frames that
        // arrived during the connect pause, before runningSince_.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - runningSince_).count();
        if (seconds > 0)
            result.receiveRate = double(result.received) / seconds;
    }
    return result;
}

void MediaSession::accept()
{
    // Only the receiver accepts, once, before running, while active and not closing.
    if (initiator_ || accepted_ || running_ || closing_ || !active_)
        return;
    accepted_ = true;
    // The ticket is released as soon as the user answers, even if what follows fails.
    waiting_.release();
    ContactRecord peer;
    if (!services_.users.get(peerSign_, peer))
        return;
    // The channel must listen before the MediaAccept announces its port.
    if (!openChannel()) {
        send(MessageBuilder(Function::Media, Operation::MediaRefuse).set(u"UserSign", services_.ownSign).text());
        ended(QStringLiteral("语音视频无法开始：通道无法打开"));
        return;
    }
    expiry_.start(); // now for the initiator's answer
    startOwnVideo();
}

void MediaSession::startOwnVideo()
{
    // The preview is ready before the capture's first (key) frame.
    const QByteArray blob = services_.capture.writeMediaType();
    preview_.startPlayback(blob); // an empty blob (no camera) starts nothing
    services_.capture.startVideoCapture();
    services_.capture.requestKeyFrame(); // the capture may already run for another user
    startedCapture_ = services_.capture.available();
    // The MediaAccept carries the local port and the own media type. The receiver sends it on
    // accept; the initiator sends it when the pause ends, and the receiver's peerAccepted takes it
    // as the answer.
    send(MessageBuilder(Function::Media, Operation::MediaAccept)
             .set(u"UserSign", services_.ownSign)
             .set(u"MediaPort", channelPort())
             .setStream(u"VMediaTypes", blob)
             .text());
}

void MediaSession::close()
{
    // Repeated calls do nothing, so ended() may call close after the user already did.
    if (closing_)
        return;
    closing_ = true;
    // The chat window hides its video page; the owner frees the session.
    services_.events.postToChat(evMediaStopped, peerSign_);
    // onClosed is posted rather than called, because the owner destroys the session in it while
    // close may be running inside this session's own methods.
    handOver_.post([this] {
        if (onClosed)
            onClosed();
    });
}

void MediaSession::ended(const QString& text)
{
    // Clearing active_ first keeps the destructor from sending a second answer.
    active_ = false;
    expiry_.stop();
    waiting_.release();
    notice(text);
    close();
}

void MediaSession::onEvent(const Event& data)
{
    // After close, events change nothing.
    if (closing_)
        return;
    // Contact-change events are exempt from the address check. Other records are dropped only when
    // they name an address other than partnerAddress_; a record without Lanip passes.
    if (data.code != evContactChanged) {
        const QString from = MessageRecord::fromText(data.text).text(u"Lanip");
        if (!from.isEmpty() && from != partnerAddress_) {
            writeLog(QStringLiteral("A video record of %1 came from %2, not from its address %3; ignored")
                         .arg(peerSign_, from, partnerAddress_));
            return;
        }
    }
    switch (data.code) {
    case evMediaAccepted:
        peerAccepted(data.text);
        break;
    case evMediaRefused:
        ended(medianotice::PeerRefused);
        break;
    case evMediaCancelled:
        ended(medianotice::PeerCancelled);
        break;
    case evMediaStopped:
        ended(medianotice::PeerStopped);
        break;
    case evContactChanged: {
        ContactRecord peer;
        // Only going offline ends the session; other contact changes are ignored.
        if (services_.users.get(peerSign_, peer) && peer.status() == StatusOffline)
            ended(medianotice::PeerWentOffline);
        break;
    }
    default:
        break;
    }
}

void MediaSession::peerAccepted(const QString& recordText)
{
    const MessageRecord record = MessageRecord::fromText(recordText);
    // Only an answer to what this side did: the receiver accepts first, the initiator answers.
    if (peerAnswered_ || (!initiator_ && !accepted_))
        return;
    // A missing MediaPort reads as 0 and is rejected; only 1 to 65535 is used.
    const int port = record.integer(u"MediaPort", 0);
    if (port <= 0 || port >= 65536)
        return;
    // peerAnswered_ is set only after the port check, so a malformed answer does not block a valid
    // one.
    peerAnswered_ = true;
    expiry_.stop();
    // The initiator opens its channel here; the receiver reuses the one opened on accept.
    if (!openChannel()) {
        send(MessageBuilder(Function::Media, initiator_ ? Operation::MediaCancel : Operation::MediaRefuse)
                 .set(u"UserSign", services_.ownSign)
                 .text());
        ended(QStringLiteral("语音视频无法开始：通道无法打开"));
        return;
    }
    channel_->connect(partnerAddress_, std::uint16_t(port));
    if (channel_->connected() && channel_->peerPort() != port) {
        // connected from the contact's address, but not from the port it announced
        writeLog(QStringLiteral("The video channel with %1 was taken from port %2, not %3; it ends")
                     .arg(peerSign_)
                     .arg(channel_->peerPort())
                     .arg(port));
        send(MessageBuilder(Function::Media, initiator_ ? Operation::MediaCancel : Operation::MediaRefuse)
                 .set(u"UserSign", services_.ownSign)
                 .text());
        ended(medianotice::ChannelLost);
        return;
    }
    // The playback starts at once: the peer may send its first frames before the pause is over.
    const QByteArray blob = record.stream(u"VMediaTypes").value_or(QByteArray());
    QString error;
    // An empty blob (the peer has no camera) fails quietly; only a non-empty blob that cannot play
    // brings a notice.
    if (!remote_.startPlayback(blob, &error) && !blob.isEmpty())
        notice(QStringLiteral("对方的视频无法播放：%1").arg(error));
    // The pause runs under guard_, and it checks closing_ and active_ again because the peer may
    // end the session meanwhile.
    QTimer::singleShot(ConnectPauseMs, &guard_, [this] {
        if (closing_ || !active_)
            return;
        runningSince_ = std::chrono::steady_clock::now();
        running_ = true;
        // The initiator starts its capture only now, and its MediaAccept sent from there is what
        // the receiver waits for.
        if (initiator_)
            startOwnVideo();
        if (onRunning)
            onRunning();
    });
}

void MediaSession::notice(const QString& text)
{
    if (services_.notice)
        services_.notice(peerSign_, text);
}

void MediaSession::send(const QString& record) { services_.sender.sendToContact(record, peerSign_); }

void MediaSession::ownFrame(const QByteArray& frame, bool keyFrame)
{
    // The preview is fed every frame, even before running or while sending is off.
    preview_.feedFrame(frame);
    if (!running_ || !sendVideo_)
        return;
    // A frame that follows a dropped one would decode against a picture the peer never got:
    // send nothing until the next key frame, and ask for it at once.
    if (needKeyFrame_ && !keyFrame) {
        ++dropped_;
        services_.capture.requestKeyFrame();
        return;
    }
    // needKeyFrame_ starts true, so the first frame sent is a key frame. Example: K and P1 go out,
    // P2 fails and is dropped, P3 is dropped with another request, and the next key frame goes out
    // and clears the flag.
    if (channel_ && channel_->sendStream(frame, VideoStreamName)) {
        ++sent_;
        needKeyFrame_ = false;
        // The first frames go as key frames: the peer may have missed the very first while
        // its playback was being set up, and it cannot ask for another.
        if (sent_ < StartKeyFrames)
            services_.capture.requestKeyFrame();
    } else {
        ++dropped_;
        needKeyFrame_ = true;
        services_.capture.requestKeyFrame();
    }
}

void MediaSession::peerFrame(const QByteArray& frame)
{
    // Counted before decoding, so frames the playback cannot decode still count.
    ++received_;
    remote_.feedFrame(frame);
}

} // namespace telmir
