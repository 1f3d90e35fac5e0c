// The receiving side of TUDPStream: object headers, chunks, the request window and its timer,
// and completion.
#include "udp_stream.h"

using namespace packet;

namespace {

constexpr std::uint64_t ObjectLimit = 4294967296ull;
// Silence (no chunk) after a request, after which the receiver asks again for what its
// window still lacks; it doubles while nothing comes, staying below the request interval,
// which remains the time-out that shrinks the window.
constexpr std::uint32_t FirstRepeatMs = 20;
constexpr std::uint32_t LastRepeatMs = 160;

} // namespace

void TUDPStream::HandleHeader(const TPacket& packet, TChannelLock& lock)
{
    if (packet.Length < ObjectHeaderFixedBytes) {
        CountDropped();
        return;
    }
    const std::uint64_t size = ReadU64(packet.Payload);
    const std::uint16_t chunkSize = ReadU16(packet.Payload + 8);
    const char* name = packet.Payload + ObjectHeaderFixedBytes;
    const auto nameLength = static_cast<std::uint16_t>(packet.Length - ObjectHeaderFixedBytes);
    TChunkLayout layout;
    if (chunkSize == 0 || chunkSize > MaxChunkSize || size > ObjectLimit - chunkSize ||
        !TChunkLayout::Make(size, chunkSize, layout) || layout.Count > MaxReceiveChunks) {
        CountDropped();
        ReportErrorUnlocked(lock, 2, QStringLiteral("object header refused: size %1, chunk size %2")
                                         .arg(size)
                                         .arg(chunkSize));
        return;
    }
    if (IsRepeatedHeader(layout, name, nameLength)) {
        RequestChunks(lock, 0); // our first request was lost, or the sender repeated the header
        return;
    }
    if (receiveState_ == TReceiveState::Complete)
        FinishReceive(lock); // its completion acknowledgement never came
    else
        sink_.Abandon(); // an incomplete object is given up

    chunkSize_ = chunkSize;
    receiveLayout_ = layout;
    received_ = 0;
    receivedSinceReport_ = 0;
    lowestMissing_ = 0;
    window_.Reset();
    receiveStates_.assign(layout.Count, 0);
    name_ = QByteArray(name, nameLength);
    receiveState_ = TReceiveState::Idle; // until a destination exists
    const std::uint64_t generation = ++receiveGeneration_;
    Timers().SetTimer(requestTimer_, false);

    if (OnFileBegin) {
        QString path;
        bool accepted = false;
        lock.CallOut([&] { accepted = OnFileBegin(*this, path, size); });
        if (generation != receiveGeneration_ || !accepted || path.isEmpty())
            return; // refused (or replaced meanwhile): nothing of it is received
        if (!sink_.StartFile(path, chunkSize)) {
            ReportErrorUnlocked(lock, 2, QStringLiteral("cannot create file %1").arg(path));
            return;
        }
    } else if (size > MaxMemoryObjectBytes || !sink_.StartMemory(size)) {
        ReportErrorUnlocked(lock, 2, QStringLiteral("object of %1 bytes refused: too big for memory").arg(size));
        return;
    }
    receiveState_ = TReceiveState::Receiving;
    UpdateProgressTimer();
    if (layout.Count > 0)
        RequestChunks(lock, 0);
    else
        SendComplete(lock);
}

// The same header again before any chunk arrived: a repeat, not a new object.
bool TUDPStream::IsRepeatedHeader(const TChunkLayout& layout, const char* name, std::uint16_t nameLength) const
{
    return receiveState_ == TReceiveState::Receiving && received_ == 0 && layout.Count > 0 &&
           layout.Size == receiveLayout_.Size && layout.ChunkSize == receiveLayout_.ChunkSize &&
           name_ == QByteArrayView(name, nameLength);
}

void TUDPStream::RequestChunks(TChannelLock& lock, std::uint32_t start)
{
    Timers().SetTimer(requestTimer_, true);
    lastArrival_ = Timers().Now();
    repeatAfterMs_ = FirstRepeatMs;
    if (!repeatTimer_->Enabled)
        Timers().SetTimer(repeatTimer_, true);
    SendRequest(lock, window_.Window, start);
}

void TUDPStream::SendRequest(TChannelLock& lock, std::uint16_t window, std::uint32_t start)
{
    char request[HeaderBytes + ChunkRequestBytes];
    WriteHeader(request, ChunkRequest, ChunkRequestBytes);
    WriteU16(request + HeaderBytes, window);
    WriteU32(request + HeaderBytes + 2, start);
    QueuePacket(lock, request, sizeof request);
}

void TUDPStream::SendComplete(TChannelLock& lock)
{
    receiveState_ = TReceiveState::Complete;
    Timers().SetTimer(requestTimer_, true); // repeated until the sender confirms
    QueueType(lock, ObjectComplete);
}

