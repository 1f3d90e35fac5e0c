// The sending side of StreamChannel: the send slot, answering requests and acknowledgements,
// pacing, and making good lost chunks without waiting for the receiver's timer. Only chunks
// that a request asked for ever leave: the receiver's window is its flow control.
#include "stream_channel.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace telmir {

using namespace packet;

namespace {

// Silence (no acknowledgement) after which chunks in flight are sent again; it doubles while
// nothing comes back, up to below the receiver's own request interval.
constexpr std::uint32_t FirstResendMs = 10;
constexpr std::uint32_t LastResendMs = 250;
constexpr std::uint64_t ObjectLimit = 4294967296ull;

} // namespace

bool StreamChannel::sendStream(const QByteArray& content, const QByteArray& name)
{
    QString error;
    bool sent;
    {
        ChannelLock lock(*this);
        if (sending_)
            return false;
        source_.setMemory(content);
        sent = sendObject(lock, name, error);
        if (!sent)
            source_.clear(); // a refused object does not block the slot
    }
    if (!error.isEmpty())
        reportError(1, error);
    return sent;
}

bool StreamChannel::sendFile(const QString& path, const QString& namePrefix)
{
    QString error;
    bool sent;
    {
        ChannelLock lock(*this);
        if (sending_ || !source_.openFile(path))
            return false;
        const QByteArray name = namePrefix.toUtf8() + QFileInfo(path).fileName().toUtf8();
        sent = sendObject(lock, name, error);
        if (!sent)
            source_.clear();
    }
    if (!error.isEmpty())
        reportError(1, error);
    return sent;
}

bool StreamChannel::sendObject(ChannelLock& lock, const QByteArray& name, QString& error)
{
    if (!connected())
        return false;
    const std::uint16_t chunkSize = chunkSize_;
    const std::uint64_t size = source_.size();
    if (size > ObjectLimit - chunkSize) {
        error = QStringLiteral("file is too big.");
        return false;
    }
    if (name.size() > int(chunkSize) - int(ObjectHeaderFixedBytes)) {
        error = QStringLiteral("Reserve is too long.");
        return false;
    }
    ChunkLayout::make(size, chunkSize, sendLayout_);
    sendName_ = name;
    sendStates_.assign(sendLayout_.count, 0);
    sentOnce_ = 0;
    resumedChunks_ = 0;
    acknowledged_ = 0;
    ackedSinceReport_ = 0;
    requestSeen_ = false;
    serveNext_ = serveLeft_ = 0;
    pacer_.restart();
    sending_ = true;
    lastSendProgress_ = timers().now();
    updateProgressTimer();
    timers().setTimer(headerTimer_, true);
    headerTries_ = 1;
    queueHeader(lock);
    return true;
}

void StreamChannel::queueHeader(ChannelLock& lock)
{
    char head[HeaderBytes + ObjectHeaderFixedBytes];
    writeHeader(head, ObjectHeader, static_cast<std::uint16_t>(ObjectHeaderFixedBytes + sendName_.size()));
    writeU64(head + HeaderBytes, sendLayout_.size);
    writeU16(head + HeaderBytes + 8, sendLayout_.chunkSize);
    queuePacket(lock, head, sizeof head, sendName_.constData(), static_cast<unsigned>(sendName_.size()));
}

// No request has answered the header yet: it, or every answer to it, was lost. After a few
// tries the peer is taken to refuse the object (or to be gone), and the slot is freed. Once
// requests come, the same timer watches for a receiver that stopped acknowledging.
void StreamChannel::headerFired()
{
    ChannelLock lock(*this);
    if (!sending_) {
        timers().setTimer(headerTimer_, false);
        return;
    }
    if (requestSeen_) {
        if (timers().now() - lastSendProgress_ > StallTimeoutMs) {
            failSend(lock, QStringLiteral("no acknowledgement for %1 s").arg(StallTimeoutMs / 1000), true);
            reportSendFailure(lock);
        }
        return;
    }
    if (headerTries_ >= HeaderTries) {
        failSend(lock, QStringLiteral("no answer to the object header"));
        reportSendFailure(lock);
        return;
    }
    ++headerTries_; // a try while disconnected counts too, or the slot could stay busy
    if (connected()) {
        ++statistics_.headerRepeats;
        queueHeader(lock);
    }
}

