#pragma once
#include "transport/chunk_layout.h"
#include "transport/chunk_sink.h"
#include "transport/chunk_source.h"
#include "transport/send_pacer.h"
#include "transport/stream_window.h"
#include "transport/datagram_channel.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace telmir {

// Moves whole objects over a connected channel: an in-memory object (a picture, a screen
// update, a video frame) with sendStream, or a file with sendFile. One object travels in each
// direction at a time. The object is cut into chunks of chunkSize bytes; the receiver asks for
// windows of chunks (see StreamWindow) and acknowledges each one; when it has them all it
// says so, the sender confirms, and both sides get their callback.
//
// Use from the user-interface thread: Open, connect (or wait for the peer to connect),
// sendStream / sendFile; they return false when an object is still on its way, when the
// channel is not connected, or when the object or its name is too large (onError, kind 1).
//
// Callbacks and their threads (all optional; no lock of the channel is held while they run,
// and none may destroy the channel; hand work for windows to the user-interface thread):
// - onFileBegin (receive thread): a file is announced. set `path` and return true to receive
//   it into that file (an existing file is replaced); return false to refuse it, and the
//   channel receives nothing of it. Without onFileBegin objects are received in memory.
// - onReceiveDone (receive thread): an object arrived whole. `object` is the in-memory
//   object, valid during the call, or nullptr for a file (it is complete and closed). name()
//   gives the object's name during the call.
// - onSendDone (receive thread): the peer has the whole object; the next one may be sent.
// - onSendFailed (receive or timer thread): the object accepted by sendStream / sendFile
//   cannot be delivered: nobody answered its header after HeaderTries tries a second apart
//   (the peer refused it or is gone), the file could not be read, or the receiver stalled
//   (below). The reason is also reported through onError (kind 1). The slot is free again:
//   the next object may be sent.
// - onReceiveFailed (receive or timer thread): the object being received is given up: it
//   cannot be written, its header is refused, or the sender stalled (below). The reason is
//   also reported through onError (kind 2).
// - onStalled (receive or timer thread): an object made no progress for StallTimeoutMs while
//   the peer still answered pings: no new chunk came to the receiver, or no new
//   acknowledgement to the sender. Called before onSendFailed / onReceiveFailed of that object.
// - onSendProgress / onReceiveProgress (timer thread, every 500 ms while objects travel):
//   position and count scaled to at most 65535, and the speed in bytes per second.
// - onData, onDisconnected, onError: see DatagramChannel.
class StreamChannel : public DatagramChannel {
public:
    using SendDoneCallback = std::function<void(StreamChannel& sender)>;
    using SendFailedCallback = std::function<void(StreamChannel& sender, const QString& reason)>;
    using StalledCallback = std::function<void(StreamChannel& sender)>;
    using FileBeginCallback = std::function<bool(StreamChannel& sender, QString& path, std::uint64_t size)>;
    using ReceiveDoneCallback = std::function<void(StreamChannel& sender, const QByteArray* object)>;
    using ProgressCallback = std::function<void(std::uint32_t position, std::uint32_t count, std::uint64_t speed)>;

    static constexpr std::uint16_t DefaultChunkSize = 984;
    static constexpr std::uint16_t RequestInterval = 300; // ms without a request
    static constexpr std::uint16_t ProgressInterval = 500;
    // An object header is sent this many times, HeaderInterval ms apart, before a send that
    // no request answers fails.
    static constexpr int HeaderTries = 5;
    static constexpr std::uint16_t HeaderInterval = 1000;
    // An object without progress this long is given up on both sides (see onStalled).
    static constexpr std::uint32_t StallTimeoutMs = 30000;
    // Received headers beyond these are refused (onError, kind 2): more chunk states than any
    // object this channel would send, or an in-memory object larger than this setting (set it
    // before Open; files are not limited by it).
    static constexpr std::uint32_t MaxReceiveChunks = 1u << 23;
    std::uint64_t maxMemoryObjectBytes = 64ull << 20;
    // A file that onFileBegin names and that exists keeps its whole chunks, and only the rest
    // is asked for (set before Open). Off: the file is replaced.
    bool resumePartialFiles = false;

    explicit StreamChannel(TimerClock& clock = TimerClock::system(), const QString& identifier = {});
    ~StreamChannel() override;

    // Copies `content` as the next object to send, named `name`.
    bool sendStream(const QByteArray& content, const QByteArray& name);
    // Sends the file at `path`; its name on the wire is the UTF-8 of `namePrefix` followed
    // by the file's name without its folders.
    bool sendFile(const QString& path, const QString& namePrefix);
    void disconnect() override;

    // Chunk size for the next object sent; a received header's chunk size is adopted.
    std::uint16_t chunkSize() const;
    void setChunkSize(std::uint16_t chunkSize);
    // The name of the object being (or last) received.
    QByteArray name() const;

    // How often each way of making good a loss was taken, for diagnostics.
    struct Statistics {
        std::uint64_t requestTimeouts = 0;  // receiver: no request for the request interval
        std::uint64_t repeatedRequests = 0; // receiver: asked again after a short silence
        std::uint64_t overtakenResends = 0; // sender: a chunk overtaken three times
        std::uint64_t stallResends = 0;     // sender: chunks in flight sent again after silence
        std::uint64_t headerRepeats = 0;
    };
    Statistics statistics() const;

