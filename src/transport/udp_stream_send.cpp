// The sending side of TUDPStream: the send slot, answering requests and acknowledgements,
// pacing, and making good lost chunks without waiting for the receiver's timer. Only chunks
// that a request asked for ever leave: the receiver's window is its flow control.
#include "udp_stream.h"

#include <QFileInfo>
#include <utility>

using namespace packet;

namespace {

// Silence (no acknowledgement) after which chunks in flight are sent again; it doubles while
// nothing comes back, up to below the receiver's own request interval.
constexpr std::uint32_t FirstResendMs = 10;
constexpr std::uint32_t LastResendMs = 250;
constexpr std::uint64_t ObjectLimit = 4294967296ull;

} // namespace

bool TUDPStream::SendStream(const QByteArray& content, const QByteArray& name)
{
    QString error;
    bool sent;
    {
        TChannelLock lock(*this);
        if (sending_)
            return false;
        source_.SetMemory(content);
        sent = SendObject(lock, name, error);
        if (!sent)
            source_.Clear(); // a refused object does not block the slot
    }
    if (!error.isEmpty())
        ReportError(1, error);
    return sent;
}

bool TUDPStream::SendFile(const QString& path, const QString& namePrefix)
{
    QString error;
    bool sent;
    {
        TChannelLock lock(*this);
        if (sending_ || !source_.OpenFile(path))
            return false;
        const QByteArray name = namePrefix.toUtf8() + QFileInfo(path).fileName().toUtf8();
        sent = SendObject(lock, name, error);
        if (!sent)
            source_.Clear();
    }
    if (!error.isEmpty())
        ReportError(1, error);
    return sent;
}

bool TUDPStream::SendObject(TChannelLock& lock, const QByteArray& name, QString& error)
{
    if (!Connected())
        return false;
    const std::uint16_t chunkSize = chunkSize_;
    const std::uint64_t size = source_.Size();
    if (size > ObjectLimit - chunkSize) {
        error = QStringLiteral("file is too big.");
        return false;
    }
    if (name.size() > int(chunkSize) - int(ObjectHeaderFixedBytes)) {
        error = QStringLiteral("Reserve is too long.");
        return false;
    }
    TChunkLayout::Make(size, chunkSize, sendLayout_);
    sendName_ = name;
    sendStates_.assign(sendLayout_.Count, 0);
    sentOnce_ = 0;
    acknowledged_ = 0;
    ackedSinceReport_ = 0;
    requestSeen_ = false;
    serveNext_ = serveLeft_ = 0;
    pacer_.Restart();
    sending_ = true;
    UpdateProgressTimer();
    Timers().SetTimer(headerTimer_, true);
    headerTries_ = 1;
    QueueHeader(lock);
    return true;
}

void TUDPStream::QueueHeader(TChannelLock& lock)
{
    char head[HeaderBytes + ObjectHeaderFixedBytes];
    WriteHeader(head, ObjectHeader, static_cast<std::uint16_t>(ObjectHeaderFixedBytes + sendName_.size()));
    WriteU64(head + HeaderBytes, sendLayout_.Size);
    WriteU16(head + HeaderBytes + 8, sendLayout_.ChunkSize);
    QueuePacket(lock, head, sizeof head, sendName_.constData(), static_cast<unsigned>(sendName_.size()));
}

// No request has answered the header yet: it, or every answer to it, was lost. After a few
// tries the peer is taken to refuse the object (or to be gone), and the slot is freed.
void TUDPStream::HeaderFired()
{
    TChannelLock lock(*this);
    if (!sending_ || requestSeen_) {
        Timers().SetTimer(headerTimer_, false);
        return;
    }
    if (headerTries_ >= HeaderTries) {
        FailSend(QStringLiteral("no answer to the object header"));
        ReportSendFailure(lock);
        return;
    }
    ++headerTries_; // a try while disconnected counts too, or the slot could stay busy
    if (Connected()) {
        ++statistics_.HeaderRepeats;
        QueueHeader(lock);
    }
}

void TUDPStream::HandleRequest(const TPacket& packet, TChannelLock& lock)
{
    if (!Connected() || packet.Length < ChunkRequestBytes) {
        CountDropped();
        return;
    }
    const std::uint16_t window = ReadU16(packet.Payload);
    const std::uint32_t start = ReadU32(packet.Payload + 2);
    if (!sending_)
        return;
    if (!requestSeen_) {
        requestSeen_ = true;
        Timers().SetTimer(headerTimer_, false);
    }
    if (acknowledged_ == 0 && start != 0)
        acknowledged_ = start;
    serveNext_ = start;
    serveLeft_ = window; // a window of 0 asks for nothing
    stalls_ = 0;
    pacer_.NewRequest();
    lastProgressTick_ = Timers().Now();
    resendAfterMs_ = FirstResendMs;
    Pump(lock);
    ReportSendFailure(lock);
}