void StreamChannel::handleRequest(const Packet& packet, ChannelLock& lock)
{
    if (!connected() || packet.length < ChunkRequestBytes) {
        countDropped();
        return;
    }
    const std::uint16_t window = readU16(packet.Payload);
    const std::uint32_t start = readU32(packet.Payload + 2);
    if (!sending_)
        return;
    if (!requestSeen_) {
        requestSeen_ = true;
        lastSendProgress_ = timers().now();
    }
    if (acknowledged_ == 0 && sentOnce_ == 0 && start != 0 && start <= sendLayout_.count) {
        // the receiver resumes a file: it holds every chunk before `start`
        std::fill(sendStates_.begin(), sendStates_.begin() + start, std::uint8_t(3));
        sentOnce_ = start;
        acknowledged_ = start;
        resumedChunks_ = start;
        lastSendProgress_ = timers().now();
    }
    if (window > 0 && start < sendLayout_.count && chunkAcked(start) && !unacknowledgedFrom(start)) {
        // We hold every chunk from `start` on as acknowledged, yet the receiver asks for it:
        // an acknowledgement we took was a late one of the previous object (they name no
        // object). Without this the transfer would wait for ever.
        sendStates_[start] = 1;
        --acknowledged_;
    }
    serveNext_ = start;
    serveLeft_ = window; // a window of 0 asks for nothing
    stalls_ = 0;
    pacer_.newRequest();
    lastProgressTick_ = timers().now();
    resendAfterMs_ = FirstResendMs;
    pump(lock);
    reportSendFailure(lock);
}

bool StreamChannel::unacknowledgedFrom(std::uint32_t start) const
{
    return std::any_of(sendStates_.begin() + start, sendStates_.end(), [](std::uint8_t state) { return state != 3; });
}

// Sends what the current request still asks for, as far as the pacer allows. Chunks already
// acknowledged are skipped without counting, so a request yields up to window chunks that
// the receiver may still lack.
void StreamChannel::pump(ChannelLock& lock)
{
    const std::uint32_t count = sendLayout_.count;
    bool sentAny = false;
    while (sending_ && serveLeft_ > 0 && pacer_.canSend()) {
        std::uint32_t index = serveNext_;
        while (index < count && sendStates_[index] == 3)
            ++index;
        if (index >= count) {
            serveLeft_ = 0;
            break;
        }
        if (!queueChunk(lock, index))
            return;
        if (sendStates_[index] == 0)
            ++sentOnce_;
        sendStates_[index] = 1;
        pacer_.sent(index);
        --serveLeft_;
        serveNext_ = index + 1;
        sentAny = true;
    }
    if (sentAny && !resendTimer_->enabled)
        timers().setTimer(resendTimer_, true);
}

bool StreamChannel::queueChunk(ChannelLock& lock, std::uint32_t index)
{
    const std::uint64_t offset = sendLayout_.offsetOf(index);
    const std::uint32_t length = sendLayout_.lengthOf(index);
    if (source_.needsRelease(offset, length)) {
        flushQueued(lock);
        source_.released();
    }
    const char* data = source_.read(offset, length);
    if (!data) {
        failSend(lock, QStringLiteral("cannot read %1").arg(source_.filePath()));
        return false;
    }
    char head[HeaderBytes + ChunkPrefixBytes];
    writeHeader(head, Chunk, static_cast<std::uint16_t>(ChunkPrefixBytes + length));
    writeU32(head + HeaderBytes, index);
    queuePacket(lock, head, sizeof head, data, length);
    return true;
}

