#pragma once
#include "transport/chunk_layout.h"
#include "transport/chunk_sink.h"
#include "transport/chunk_source.h"
#include "transport/send_pacer.h"
#include "transport/stream_window.h"
#include "transport/udp_server.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// Moves whole objects over a connected channel: an in-memory object (a picture, a screen
// update, a video frame) with SendStream, or a file with SendFile. One object travels in each
// direction at a time. The object is cut into chunks of ChunkSize bytes; the receiver asks for
// windows of chunks (see TStreamWindow) and acknowledges each one; when it has them all it
// says so, the sender confirms, and both sides get their callback.
//
// Use from the user-interface thread: Open, Connect (or wait for the peer to connect),
// SendStream / SendFile; they return false when an object is still on its way, when the
// channel is not connected, or when the object or its name is too large (OnError, kind 1).
//
// Callbacks and their threads (all optional; no lock of the channel is held while they run,
// and none may destroy the channel; hand work for windows to the user-interface thread):
// - OnFileBegin (receive thread): a file is announced. Set `path` and return true to receive
//   it into that file (an existing file is replaced); return false to refuse it, and the
//   channel receives nothing of it. Without OnFileBegin objects are received in memory.
// - OnReceiveDone (receive thread): an object arrived whole. `object` is the in-memory
//   object, valid during the call, or nullptr for a file (it is complete and closed). Name()
//   gives the object's name during the call.
// - OnSendDone (receive thread): the peer has the whole object; the next one may be sent.
// - OnSendFailed (receive or timer thread): the object accepted by SendStream / SendFile
//   cannot be delivered: nobody answered its header after HeaderTries tries a second apart
//   (the peer refused it or is gone), or the file could not be read. The reason is also
//   reported through OnError (kind 1). The slot is free again: the next object may be sent.
// - OnSendProgress / OnReceiveProgress (timer thread, every 500 ms while objects travel):
//   position and count scaled to at most 65535, and the speed in bytes per second.
// - OnData, OnDisconnected, OnError: see TUDPServer.
class TUDPStream : public TUDPServer {
public:
    using SendDoneCallback = std::function<void(TUDPStream& sender)>;
    using SendFailedCallback = std::function<void(TUDPStream& sender, const QString& reason)>;
    using FileBeginCallback = std::function<bool(TUDPStream& sender, QString& path, std::uint64_t size)>;
    using ReceiveDoneCallback = std::function<void(TUDPStream& sender, const QByteArray* object)>;
    using ProgressCallback = std::function<void(std::uint32_t position, std::uint32_t count, std::uint64_t speed)>;

    static constexpr std::uint16_t DefaultChunkSize = 984;
    static constexpr std::uint16_t RequestInterval = 300;  // ms without a request
    static constexpr std::uint16_t ProgressInterval = 500;
    // An object header is sent this many times, HeaderInterval ms apart, before a send that
    // no request answers fails.
    static constexpr int HeaderTries = 5;
    static constexpr std::uint16_t HeaderInterval = 1000;
    // Received headers beyond these are refused (OnError, kind 2): more chunk states than any
    // object this channel would send, or an in-memory object larger than this setting (set it
    // before Open; files are not limited by it).
    static constexpr std::uint32_t MaxReceiveChunks = 1u << 23;
    std::uint64_t MaxMemoryObjectBytes = 64ull << 20;

    explicit TUDPStream(TTimerClock& clock = TTimerClock::System());
    ~TUDPStream() override;

    // Copies `content` as the next object to send, named `name`.
    bool SendStream(const QByteArray& content, const QByteArray& name);
    // Sends the file at `path`; its name on the wire is the UTF-8 of `namePrefix` followed
    // by the file's name without its folders.
    bool SendFile(const QString& path, const QString& namePrefix);
    void Disconnect() override;

    // Chunk size for the next object sent; a received header's chunk size is adopted.
    std::uint16_t ChunkSize() const;
    void SetChunkSize(std::uint16_t chunkSize);
    // The name of the object being (or last) received.
    QByteArray Name() const;

    // How often each way of making good a loss was taken, for diagnostics.
    struct TStatistics {
        std::uint64_t RequestTimeouts = 0;  // receiver: no request for the request interval
        std::uint64_t RepeatedRequests = 0; // receiver: asked again after a short silence
        std::uint64_t OvertakenResends = 0; // sender: a chunk overtaken three times
        std::uint64_t StallResends = 0;     // sender: chunks in flight sent again after silence
        std::uint64_t HeaderRepeats = 0;
    };
    TStatistics Statistics() const;

