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
#include "transport/packet_format.h"
#include "transport/stream_channel.h"

#include <QByteArray>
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

enum State { Fresh, Expecting, Connected, ReceivingMemory, ReceivingFile, Sending, Both, StateCount };

void prepare(FuzzStream& channel, State state, const PeerAddress& peer, const QString& filePath)
{
    if (state == Fresh)
        return;
    channel.expectPeer(QStringLiteral("127.0.0.1"));
    if (state == Expecting)
        return;
    inject(channel, peer, packet(packet::Connect));
    inject(channel, peer, packet(packet::ConnectConfirm));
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
    if (state == Sending || state == Both) {
        channel.sendStream(QByteArray(12 * 984 + 7, 's'), "outgoing");
        QByteArray request(6, 0);
        packet::writeU16(request.data(), 4);
        packet::writeU32(request.data() + 2, 0);
        inject(channel, peer, packet(packet::ChunkRequest, request));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir scratch; // removed at exit, with the received file
    static const QString filePath = scratch.filePath(QStringLiteral("received.bin"));
    if (size < 1)
        return 0;
    const PeerAddress peer = loopback(40001);
    const PeerAddress stranger = loopback(40002);
    ManualClock clock;
    {
        FuzzStream channel(clock);
        channel.onError = [](int, const QString&) {};
        channel.onReceiveDone = [](StreamChannel&, const QByteArray* object) {
            if (object)
                (void)object->size();
        };
        prepare(channel, static_cast<State>(data[0] % StateCount), peer, filePath);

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
        clock.advance(StreamChannel::RequestInterval + 1);
    } // destroyed in whatever state the datagrams left it
    return 0;
}