void StreamChannel::handleAck(const Packet& packet, ChannelLock& lock)
{
    if (!connected() || packet.length < ChunkAckBytes) {
        countDropped();
        return;
    }
    const std::uint32_t index = readU32(packet.Payload);
    if (index >= sendLayout_.count) {
        const QString message = QString::asprintf("send ok Out %d %d", int(index), int(sendLayout_.count) - 1);
        reportErrorUnlocked(lock, 0, message);
        return;
    }
    if (!sending_ || sendStates_[index] != 1)
        return; // a repeated acknowledgement, or one for a chunk never sent
    sendStates_[index] = 3;
    ++acknowledged_;
    ++ackedSinceReport_;
    lastProgressTick_ = timers().now();
    lastSendProgress_ = lastProgressTick_;
    resendAfterMs_ = FirstResendMs;
    stalls_ = 0;
    std::uint32_t lost = 0;
    if (pacer_.acknowledged(
            index, [this](std::uint32_t i) { return chunkAcked(i); }, lost)) {
        ++statistics_.overtakenResends;
        if (queueChunk(lock, lost))
            pacer_.resent(lost);
    }
    pump(lock);
    reportSendFailure(lock);
}

void StreamChannel::resendFired()
{
    ChannelLock lock(*this);
    const auto isAcked = [this](std::uint32_t i) { return chunkAcked(i); };
    if (!sending_ || !connected()) {
        timers().setTimer(resendTimer_, false);
        return;
    }
    const std::uint32_t now = timers().now();
    if (now - lastProgressTick_ <= resendAfterMs_)
        return;
    if (!pacer_.outstanding(isAcked) && serveLeft_ == 0) {
        // Everything asked for is acknowledged: the next move is the receiver's, however
        // late its request comes (it repeats a request that got no answer).
        timers().setTimer(resendTimer_, false);
        return;
    }
    // Nothing came back for a while. The first time only the oldest chunk in flight goes
    // again (the tail of a window was lost, or the peer was merely slow); if the silence
    // goes on, the flight counts as lost and its oldest chunks go again (see SendPacer).
    lastProgressTick_ = now;
    resendAfterMs_ = resendAfterMs_ * 2 < LastResendMs ? resendAfterMs_ * 2 : LastResendMs;
    bool readable = true;
    pacer_.stalled(
        isAcked,
        [&](std::uint32_t index) {
            ++statistics_.stallResends;
            if (readable && (readable = queueChunk(lock, index)))
                pacer_.resent(index);
        },
        stalls_++ > 0);
    if (readable)
        pump(lock);
    reportSendFailure(lock);
}

void StreamChannel::handleObjectComplete(ChannelLock& lock)
{
    queueType(lock, CompletionAck); // answered every time: our previous answer may be lost
    // The receiver can only be done once every chunk has left at least once; a completion
    // that comes earlier is a late repeat for the previous object.
    if (!sending_ || sentOnce_ != sendLayout_.count)
        return;
    endSend(lock);
    lock.callOut([&] {
        if (onSendDone)
            onSendDone(*this);
    });
}

void StreamChannel::endSend(ChannelLock& lock)
{
    flushQueued(lock); // queued chunks point into the source
    sending_ = false;
    serveLeft_ = 0;
    source_.clear();
    updateProgressTimer();
    timers().setTimer(resendTimer_, false);
    timers().setTimer(headerTimer_, false);
}

void StreamChannel::failSend(ChannelLock& lock, const QString& message, bool stalled)
{
    endSend(lock); // the object cannot be sent; the slot is free for the next one
    sendFailure_ = message;
    sendStalled_ = stalled;
}

void StreamChannel::reportSendFailure(ChannelLock& lock)
{
    if (sendFailure_.isEmpty())
        return;
    const QString reason = std::exchange(sendFailure_, QString());
    const bool stalled = std::exchange(sendStalled_, false);
    lock.callOut([&] {
        reportError(1, reason);
        if (stalled && onStalled)
            onStalled(*this);
        if (onSendFailed)
            onSendFailed(*this, reason);
    });
}

} // namespace telmir
