#include "stream_channel.h"

#include <algorithm>

namespace telmir {

using namespace packet;

namespace {

// The sender's resend check runs this often while chunks are in flight, and the receiver's
// check for a silence after its request while it waits for chunks.
constexpr std::uint16_t ResendCheckMs = 5;
constexpr std::uint16_t RepeatCheckMs = 5;
// Estimated socket-buffer cost of one queued chunk datagram beyond its bytes.
constexpr int DatagramOverheadBytes = 1024;

} // namespace

StreamChannel::StreamChannel(TimerClock& clock, const QString& identifier) : DatagramChannel(clock, identifier)
{
    requestTimer_ = timers().addTimer(RequestInterval, [this](TimerItem&) { requestFired(); });
    progressTimer_ = timers().addTimer(ProgressInterval, [this](TimerItem&) { progressFired(); });
    resendTimer_ = timers().addTimer(ResendCheckMs, [this](TimerItem&) { resendFired(); });
    headerTimer_ = timers().addTimer(HeaderInterval, [this](TimerItem&) { headerFired(); });
    // After the request timer, so that a request made by its time-out counts as the latest.
    repeatTimer_ = timers().addTimer(RepeatCheckMs, [this](TimerItem&) { repeatRequestFired(); });
}

StreamChannel::~StreamChannel()
{
    stopThreads(); // before the objects below go
    sink_.abandon();
    source_.clear();
}

void StreamChannel::opened(int socket)
{
    DatagramChannel::opened(socket);
    // As many chunks in flight as the receive buffer holds (the peer runs this code too).
    const int perChunk = DefaultChunkSize + 7 + DatagramOverheadBytes;
    pacer_.setLimit(static_cast<std::uint32_t>(grantedReceiveBuffer() / perChunk));
}

void StreamChannel::disconnect()
{
    timers().setTimer(requestTimer_, false);
    DatagramChannel::disconnect();
}

std::uint16_t StreamChannel::chunkSize() const { return chunkSize_; }

void StreamChannel::setChunkSize(std::uint16_t chunkSize)
{
    if (chunkSize > 0 && chunkSize <= MaxChunkSize)
        chunkSize_ = chunkSize;
}

QByteArray StreamChannel::name() const
{
    auto* self = const_cast<StreamChannel*>(this);
    ChannelLock lock(*self);
    return name_;
}

std::uint8_t StreamChannel::phase() const
{
    ChannelLock lock(*const_cast<StreamChannel*>(this));
    return window_.phase;
}

std::uint16_t StreamChannel::window() const
{
    ChannelLock lock(*const_cast<StreamChannel*>(this));
    return window_.window;
}

std::uint32_t StreamChannel::received() const
{
    ChannelLock lock(*const_cast<StreamChannel*>(this));
    return received_;
}

std::uint32_t StreamChannel::acknowledged() const
{
    ChannelLock lock(*const_cast<StreamChannel*>(this));
    return acknowledged_;
}

std::uint64_t StreamChannel::writtenPrefix() const
{
    ChannelLock lock(*const_cast<StreamChannel*>(this));
    if (receiveState_ == ReceiveState::Idle || !sink_.isFile())
        return 0;
    const std::uint64_t received = lowestMissing_ >= receiveLayout_.count ? receiveLayout_.size
                                                                          : receiveLayout_.offsetOf(lowestMissing_);
    return std::min(received, sink_.writtenBelow());
}

std::uint64_t StreamChannel::resumedBytes() const
{
    ChannelLock lock(*const_cast<StreamChannel*>(this));
    return resumedChunks_ >= sendLayout_.count ? sendLayout_.size : sendLayout_.offsetOf(resumedChunks_);
}

StreamChannel::Statistics StreamChannel::statistics() const
{
    ChannelLock lock(*const_cast<StreamChannel*>(this));
    return statistics_;
}

bool StreamChannel::sending() const
{
    ChannelLock lock(*const_cast<StreamChannel*>(this));
    return sending_;
}

void StreamChannel::handleStreamPacket(const Packet& packet, ChannelLock& lock)
{
    switch (packet.type) {
    case ObjectHeader:
        handleHeader(packet, lock);
        break;
    case ChunkRequest:
        handleRequest(packet, lock);
        break;
    case Chunk:
        handleChunk(packet, lock);
        break;
    case ChunkAck:
        handleAck(packet, lock);
        break;
    case CompletionAck:
        handleCompletionAck(lock);
        break;
    case ObjectComplete:
        handleObjectComplete(lock);
        break;
    default:
        countDropped(); // unknown type
        break;
    }
}

// The progress timer runs while an object travels in either direction.
void StreamChannel::updateProgressTimer()
{
    const bool needed = sending_ || receiveState_ == ReceiveState::Receiving;
    if (needed != progressTimer_->enabled.load())
        timers().setTimer(progressTimer_, needed);
}

namespace {

struct Progress {
    std::uint32_t position = 0;
    std::uint32_t count = 0;
    std::uint64_t speed = 0;
};

// Scales so that position and count fit a progress bar of at most 65535 steps.
Progress scaleProgress(std::uint32_t chunks, std::uint32_t done, std::uint32_t sinceReport, std::uint16_t chunkSize)
{
    Progress progress;
    progress.speed = std::uint64_t(chunkSize) * sinceReport * 2;
    if (chunks == 0)
        return progress;
    const std::uint32_t scale = (chunks - 1) / 65535 + 1;
    progress.position = done / scale;
    progress.count = (chunks - 1) / scale;
    return progress;
}

} // namespace

void StreamChannel::progressFired()
{
    ChannelLock lock(*this);
    const Progress sent = scaleProgress(sendLayout_.count, acknowledged_, ackedSinceReport_, sendLayout_.chunkSize);
    const Progress received = scaleProgress(receiveLayout_.count, received_, receivedSinceReport_,
                                            receiveLayout_.chunkSize);
    ackedSinceReport_ = 0;
    receivedSinceReport_ = 0;
    lock.callOut([&] {
        if (onSendProgress)
            onSendProgress(sent.position, sent.count, sent.speed);
        if (onReceiveProgress)
            onReceiveProgress(received.position, received.count, received.speed);
    });
}

} // namespace telmir
