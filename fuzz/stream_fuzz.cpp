// Feeds arbitrary datagrams to a stream channel in each state, as if they came from its peer
// or from a stranger, with a driven clock moved in between so that the timers run as well.
// The channel is fed by hand and never opens a socket: what it sends is dropped, as a network
// that loses everything would, and no thread runs beside the fuzzer's (the driven clock runs
// the timers on it).
//
// Input: one byte choosing the state, then records of
//   [flags:1][length:2, little-endian][bytes:length]
// flags bit 0: from a stranger; bit 1: make the packet's length field match the datagram;
// bits 2-7: first move the clock by that many times 8 ms.
#include "scratch_folder.h"
#include "transport/packet_format.h"
#include "transport/stream_channel.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

using namespace telmir;

namespace {

// A channel whose datagram entry can be called directly.
class FuzzStream : public StreamChannel {
public:
    using DatagramChannel::doReceive;
    using StreamChannel::StreamChannel;
};

PeerAddress loopback(std::uint16_t port)
{
    PeerAddress peer;
    peer.address = htonl(INADDR_LOOPBACK);
    peer.port = port;
    formatIPv4(peer.address, peer.ip);
    return peer;
}

void inject(FuzzStream& channel, const PeerAddress& from, QByteArray datagram)
{
    channel.doReceive(datagram.constData(), static_cast<std::uint16_t>(datagram.size()), from);
}

QByteArray packet(std::uint8_t type, const QByteArray& payload = QByteArray())
{
    QByteArray datagram(3, 0);
    packet::writeHeader(datagram.data(), type, static_cast<std::uint16_t>(payload.size()));
    return datagram + payload;
}

// Both kinds of object sent are this long: 13 chunks of the default size.
constexpr int outgoingBytes = 12 * 984 + 7;
constexpr std::uint32_t outgoingChunks = 13;

enum State {
    Fresh,
    Expecting,
    Connected,
    ReceivingMemory,
    ReceivingFile,
    Sending,
    Both,
    SendingFile,
    ResumingFile,
    StateCount
};

void prepare(FuzzStream& channel, State state, const PeerAddress& peer, const QString& filePath,
             const QString& sourcePath, const QString& partialPath)
{
    if (state == Fresh)
        return;
    channel.expectPeer(QStringLiteral("127.0.0.1"));
    if (state == Expecting)
        return;
    inject(channel, peer, packet(packet::Connect));
    inject(channel, peer, packet(packet::ConnectConfirm));
    if (state == ResumingFile) {
        // Three whole chunks and a part of the fourth are there from an interrupted transfer.
        QFile partial(partialPath);
        if (!partial.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || partial.write(QByteArray(3 * 984 + 100, 'p')) < 0)
            __builtin_trap();
        partial.close();
        channel.resumePartialFiles = true;
        channel.onFileBegin = [partialPath](StreamChannel&, QString& path, std::uint64_t) {
            path = partialPath;
            return true;
        };
        QByteArray header(10, 0);
        packet::writeU64(header.data(), 10 * 984 + 5);
        packet::writeU16(header.data() + 8, 984);
        inject(channel, peer, packet(packet::ObjectHeader, header + "object"));
    }
    if (state == ReceivingFile)
        channel.onFileBegin = [filePath](StreamChannel&, QString& path, std::uint64_t) {
            path = filePath;
            return true;
        };
    if (state == ReceivingMemory || state == ReceivingFile || state == Both) {
        QByteArray header(10, 0);
        packet::writeU64(header.data(), 10 * 984 + 5);
        packet::writeU16(header.data() + 8, 984);
        inject(channel, peer, packet(packet::ObjectHeader, header + "object"));
        QByteArray chunk(4 + 984, 'c');
        packet::writeU32(chunk.data(), 0);
        inject(channel, peer, packet(packet::Chunk, chunk));
    }
    if (state == SendingFile) {
        // No request yet: the input answers the header, or the header is repeated until it fails.
        channel.sendFile(sourcePath, QStringLiteral("folder/"));
    } else if (state == Sending || state == Both) {
        channel.sendStream(QByteArray(outgoingBytes, 's'), "outgoing");
        QByteArray request(6, 0);
        packet::writeU16(request.data(), 4);
        packet::writeU32(request.data() + 2, 0);
        inject(channel, peer, packet(packet::ChunkRequest, request));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir scratch(scratchFolderTemplate(QStringLiteral("stream-fuzz")));
    static const QString filePath = scratch.filePath(QStringLiteral("received.bin"));
    static const QString partialPath = scratch.filePath(QStringLiteral("partial.bin"));
    static const QString sourcePath = [] {
        const QString path = scratch.filePath(QStringLiteral("outgoing.bin"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(outgoingBytes, 'f')) != outgoingBytes)
            __builtin_trap();
        return path;
    }();
    if (size < 1)
        return 0;
    const PeerAddress peer = loopback(40001);
    const PeerAddress stranger = loopback(40002);
    ManualClock clock;
    {
        FuzzStream channel(clock);
        channel.onError = [](int, const QString&) {};
        // Set, so that the paths that call them out run too.
        channel.onConnected = [](DatagramChannel&) {};
        channel.onDisconnected = [](DatagramChannel&) {};
        channel.onData = [](const char*, std::uint16_t, const PeerAddress&) {};
        channel.onSendDone = [](StreamChannel&) {};
        channel.onSendFailed = [](StreamChannel&, const QString&) {};
        // Count is the last chunk's index, scaled: a finished object reports one past it. More
        // would mean chunks counted twice.
        channel.onSendProgress = channel.onReceiveProgress = [](std::uint32_t position, std::uint32_t count,
                                                                std::uint64_t) {
            if (position > std::uint64_t(count) + 1 || count > 0xFFFF)
                __builtin_trap();
        };
        channel.onReceiveDone = [](StreamChannel&, const QByteArray* object) {
            if (object)
                (void)object->size();
        };
        const auto state = static_cast<State>(data[0] % StateCount);
        prepare(channel, state, peer, filePath, sourcePath, partialPath);

        std::size_t at = 1;
        while (at + 3 <= size) {
            const std::uint8_t flags = data[at];
            std::size_t length = data[at + 1] | (data[at + 2] << 8);
            at += 3;
            length = std::min(length, size - at);
            QByteArray datagram(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length));
            at += length;
            if ((flags & 2) && datagram.size() >= 3)
                packet::writeU16(datagram.data() + 1, static_cast<std::uint16_t>(datagram.size() - 3));
            if (flags >> 2)
                clock.advance((flags >> 2) * 8u);
            if (!datagram.isEmpty())
                inject(channel, (flags & 1) ? stranger : peer, datagram);
        }
        // Then the peer falls silent: every timer runs, up to the keep-alive's last unanswered
        // ping and, as a timer fires at most once a step, a header's last repeat.
        static_assert(StreamChannel::ReplyInterval >= StreamChannel::HeaderInterval);
        const std::uint32_t silence = StreamChannel::KeepAliveInterval + 4 * StreamChannel::ReplyInterval;
        for (std::uint32_t waited = 0; waited < silence; waited += StreamChannel::ReplyInterval)
            clock.advance(StreamChannel::ReplyInterval);

        // What the channel says of itself stays within what it was given.
        if (channel.phase() > 2)
            __builtin_trap();
        if ((state == Sending || state == Both || state == SendingFile)
            && (channel.acknowledged() > outgoingChunks || channel.resumedBytes() > outgoingBytes))
            __builtin_trap();
        if ((state == ReceivingFile || state == ResumingFile)
            && channel.writtenPrefix()
                > std::uint64_t(QFileInfo(state == ResumingFile ? partialPath : filePath).size()))
            __builtin_trap();
    } // destroyed in whatever state the datagrams left it
    return 0;
}
