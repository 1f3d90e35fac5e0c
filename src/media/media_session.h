#pragma once
#include "core/event_bus.h"
#include "core/waiting_offers.h"
#include "media/video_playback.h"
#include "transport/stream_channel.h"
#include "transport/thread_hand_over.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace telmir {

class ContactStore;
class CoreSender;
class VideoCapture;

// Texts of the media session, as the chat window shows them.
namespace medianotice {
inline const QString Busy = QStringLiteral(" 语音视频设备正在使用中");
inline const QString BusyAnswered = QStringLiteral("语音视频设备正在使用中!");
inline const QString PeerOffline = QStringLiteral(" 对方已经下线语音视频无法回应");
inline const QString PeerRefused = QStringLiteral("对方拒绝了您的视频！");
inline const QString PeerCancelled = QStringLiteral("对方取消了视频！");
inline const QString PeerStopped = QStringLiteral("对方停止了视频！");
inline const QString ChannelLost = QStringLiteral("语音视频通道超时断开！");
inline const QString PeerWentOffline = QStringLiteral("对方下线了，强行中止视频！");
inline const QString YouStopped = QStringLiteral("您停止了语音视频！");
inline const QString YouCancelled = QStringLiteral("您取消了语音视频！");
inline const QString YouRefused = QStringLiteral("您拒绝了语音视频！");
inline const QString RequestExpired = QStringLiteral("对方一分钟内没有回应，视频已取消！");
inline const QString OfferExpired = QStringLiteral("视频请求等待超过一分钟，已自动拒绝！");
} // namespace medianotice

// The name of every video frame on the stream channel.
inline const QByteArray VideoStreamName = QByteArrayLiteral("VideoStream");

// What a session works with: the stores and send path of the engine, the shared capture, and
// where its notices go (the chat window of the peer).
struct MediaServices {
    ContactStore& users;
    EventBus& events;
    CoreSender& sender;
    VideoCapture& capture;
    QString ownSign;
    QString bindAddress = QStringLiteral("0.0.0.0");
    std::function<void(const QString& sign, const QString& text)> notice;
};

// One video chat with one contact, headless: the negotiation of function 1007, the stream
// channel that carries the frames both ways, and the two playbacks (the peer's frames and the
// own preview). Only one exists in the program at a time (busy()). Created and destroyed on
// the user-interface thread; destroying it ends the session and tells the peer while it is
// active.
//
// The session belongs to the contact's address as it was when it began: its channel is opened
// only when needed (the receiver's when its user accepts, the initiator's on the answer) and
// told whom to expect before it listens; the peer's records count only from that address. A
// session that does not run yet expires after a minute.
class MediaSession {
public:
    enum class State { Waiting, Accepted, Running, Ended };

    struct Statistics {
        std::uint64_t sent = 0;
        std::uint64_t received = 0;
        std::uint64_t dropped = 0; // own frames not sent: the channel was busy, or no key frame yet
        double receiveRate = 0;    // received frames a second since the session runs
    };

    // Opens the channel and, on the initiator's side, sends the request.
    MediaSession(const MediaServices& services, const QString& peerSign, bool initiator);
    ~MediaSession();
    MediaSession(const MediaSession&) = delete;
    MediaSession& operator=(const MediaSession&) = delete;

    // A media session exists in this program.
    static bool busy() { return busy_; }

    // The receiving user accepts: the capture and preview start and the answer goes out.
    void accept();
    // The user closes the session (refuse, cancel or stop): the owner is asked to destroy it.
    void close();
    void setSendVideo(bool send) { sendVideo_ = send; }
    void swap() { swapped_ = !swapped_; }

    const QString& peerSign() const { return peerSign_; }
    bool initiator() const { return initiator_; }
    bool active() const { return active_; }
    bool running() const { return running_; }
    bool swapped() const { return swapped_; }
    State state() const;
    Statistics statistics() const;
    std::uint16_t channelPort() const { return channel_ ? channel_->localPort() : 0; }
    QImage lastPeerPicture() const { return remote_.lastPicture(); }
    QImage lastOwnPicture() const { return preview_.lastPicture(); }

    // Set right after creation. onClosed (user-interface thread): the session has ended and
    // its owner should destroy it. The picture callbacks run on the decoding threads.
    std::function<void()> onClosed;
    // (user-interface thread) both sides have agreed and the frames flow.
    std::function<void()> onRunning;
    std::function<void(const QImage&)> onPeerPicture;
    std::function<void(const QImage&)> onOwnPicture;

private:
    void onEvent(const Event& data);
    void peerAccepted(const QString& recordText);
    void startOwnVideo(); // capture, preview, and the own MediaAccept
    void ended(const QString& notice);
    void notice(const QString& text);
    void send(const QString& record);
    void ownFrame(const QByteArray& frame, bool keyFrame);
    void peerFrame(const QByteArray& frame);
    // Opens the channel for the peer's address; false when it cannot be opened.
    bool openChannel();
    void channelLost();

    static inline std::atomic<bool> busy_ {false};

    MediaServices services_;
    QString peerSign_;
    QString partnerAddress_; // the contact's address when the session began
    bool initiator_ = false;
    std::atomic<bool> active_ {true};
    std::atomic<bool> running_ {false};
    std::atomic<bool> sendVideo_ {true};
    std::atomic<bool> swapped_ {false};
    bool accepted_ = false;
    bool peerAnswered_ = false;
    bool startedCapture_ = false;
    bool closing_ = false;
    std::atomic<bool> needKeyFrame_ {true};
    std::atomic<std::uint64_t> sent_ {0}, received_ {0}, dropped_ {0};
    std::chrono::steady_clock::time_point runningSince_;

    QObject guard_; // queued work for this session dies with it
    QTimer expiry_;
    WaitingOffers::Ticket waiting_; // receiver: until its user answers
    // what the channel's threads hand to this thread; dropped with the session too
    ThreadHandOver handOver_;
    SubscriptionHandle subscription_;
    VideoPlayback remote_;
    VideoPlayback preview_;
    std::unique_ptr<StreamChannel> channel_; // destroyed first: its threads feed the playbacks
};

} // namespace telmir
