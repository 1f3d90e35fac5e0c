#include "udp_stream.h"

using namespace packet;

namespace {

// The sender's resend check runs this often while chunks are in flight, and the receiver's
// check for a silence after its request while it waits for chunks.
constexpr std::uint16_t ResendCheckMs = 5;
constexpr std::uint16_t RepeatCheckMs = 5;
// Estimated socket-buffer cost of one queued chunk datagram beyond its bytes.
constexpr int DatagramOverheadBytes = 1024;

} // namespace

TUDPStream::TUDPStream(TTimerClock& clock) : TUDPServer(clock)
{
    requestTimer_ = Timers().AddTimer(RequestInterval, [this](TTimerItem&) { RequestFired(); });
    progressTimer_ = Timers().AddTimer(ProgressInterval, [this](TTimerItem&) { ProgressFired(); });
    resendTimer_ = Timers().AddTimer(ResendCheckMs, [this](TTimerItem&) { ResendFired(); });
    headerTimer_ = Timers().AddTimer(HeaderInterval, [this](TTimerItem&) { HeaderFired(); });
    // After the request timer, so that a request made by its time-out counts as the latest.
    repeatTimer_ = Timers().AddTimer(RepeatCheckMs, [this](TTimerItem&) { RepeatRequestFired(); });
}

TUDPStream::~TUDPStream()
{
    StopThreads(); // before the objects below go
    sink_.Abandon();
    source_.Clear();
}

void TUDPStream::Opened(int socket)
{
    TUDPServer::Opened(socket);
    // As many chunks in flight as the receive buffer holds (the peer runs this code too).
    const int perChunk = DefaultChunkSize + 7 + DatagramOverheadBytes;
    pacer_.SetLimit(static_cast<std::uint32_t>(GrantedReceiveBuffer() / perChunk));
}

void TUDPStream::Disconnect()
{
    Timers().SetTimer(requestTimer_, false);
    TUDPServer::Disconnect();
}

std::uint16_t TUDPStream::ChunkSize() const { return chunkSize_; }

void TUDPStream::SetChunkSize(std::uint16_t chunkSize)
{
    if (chunkSize > 0 && chunkSize <= MaxChunkSize)
        chunkSize_ = chunkSize;
}

QByteArray TUDPStream::Name() const
{
    auto* self = const_cast<TUDPStream*>(this);
    TChannelLock lock(*self);
    return name_;
}

std::uint8_t TUDPStream::Phase() const
{
    TChannelLock lock(*const_cast<TUDPStream*>(this));
    return window_.Phase;
}

std::uint16_t TUDPStream::Window() const
{
    TChannelLock lock(*const_cast<TUDPStream*>(this));
    return window_.Window;
}

std::uint32_t TUDPStream::Received() const
{
    TChannelLock lock(*const_cast<TUDPStream*>(this));
    return received_;
}

std::uint32_t TUDPStream::Acknowledged() const
{
    TChannelLock lock(*const_cast<TUDPStream*>(this));
    return acknowledged_;
}

TUDPStream::TStatistics TUDPStream::Statistics() const
{
    TChannelLock lock(*const_cast<TUDPStream*>(this));
    return statistics_;
}

bool TUDPStream::Sending() const
{
    TChannelLock lock(*const_cast<TUDPStream*>(this));
    return sending_;
}

void TUDPStream::HandleStreamPacket(const TPacket& packet, TChannelLock& lock)
{
    switch (packet.Type) {
    case ObjectHeader:
        HandleHeader(packet, lock);
        break;
    case ChunkRequest:
        HandleRequest(packet, lock);
        break;
    case Chunk:
        HandleChunk(packet, lock);
        break;
    case ChunkAck:
        HandleAck(packet, lock);
        break;
    case CompletionAck:
        HandleCompletionAck(lock);
        break;
    case ObjectComplete:
        HandleObjectComplete(lock);
        break;
    default:
        CountDropped(); // unknown type
        break;
    }
}

// The progress timer runs while an object travels in either direction.
void TUDPStream::UpdateProgressTimer()
{
    const bool needed = sending_ || receiveState_ == TReceiveState::Receiving;
    if (needed != progressTimer_->Enabled.load())
        Timers().SetTimer(progressTimer_, needed);
}

namespace {

struct TProgress {
    std::uint32_t Position = 0;
    std::uint32_t Count = 0;
    std::uint64_t Speed = 0;
};

// Scales so that Position and Count fit a progress bar of at most 65535 steps.
TProgress ScaleProgress(std::uint32_t chunks, std::uint32_t done, std::uint32_t sinceReport,
                        std::uint16_t chunkSize)
{
    TProgress progress;
    progress.Speed = std::uint64_t(chunkSize) * sinceReport * 2;
    if (chunks == 0)
        return progress;
    const std::uint32_t scale = (chunks - 1) / 65535 + 1;
    progress.Position = done / scale;
    progress.Count = (chunks - 1) / scale;
    return progress;
}

} // namespace

void TUDPStream::ProgressFired()
{
    TChannelLock lock(*this);
    const TProgress sent = ScaleProgress(sendLayout_.Count, acknowledged_, ackedSinceReport_, sendLayout_.ChunkSize);
    const TProgress received =
        ScaleProgress(receiveLayout_.Count, received_, receivedSinceReport_, receiveLayout_.ChunkSize);
    ackedSinceReport_ = 0;
    receivedSinceReport_ = 0;
    lock.CallOut([&] {
        if (OnSendProgress)
            OnSendProgress(sent.Position, sent.Count, sent.Speed);
        if (OnReceiveProgress)
            OnReceiveProgress(received.Position, received.Count, received.Speed);
    });
}
