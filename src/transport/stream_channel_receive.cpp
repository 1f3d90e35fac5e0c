// The receiving side of StreamChannel: object headers, chunks, the request window and its timer,
// and completion.
#include "stream_channel.h"

namespace telmir {

using namespace packet;

namespace {

constexpr std::uint64_t ObjectLimit = 4294967296ull;
// Silence (no chunk) after a request, after which the receiver asks again for what its
// window still lacks; it doubles while nothing comes, staying below the request interval,
// which remains the time-out that shrinks the window.
constexpr std::uint32_t FirstRepeatMs = 20;
constexpr std::uint32_t LastRepeatMs = 160;

} // namespace

void StreamChannel::handleHeader(const Packet& packet, ChannelLock& lock)
{
    if (packet.length < ObjectHeaderFixedBytes) {
        countDropped();
        return;
    }
    const std::uint64_t size = readU64(packet.Payload);
    const std::uint16_t chunkSize = readU16(packet.Payload + 8);
    const char* name = packet.Payload + ObjectHeaderFixedBytes;
    const auto nameLength = static_cast<std::uint16_t>(packet.length - ObjectHeaderFixedBytes);
    ChunkLayout layout;
    if (chunkSize == 0 || chunkSize > MaxChunkSize || size > ObjectLimit - chunkSize
        || !ChunkLayout::make(size, chunkSize, layout) || layout.count > MaxReceiveChunks) {
        countDropped();
        reportReceiveFailure(lock,
                             QStringLiteral("object header refused: size %1, chunk size %2").arg(size).arg(chunkSize));
        return;
    }
    if (isRepeatedHeader(layout, name, nameLength)) {
        requestChunks(lock, 0); // our first request was lost, or the sender repeated the header
        return;
    }
    if (receiveState_ == ReceiveState::Complete)
        finishReceive(lock); // its completion acknowledgement never came
    else
        sink_.abandon(); // an incomplete object is given up

    chunkSize_ = chunkSize;
    receiveLayout_ = layout;
    received_ = 0;
    receivedSinceReport_ = 0;
    lowestMissing_ = 0;
    window_.reset();
    receiveStates_.assign(layout.count, 0);
    name_ = QByteArray(name, nameLength);
    receiveState_ = ReceiveState::Idle; // until a destination exists
    const std::uint64_t generation = ++receiveGeneration_;
    timers().setTimer(requestTimer_, false);

    std::uint32_t kept = 0; // whole chunks a resumed file holds already
    if (onFileBegin) {
        QString path;
        bool accepted = false;
        lock.callOut([&] { accepted = onFileBegin(*this, path, size); });
        if (generation != receiveGeneration_ || !accepted || path.isEmpty())
            return; // refused (or replaced meanwhile): nothing of it is received
        if (!(resumePartialFiles ? sink_.resumeFile(path, chunkSize, size, kept) : sink_.startFile(path, chunkSize))) {
            reportReceiveFailure(lock, QStringLiteral("cannot create file %1").arg(path));
            return;
        }
    } else if (size > maxMemoryObjectBytes || !sink_.startMemory(size)) {
        reportReceiveFailure(lock, QStringLiteral("object of %1 bytes refused: too big for memory").arg(size));
        return;
    }
    receiveState_ = ReceiveState::Receiving;
    lastReceiveProgress_ = timers().now();
    updateProgressTimer();
    // a resumed file: its first chunks are here; the first request names the first it lacks
    std::fill(receiveStates_.begin(), receiveStates_.begin() + kept, std::uint8_t(3));
    received_ = kept;
    lowestMissing_ = kept;
    if (received_ < layout.count)
        requestChunks(lock, kept);
    else if (!sink_.flush())
        failReceive(lock, QStringLiteral("cannot write the received object"));
    else {
        if (kept > 0)
            sendRequest(lock, 0, kept); // tells the sender that nothing is missing
        sendComplete(lock);
    }
}

// The same header again before any chunk arrived: a repeat, not a new object.
bool StreamChannel::isRepeatedHeader(const ChunkLayout& layout, const char* name, std::uint16_t nameLength) const
{
    return receiveState_ == ReceiveState::Receiving && received_ == 0 && layout.count > 0
        && layout.size == receiveLayout_.size && layout.chunkSize == receiveLayout_.chunkSize
        && name_ == QByteArrayView(name, nameLength);
}

void StreamChannel::requestChunks(ChannelLock& lock, std::uint32_t start)
{
    timers().setTimer(requestTimer_, true);
    lastArrival_ = timers().now();
    repeatAfterMs_ = FirstRepeatMs;
    if (!repeatTimer_->enabled)
        timers().setTimer(repeatTimer_, true);
    sendRequest(lock, window_.window, start);
}

void StreamChannel::sendRequest(ChannelLock& lock, std::uint16_t window, std::uint32_t start)
{
    char request[HeaderBytes + ChunkRequestBytes];
    writeHeader(request, ChunkRequest, ChunkRequestBytes);
    writeU16(request + HeaderBytes, window);
    writeU32(request + HeaderBytes + 2, start);
    queuePacket(lock, request, sizeof request);
}

void StreamChannel::sendComplete(ChannelLock& lock)
{
    receiveState_ = ReceiveState::Complete;
    timers().setTimer(requestTimer_, true); // repeated until the sender confirms
    queueType(lock, ObjectComplete);
}

void StreamChannel::handleChunk(const Packet& packet, ChannelLock& lock)
{
    if (!connected() || packet.length < ChunkPrefixBytes) {
        countDropped();
        return;
    }
    const std::uint32_t index = readU32(packet.Payload);
    const std::uint32_t length = packet.length - ChunkPrefixBytes;
    if (receiveState_ == ReceiveState::Idle || index >= receiveLayout_.count
        || length != receiveLayout_.lengthOf(index)) {
        countDropped(); // beyond the object, of the wrong size, or for no object
        return;
    }
    lastArrival_ = timers().now();
    repeatAfterMs_ = FirstRepeatMs;
    bool completesWindow = false;
    if (receiveStates_[index] == 0) {
        if (!sink_.write(receiveLayout_.offsetOf(index), packet.Payload + ChunkPrefixBytes, length)) {
            failReceive(lock, QStringLiteral("cannot write the received object"));
            return;
        }
        receiveStates_[index] = 3;
        ++received_;
        ++receivedSinceReport_;
        lastReceiveProgress_ = lastArrival_;
        while (lowestMissing_ < receiveLayout_.count && receiveStates_[lowestMissing_] == 3)
            ++lowestMissing_;
        completesWindow = window_.countNew();
    }
    char ack[HeaderBytes + ChunkAckBytes];
    writeHeader(ack, ChunkAck, ChunkAckBytes);
    writeU32(ack + HeaderBytes, index);
    queuePacket(lock, ack, sizeof ack);

    if (received_ == receiveLayout_.count) {
        // Everything is here; the data is written out before the sender is told.
        if (receiveState_ == ReceiveState::Receiving && !sink_.flush()) {
            failReceive(lock, QStringLiteral("cannot write the received object"));
            return;
        }
        sendComplete(lock);
    } else if (completesWindow) {
        window_.completed(timers().now() - requestTimer_->lastTick);
        requestChunks(lock, received_);
    }
}

void StreamChannel::handleCompletionAck(ChannelLock& lock)
{
    if (receiveState_ != ReceiveState::Complete)
        return; // a repeat, or no object is complete: nothing to finish
    finishReceive(lock);
}

void StreamChannel::finishReceive(ChannelLock& lock)
{
    timers().setTimer(requestTimer_, false);
    receiveState_ = ReceiveState::Idle;
    updateProgressTimer();
    const bool inMemory = !sink_.isFile();
    if (!inMemory && !sink_.closeFile()) {
        reportReceiveFailure(lock, QStringLiteral("cannot write the received object"));
        return;
    }
    lock.callOut([&] {
        if (onReceiveDone)
            onReceiveDone(*this, inMemory ? &sink_.memory() : nullptr);
    });
    if (inMemory && receiveState_ == ReceiveState::Idle)
        sink_.memory().resize(0); // kept for the next object
}

void StreamChannel::failReceive(ChannelLock& lock, const QString& message, bool stalled)
{
    timers().setTimer(requestTimer_, false);
    receiveState_ = ReceiveState::Idle;
    sink_.abandon();
    updateProgressTimer();
    reportReceiveFailure(lock, message, stalled);
}

void StreamChannel::reportReceiveFailure(ChannelLock& lock, const QString& message, bool stalled)
{
    lock.callOut([&] {
        reportError(2, message);
        if (stalled && onStalled)
            onStalled(*this);
        if (onReceiveFailed)
            onReceiveFailed(*this, message);
    });
}

// Where to ask again after a time-out: the first missing chunk of the last window, else the
// first missing chunk further back (never left behind), else the next new chunk.
std::uint32_t StreamChannel::restartIndex() const
{
    const std::uint32_t first = received_ > window_.window ? received_ - window_.window : 0;
    for (std::uint32_t index = first; index <= received_ && index < receiveLayout_.count; ++index) {
        if (receiveStates_[index] == 0)
            return index;
    }
    return lowestMissing_ < first ? lowestMissing_ : received_;
}

void StreamChannel::requestFired()
{
    ChannelLock lock(*this);
    if (!connected())
        return;
    window_.inWindow = 0;
    const bool stalled = timers().now() - lastReceiveProgress_ > StallTimeoutMs;
    if (receiveState_ == ReceiveState::Complete) {
        if (stalled)
            finishReceive(lock); // every chunk is here and written; the confirmation never came
        else
            sendComplete(lock);
        return;
    }
    if (receiveState_ != ReceiveState::Receiving) {
        timers().setTimer(requestTimer_, false);
        return;
    }
    if (stalled) {
        failReceive(lock, QStringLiteral("no data for %1 s").arg(StallTimeoutMs / 1000), true);
        return;
    }
    ++statistics_.requestTimeouts;
    const std::uint32_t restart = restartIndex();
    window_.timedOut();
    requestChunks(lock, restart);
}

// Nothing arrived for a while after asking: the request was lost, or all that answered it,
// or the sender answered with chunks that were already here (their acknowledgements were
// lost), so the window cannot complete. ask again, from the first missing chunk, for just
// what the window still lacks; the window keeps its size, and the request timer keeps
// running from the request that opened it.
void StreamChannel::repeatRequestFired()
{
    ChannelLock lock(*this);
    if (!connected() || receiveState_ != ReceiveState::Receiving) {
        timers().setTimer(repeatTimer_, false);
        return;
    }
    const std::uint32_t now = timers().now();
    if (now - lastArrival_ <= repeatAfterMs_)
        return;
    ++statistics_.repeatedRequests;
    lastArrival_ = now;
    repeatAfterMs_ = repeatAfterMs_ * 2 < LastRepeatMs ? repeatAfterMs_ * 2 : LastRepeatMs;
    sendRequest(lock, static_cast<std::uint16_t>(window_.window - window_.inWindow), lowestMissing_);
}

} // namespace telmir