    // Flow-control state, for tests and diagnostics.
    std::uint8_t Phase() const;
    std::uint16_t Window() const;
    std::uint32_t Received() const;
    std::uint32_t Acknowledged() const;
    bool Sending() const;

    SendDoneCallback OnSendDone;
    SendFailedCallback OnSendFailed;
    FileBeginCallback OnFileBegin;
    ReceiveDoneCallback OnReceiveDone;
    ProgressCallback OnSendProgress;
    ProgressCallback OnReceiveProgress;

protected:
    void HandleStreamPacket(const packet::TPacket& packet, TChannelLock& lock) override;
    void Opened(int socket) override;

private:
    enum class TReceiveState { Idle, Receiving, Complete };

    // sending side (udp_stream_send.cpp)
    bool SendObject(TChannelLock& lock, const QByteArray& name, QString& error);
    void QueueHeader(TChannelLock& lock);
    void HandleRequest(const packet::TPacket& packet, TChannelLock& lock);
    void HandleAck(const packet::TPacket& packet, TChannelLock& lock);
    void HandleObjectComplete(TChannelLock& lock);
    void Pump(TChannelLock& lock);
    bool QueueChunk(TChannelLock& lock, std::uint32_t index);
    void FailSend(const QString& message);
    // Reports a send failure recorded while handling, once the handling is done.
    void ReportSendFailure(TChannelLock& lock);
    void EndSend();
    void ResendFired();
    void HeaderFired();
    bool ChunkAcked(std::uint32_t index) const
    {
        return index >= sendStates_.size() || sendStates_[index] == 3;
    }

    // receiving side (udp_stream_receive.cpp)
    void HandleHeader(const packet::TPacket& packet, TChannelLock& lock);
    bool IsRepeatedHeader(const TChunkLayout& layout, const char* name, std::uint16_t nameLength) const;
    void HandleChunk(const packet::TPacket& packet, TChannelLock& lock);
    void HandleCompletionAck(TChannelLock& lock);
    void RequestChunks(TChannelLock& lock, std::uint32_t start);
    void SendRequest(TChannelLock& lock, std::uint16_t window, std::uint32_t start);
    void SendComplete(TChannelLock& lock);
    void FinishReceive(TChannelLock& lock);
    void FailReceive(TChannelLock& lock, const QString& message);
    std::uint32_t RestartIndex() const;
    void RequestFired();
    void RepeatRequestFired();

    void ProgressFired();
    void UpdateProgressTimer();

    std::atomic<std::uint16_t> chunkSize_{DefaultChunkSize};

    TTimerItem* requestTimer_;
    TTimerItem* progressTimer_;
    TTimerItem* resendTimer_;
    TTimerItem* headerTimer_;
    TTimerItem* repeatTimer_;

    // sending side
    bool sending_ = false;
    TChunkSource source_;
    QByteArray sendName_;
    TChunkLayout sendLayout_;
    std::vector<std::uint8_t> sendStates_; // 0 not sent, 1 sent, 3 acknowledged
    std::uint32_t sentOnce_ = 0;           // chunks sent at least once
    std::uint32_t acknowledged_ = 0;
    std::uint32_t ackedSinceReport_ = 0;
    bool requestSeen_ = false;
    int headerTries_ = 0;          // headers sent for the object so far
    std::uint32_t serveNext_ = 0;
    std::uint32_t serveLeft_ = 0;  // chunks the last request still asks for
    TSendPacer pacer_;
    std::uint32_t lastProgressTick_ = 0;
    std::uint32_t resendAfterMs_ = 0;
    std::uint32_t stalls_ = 0; // in a row, without an acknowledgement between
    QString sendFailure_;

    // receiving side
    TReceiveState receiveState_ = TReceiveState::Idle;
    std::uint64_t receiveGeneration_ = 0; // counts headers taken
    QByteArray name_;
    TChunkLayout receiveLayout_;
    std::vector<std::uint8_t> receiveStates_; // 0 missing, 3 received
    std::uint32_t received_ = 0;
    std::uint32_t receivedSinceReport_ = 0;
    std::uint32_t lowestMissing_ = 0;
    std::uint32_t lastArrival_ = 0;   // tick of the last chunk, or of the last request
    std::uint32_t repeatAfterMs_ = 0; // silence after which the request is repeated
    TStreamWindow window_;
    TChunkSink sink_;

    TStatistics statistics_;
};