// Sends what the current request still asks for, as far as the pacer allows. Chunks already
// acknowledged are skipped without counting, so a request yields up to Window chunks that
// the receiver may still lack.
void TUDPStream::Pump(TChannelLock& lock)
{
    const std::uint32_t count = sendLayout_.Count;
    bool sentAny = false;
    while (sending_ && serveLeft_ > 0 && pacer_.CanSend()) {
        std::uint32_t index = serveNext_;
        while (index < count && sendStates_[index] == 3)
            ++index;
        if (index >= count) {
            serveLeft_ = 0;
            break;
        }
        if (!QueueChunk(lock, index))
            return;
        if (sendStates_[index] == 0)
            ++sentOnce_;
        sendStates_[index] = 1;
        pacer_.Sent(index);
        --serveLeft_;
        serveNext_ = index + 1;
        sentAny = true;
    }
    if (sentAny && !resendTimer_->Enabled)
        Timers().SetTimer(resendTimer_, true);
}

bool TUDPStream::QueueChunk(TChannelLock& lock, std::uint32_t index)
{
    const std::uint64_t offset = sendLayout_.OffsetOf(index);
    const std::uint32_t length = sendLayout_.LengthOf(index);
    if (source_.NeedsRelease(offset, length)) {
        FlushQueued(lock);
        source_.Released();
    }
    const char* data = source_.Read(offset, length);
    if (!data) {
        FailSend(QStringLiteral("cannot read %1").arg(source_.FilePath()));
        return false;
    }
    char head[HeaderBytes + ChunkPrefixBytes];
    WriteHeader(head, Chunk, static_cast<std::uint16_t>(ChunkPrefixBytes + length));
    WriteU32(head + HeaderBytes, index);
    QueuePacket(lock, head, sizeof head, data, length);
    return true;
}

void TUDPStream::HandleAck(const TPacket& packet, TChannelLock& lock)
{
    if (!Connected() || packet.Length < ChunkAckBytes) {
        CountDropped();
        return;
    }
    const std::uint32_t index = ReadU32(packet.Payload);
    if (index >= sendLayout_.Count) {
        const QString message = QString::asprintf("send ok Out %d %d", int(index), int(sendLayout_.Count) - 1);
        ReportErrorUnlocked(lock, 0, message);
        return;
    }
    if (!sending_ || sendStates_[index] != 1)
        return; // a repeated acknowledgement, or one for a chunk never sent
    sendStates_[index] = 3;
    ++acknowledged_;
    ++ackedSinceReport_;
    lastProgressTick_ = Timers().Now();
    resendAfterMs_ = FirstResendMs;
    stalls_ = 0;
    std::uint32_t lost = 0;
    if (pacer_.Acknowledged(index, [this](std::uint32_t i) { return ChunkAcked(i); }, lost)) {
        ++statistics_.OvertakenResends;
        if (QueueChunk(lock, lost))
            pacer_.Resent(lost);
    }
    Pump(lock);
    ReportSendFailure(lock);
}

void TUDPStream::ResendFired()
{
    TChannelLock lock(*this);
    const auto isAcked = [this](std::uint32_t i) { return ChunkAcked(i); };
    if (!sending_ || !Connected()) {
        Timers().SetTimer(resendTimer_, false);
        return;
    }
    const std::uint32_t now = Timers().Now();
    if (now - lastProgressTick_ <= resendAfterMs_)
        return;
    if (!pacer_.Outstanding(isAcked) && serveLeft_ == 0) {
        // Everything asked for is acknowledged: the next move is the receiver's, however
        // late its request comes (it repeats a request that got no answer).
        Timers().SetTimer(resendTimer_, false);
        return;
    }
    // Nothing came back for a while. The first time only the oldest chunk in flight goes
    // again (the tail of a window was lost, or the peer was merely slow); if the silence
    // goes on, everything in flight counts as lost.
    lastProgressTick_ = now;
    resendAfterMs_ = resendAfterMs_ * 2 < LastResendMs ? resendAfterMs_ * 2 : LastResendMs;
    bool readable = true;
    pacer_.Stalled(
        isAcked,
        [&](std::uint32_t index) {
            ++statistics_.StallResends;
            if (readable && (readable = QueueChunk(lock, index)))
                pacer_.Resent(index);
        },
        stalls_++ > 0);
    if (readable)
        Pump(lock);
    ReportSendFailure(lock);
}

void TUDPStream::HandleObjectComplete(TChannelLock& lock)
{
    QueueType(lock, CompletionAck); // answered every time: our previous answer may be lost
    // The receiver can only be done once every chunk has left at least once; a completion
    // that comes earlier is a late repeat for the previous object.
    if (!sending_ || sentOnce_ != sendLayout_.Count)
        return;
    EndSend();
    lock.CallOut([&] {
        if (OnSendDone)
            OnSendDone(*this);
    });
}

void TUDPStream::EndSend()
{
    sending_ = false;
    serveLeft_ = 0;
    source_.Clear();
    UpdateProgressTimer();
    Timers().SetTimer(resendTimer_, false);
    Timers().SetTimer(headerTimer_, false);
}

void TUDPStream::FailSend(const QString& message)
{
    EndSend(); // the object cannot be sent; the slot is free for the next one
    sendFailure_ = message;
}

void TUDPStream::ReportSendFailure(TChannelLock& lock)
{
    if (sendFailure_.isEmpty())
        return;
    const QString reason = std::exchange(sendFailure_, QString());
    lock.CallOut([&] {
        ReportError(1, reason);
        if (OnSendFailed)
            OnSendFailed(*this, reason);
    });
}
