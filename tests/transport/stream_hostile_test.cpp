// Malformed, inconsistent and foreign packets change nothing and crash nothing.
#include "stream_fixture.h"

#include <gtest/gtest.h>

using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t ObjectSize = 4 * 984 + 100; // five chunks, the last of 100 bytes

QByteArray WithLength(std::uint8_t type, std::uint16_t claimed, const QByteArray& payload)
{
    QByteArray datagram = wire::Packet(type, payload);
    packet::WriteU16(datagram.data() + 1, claimed);
    return datagram;
}

// Every packet here is wrong for a channel that sends and receives a five-chunk object.
std::vector<QByteArray> HostilePackets()
{
    std::vector<QByteArray> packets{QByteArray(1, '\x08'), QByteArray(2, '\x06')};
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 255}) {
        packets.push_back(WithLength(type, 65535, QByteArray()));       // huge Length
        packets.push_back(WithLength(type, 7, QByteArray(6, '\x01'))); // one byte short
    }
    packets.push_back(wire::Packet(packet::ObjectHeader, QByteArray(9, '\0')));  // short header
    packets.push_back(wire::Packet(packet::ChunkRequest, QByteArray(5, '\0')));  // short request
    packets.push_back(wire::Packet(packet::Chunk, QByteArray(3, '\0')));         // short chunk
    packets.push_back(wire::Packet(packet::ChunkAck, QByteArray(3, '\0')));      // short ack
    packets.push_back(wire::Header(1000, 0, "zero chunk size"));
    packets.push_back(wire::Header(~0ull, 984, "huge"));
    packets.push_back(wire::Header(4294967296ull, 984, "beyond the object limit"));
    packets.push_back(wire::Header(1000, 65535, "chunk larger than a datagram"));
    packets.push_back(wire::Header(4294967295ull, 1, "four billion chunk states"));
    packets.push_back(wire::Chunk(5, QByteArray(100, 'x')));          // beyond the object
    packets.push_back(wire::Chunk(0xFFFFFFFF, QByteArray(984, 'x')));
    packets.push_back(wire::Chunk(1, QByteArray(985, 'x')));          // too long
    packets.push_back(wire::Chunk(1, QByteArray(983, 'x')));          // too short
    packets.push_back(wire::Chunk(4, QByteArray(984, 'x')));          // the last chunk is 100 bytes
    packets.push_back(wire::Ack(3));                                  // never sent
    packets.push_back(wire::Packet(packet::CompletionAck));           // nothing is complete
    packets.push_back(wire::Packet(packet::ObjectComplete));          // chunks are still unsent
    return packets;
}

// Valid-looking packets that only the peer may send.
std::vector<QByteArray> ForeignPackets()
{
    return {wire::Packet(packet::Connect), wire::Packet(packet::ConnectConfirm), wire::Packet(packet::Ping),
            wire::Header(10, 984, "intruder"), wire::Request(100, 0), wire::Chunk(1, QByteArray(984, 'x')),
            wire::Ack(1), wire::Packet(packet::ObjectComplete), wire::Packet(packet::CompletionAck),
            wire::Packet(packet::Data, "intruder")};
}

struct Snapshot {
    bool Connected;
    std::uint16_t PeerPort;
    std::uint32_t Received;
    std::uint32_t Acknowledged;
    bool Sending;
    std::uint8_t Phase;
    std::uint16_t Window;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(TUDPStream& stream)
{
    return {stream.Connected(), stream.PeerPort(), stream.Received(), stream.Acknowledged(),
            stream.Sending(), stream.Phase(), stream.Window()};
}

} // namespace