void TUDPStream::HandleChunk(const TPacket& packet, TChannelLock& lock)
{
    if (!Connected() || packet.Length < ChunkPrefixBytes) {
        CountDropped();
        return;
    }
    const std::uint32_t index = ReadU32(packet.Payload);
    const std::uint32_t length = packet.Length - ChunkPrefixBytes;
    if (receiveState_ == TReceiveState::Idle || index >= receiveLayout_.Count ||
        length != receiveLayout_.LengthOf(index)) {
        CountDropped(); // beyond the object, of the wrong size, or for no object
        return;
    }
    lastArrival_ = Timers().Now();
    repeatAfterMs_ = FirstRepeatMs;
    bool completesWindow = false;
    if (receiveStates_[index] == 0) {
        if (!sink_.Write(receiveLayout_.OffsetOf(index), packet.Payload + ChunkPrefixBytes, length)) {
            FailReceive(lock, QStringLiteral("cannot write the received object"));
            return;
        }
        receiveStates_[index] = 3;
        ++received_;
        ++receivedSinceReport_;
        while (lowestMissing_ < receiveLayout_.Count && receiveStates_[lowestMissing_] == 3)
            ++lowestMissing_;
        completesWindow = window_.CountNew();
    }
    char ack[HeaderBytes + ChunkAckBytes];
    WriteHeader(ack, ChunkAck, ChunkAckBytes);
    WriteU32(ack + HeaderBytes, index);
    QueuePacket(lock, ack, sizeof ack);

    if (received_ == receiveLayout_.Count) {
        // Everything is here; the data is written out before the sender is told.
        if (receiveState_ == TReceiveState::Receiving && !sink_.Flush()) {
            FailReceive(lock, QStringLiteral("cannot write the received object"));
            return;
        }
        SendComplete(lock);
    } else if (completesWindow) {
        window_.Completed(Timers().Now() - requestTimer_->LastTick);
        RequestChunks(lock, received_);
    }
}

void TUDPStream::HandleCompletionAck(TChannelLock& lock)
{
    if (receiveState_ != TReceiveState::Complete)
        return; // a repeat, or no object is complete: nothing to finish
    FinishReceive(lock);
}

void TUDPStream::FinishReceive(TChannelLock& lock)
{
    Timers().SetTimer(requestTimer_, false);
    receiveState_ = TReceiveState::Idle;
    UpdateProgressTimer();
    const bool inMemory = !sink_.IsFile();
    if (!inMemory && !sink_.CloseFile()) {
        ReportErrorUnlocked(lock, 2, QStringLiteral("cannot write the received object"));
        return;
    }
    lock.CallOut([&] {
        if (OnReceiveDone)
            OnReceiveDone(*this, inMemory ? &sink_.Memory() : nullptr);
    });
    if (inMemory && receiveState_ == TReceiveState::Idle)
        sink_.Memory().resize(0); // kept for the next object
}

void TUDPStream::FailReceive(TChannelLock& lock, const QString& message)
{
    Timers().SetTimer(requestTimer_, false);
    receiveState_ = TReceiveState::Idle;
    sink_.Abandon();
    UpdateProgressTimer();
    ReportErrorUnlocked(lock, 2, message);
}

// Where to ask again after a time-out: the first missing chunk of the last window, else the
// first missing chunk further back (never left behind), else the next new chunk.
std::uint32_t TUDPStream::RestartIndex() const
{
    const std::uint32_t first = received_ > window_.Window ? received_ - window_.Window : 0;
    for (std::uint32_t index = first; index <= received_ && index < receiveLayout_.Count; ++index) {
        if (receiveStates_[index] == 0)
            return index;
    }
    return lowestMissing_ < first ? lowestMissing_ : received_;
}

void TUDPStream::RequestFired()
{
    TChannelLock lock(*this);
    if (!Connected())
        return;
    window_.InWindow = 0;
    if (receiveState_ == TReceiveState::Complete) {
        SendComplete(lock);
        return;
    }
    if (receiveState_ != TReceiveState::Receiving) {
        Timers().SetTimer(requestTimer_, false);
        return;
    }
    ++statistics_.RequestTimeouts;
    const std::uint32_t restart = RestartIndex();
    window_.TimedOut();
    RequestChunks(lock, restart);
}

// Nothing arrived for a while after asking: the request was lost, or all that answered it,
// or the sender answered with chunks that were already here (their acknowledgements were
// lost), so the window cannot complete. Ask again, from the first missing chunk, for just
// what the window still lacks; the window keeps its size, and the request timer keeps
// running from the request that opened it.
void TUDPStream::RepeatRequestFired()
{
    TChannelLock lock(*this);
    if (!Connected() || receiveState_ != TReceiveState::Receiving) {
        Timers().SetTimer(repeatTimer_, false);
        return;
    }
    const std::uint32_t now = Timers().Now();
    if (now - lastArrival_ <= repeatAfterMs_)
        return;
    ++statistics_.RepeatedRequests;
    lastArrival_ = now;
    repeatAfterMs_ = repeatAfterMs_ * 2 < LastRepeatMs ? repeatAfterMs_ * 2 : LastRepeatMs;
    SendRequest(lock, static_cast<std::uint16_t>(window_.Window - window_.InWindow), lowestMissing_);
}