    // Flow-control state, for tests and diagnostics.
    std::uint8_t phase() const;
    std::uint16_t window() const;
    std::uint32_t received() const;
    std::uint32_t acknowledged() const;
    bool sending() const;
    // Receiving a file: the bytes from its start that are received and written to it, so that
    // an interrupted file may be resumed from there (chunks arrive out of order).
    std::uint64_t writtenPrefix() const;
    // Sending: the bytes the receiver held already when it asked first (a resumed file).
    std::uint64_t resumedBytes() const;

    SendDoneCallback onSendDone;
    SendFailedCallback onSendFailed;
    SendFailedCallback onReceiveFailed;
    StalledCallback onStalled;
    FileBeginCallback onFileBegin;
    ReceiveDoneCallback onReceiveDone;
    ProgressCallback onSendProgress;
    ProgressCallback onReceiveProgress;

protected:
    void handleStreamPacket(const packet::Packet& packet, ChannelLock& lock) override;
    void opened(int socket) override;

private:
    enum class ReceiveState { Idle, Receiving, Complete };

    // sending side (stream_channel_send.cpp)
    bool sendObject(ChannelLock& lock, const QByteArray& name, QString& error);
    void queueHeader(ChannelLock& lock);
    void handleRequest(const packet::Packet& packet, ChannelLock& lock);
    void handleAck(const packet::Packet& packet, ChannelLock& lock);
    void handleObjectComplete(ChannelLock& lock);
    void pump(ChannelLock& lock);
    bool queueChunk(ChannelLock& lock, std::uint32_t index);
    void failSend(ChannelLock& lock, const QString& message, bool stalled = false);
    // Reports a send failure recorded while handling, once the handling is done.
    void reportSendFailure(ChannelLock& lock);
    void endSend(ChannelLock& lock);
    void resendFired();
    void headerFired();
    // Whether a chunk at or after `start` is not acknowledged yet.
    bool unacknowledgedFrom(std::uint32_t start) const;
    bool chunkAcked(std::uint32_t index) const { return index >= sendStates_.size() || sendStates_[index] == 3; }

    // receiving side (stream_channel_receive.cpp)
    void handleHeader(const packet::Packet& packet, ChannelLock& lock);
    bool isRepeatedHeader(const ChunkLayout& layout, const char* name, std::uint16_t nameLength) const;
    void handleChunk(const packet::Packet& packet, ChannelLock& lock);
    void handleCompletionAck(ChannelLock& lock);
    void requestChunks(ChannelLock& lock, std::uint32_t start);
    void sendRequest(ChannelLock& lock, std::uint16_t window, std::uint32_t start);
    void sendComplete(ChannelLock& lock);
    void finishReceive(ChannelLock& lock);
    void failReceive(ChannelLock& lock, const QString& message, bool stalled = false);
    void reportReceiveFailure(ChannelLock& lock, const QString& message, bool stalled = false);
    std::uint32_t restartIndex() const;
    void requestFired();
    void repeatRequestFired();

    void progressFired();
    void updateProgressTimer();

    std::atomic<std::uint16_t> chunkSize_ {DefaultChunkSize};

    TimerItem* requestTimer_;
    TimerItem* progressTimer_;
    TimerItem* resendTimer_;
    TimerItem* headerTimer_;
    TimerItem* repeatTimer_;

    // sending side
    bool sending_ = false;
    ChunkSource source_;
    QByteArray sendName_;
    ChunkLayout sendLayout_;
    std::vector<std::uint8_t> sendStates_; // 0 not sent, 1 sent, 3 acknowledged
    std::uint32_t sentOnce_ = 0;           // chunks sent at least once
    std::uint32_t resumedChunks_ = 0;      // the receiver held these when it asked first
    std::uint32_t acknowledged_ = 0;
    std::uint32_t ackedSinceReport_ = 0;
    bool requestSeen_ = false;
    int headerTries_ = 0; // headers sent for the object so far
    std::uint32_t serveNext_ = 0;
    std::uint32_t serveLeft_ = 0; // chunks the last request still asks for
    SendPacer pacer_;
    std::uint32_t lastProgressTick_ = 0;
    std::uint32_t resendAfterMs_ = 0;
    std::uint32_t stalls_ = 0;           // in a row, without an acknowledgement between
    std::uint32_t lastSendProgress_ = 0; // tick of the header or of the last new acknowledgement
    QString sendFailure_;
    bool sendStalled_ = false;

    // receiving side
    ReceiveState receiveState_ = ReceiveState::Idle;
    std::uint64_t receiveGeneration_ = 0; // counts headers taken
    QByteArray name_;
    ChunkLayout receiveLayout_;
    std::vector<std::uint8_t> receiveStates_; // 0 missing, 3 received
    std::uint32_t received_ = 0;
    std::uint32_t receivedSinceReport_ = 0;
    std::uint32_t lowestMissing_ = 0;
    std::uint32_t lastArrival_ = 0;         // tick of the last chunk, or of the last request
    std::uint32_t lastReceiveProgress_ = 0; // tick of the header taken or of the last new chunk
    std::uint32_t repeatAfterMs_ = 0;       // silence after which the request is repeated
    StreamWindow window_;
    ChunkSink sink_;

    Statistics statistics_;
};

} // namespace telmir