TEST(StreamHostile, ChannelSendingAndReceivingIgnoresBadPacketsAndFinishesBothObjects)
{
    TManualClock clock;
    StreamChannel channel(clock);
    TRawPeer peer, stranger;
    RawConnects(peer, channel);
    const std::uint16_t port = channel.stream.LocalPort();

    // Sending: header out, chunks 0 and 1 requested, chunk 0 acknowledged.
    const QByteArray outgoing = RandomBytes(ObjectSize, 51);
    ASSERT_TRUE(channel.stream.SendStream(outgoing, "out"));
    ASSERT_TRUE(peer.ReceiveType(packet::ObjectHeader));
    peer.SendTo(port, wire::Request(2, 0));
    ASSERT_TRUE(peer.ReceiveType(packet::Chunk));
    ASSERT_TRUE(peer.ReceiveType(packet::Chunk));
    peer.SendTo(port, wire::Ack(0));
    // Receiving: header in, chunk 0 delivered.
    const QByteArray incoming = RandomBytes(ObjectSize, 52);
    peer.SendTo(port, wire::Header(ObjectSize, 984, "in"));
    ASSERT_EQ(ReceiveRequest(peer), (Request{1, 0}));
    peer.SendTo(port, wire::Chunk(0, incoming.left(984)));
    ASSERT_EQ(ReceiveRequest(peer), (Request{2, 1}));
    Sync(channel, peer);
    const Snapshot before = Take(channel.stream);
    ASSERT_EQ(before.Received, 1u);
    ASSERT_EQ(before.Acknowledged, 1u);
    const std::uint64_t droppedBefore = channel.stream.DroppedDatagrams();

    const auto hostile = HostilePackets();
    for (const QByteArray& datagram : hostile)
        peer.SendTo(port, datagram);
    for (const QByteArray& datagram : ForeignPackets())
        stranger.SendTo(port, datagram);
    Sync(channel, peer);

    EXPECT_EQ(Take(channel.stream), before);
    EXPECT_EQ(channel.ObjectCount(), 0u);
    EXPECT_EQ(channel.sendDone, 0);
    EXPECT_GE(channel.stream.DroppedDatagrams() - droppedBefore, hostile.size() - 4)
        << "all but the ack of an unsent chunk and the two early completions, which are answered or ignored";
    EXPECT_FALSE(stranger.Receive(200ms)) << "strangers get no answer";
    int outOfRange = 0, refusedHeaders = 0;
    for (const auto& [kind, message] : channel.Errors()) {
        outOfRange += kind == 0 && message.startsWith("send ok Out");
        refusedHeaders += kind == 2 && message.startsWith("object header refused");
    }
    EXPECT_EQ(outOfRange, 0) << "acknowledgements beyond the object came only with bad lengths";
    EXPECT_EQ(refusedHeaders, 5);

    // Both objects still finish, whole.
    peer.Drain();
    peer.SendTo(port, wire::Request(10, 0));
    std::vector<QByteArray> received(5);
    int count = 0;
    while (count < 4) { // chunk 0 is acknowledged and not sent again
        auto datagram = peer.ReceiveType(packet::Chunk);
        ASSERT_TRUE(datagram);
        const std::uint32_t index = wire::U32At(*datagram, 3);
        ASSERT_TRUE(index >= 1 && index < 5);
        if (received[index].isEmpty())
            ++count;
        received[index] = datagram->mid(7);
        peer.SendTo(port, wire::Ack(index));
    }
    for (std::uint32_t index = 1; index < 5; ++index)
        EXPECT_EQ(received[index], outgoing.mid(index * 984, 984));
    peer.SendTo(port, wire::Packet(packet::ObjectComplete));
    ASSERT_TRUE(WaitFor([&] { return channel.sendDone == 1; }));

    for (std::uint32_t index = 1; index < 5; ++index)
        peer.SendTo(port, wire::Chunk(index, incoming.mid(index * 984, 984)));
    ASSERT_TRUE(peer.ReceiveType(packet::ObjectComplete));
    peer.SendTo(port, wire::Packet(packet::CompletionAck));
    ASSERT_TRUE(WaitFor([&] { return channel.ObjectCount() == 1; }));
    EXPECT_EQ(channel.objects[0], incoming);
}

TEST(StreamHostile, AcknowledgementBeyondTheObjectIsReported)
{
    StreamChannel channel;
    TRawPeer peer;
    RawConnects(peer, channel);
    ASSERT_TRUE(channel.stream.SendStream(RandomBytes(2 * 984, 53), "two chunks"));
    peer.SendTo(channel.stream.LocalPort(), wire::Ack(7));
    Sync(channel, peer);
    const auto errors = channel.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(0, QString("send ok Out 7 1")));
}

TEST(StreamHostile, UnconnectedAndIdleChannelsSurviveEveryBadPacket)
{
    StreamChannel open, idle;
    TRawPeer peer, stranger;
    RawConnects(peer, idle);
    for (StreamChannel* channel : {&open, &idle})
        for (const QByteArray& datagram : HostilePackets())
            peer.SendTo(channel->stream.LocalPort(), datagram);
    for (const QByteArray& datagram : ForeignPackets())
        stranger.SendTo(idle.stream.LocalPort(), datagram);
    Sync(idle, peer);
    EXPECT_TRUE(idle.stream.Connected());
    EXPECT_EQ(idle.stream.PeerPort(), peer.Port());
    EXPECT_EQ(idle.ObjectCount(), 0u);
    EXPECT_FALSE(open.stream.Connected());

    // Both are still usable.
    const QByteArray small = RandomBytes(3000, 55);
    peer.SendTo(idle.stream.LocalPort(), wire::Header(small.size(), 984, "small"));
    for (std::uint32_t index = 0; index < 4; ++index)
        peer.SendTo(idle.stream.LocalPort(), wire::Chunk(index, small.mid(index * 984, 984)));
    ASSERT_TRUE(peer.ReceiveType(packet::ObjectComplete));
    peer.SendTo(idle.stream.LocalPort(), wire::Packet(packet::CompletionAck));
    ASSERT_TRUE(WaitFor([&] { return idle.ObjectCount() == 1; }));
    EXPECT_EQ(idle.objects[0], small);

    StreamChannel sender;
    sender.stream.Connect("127.0.0.1", open.stream.LocalPort());
    ASSERT_TRUE(WaitFor([&] { return sender.stream.Connected() && open.stream.Connected(); }));
    const QByteArray content = RandomBytes(5000, 54);
    ASSERT_TRUE(sender.stream.SendStream(content, "after"));
    ASSERT_TRUE(WaitFor([&] { return open.ObjectCount() >= 1; }));
    EXPECT_EQ(open.objects.back(), content);
}
