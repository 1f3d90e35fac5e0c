// Malformed, inconsistent and foreign packets change nothing and crash nothing.
#include "stream_fixture.h"

#include <gtest/gtest.h>

namespace telmir {

using testsupport::waitFor;
using namespace std::chrono_literals;

namespace {

// Four full chunks of 984 bytes plus 100 bytes is 4036 bytes, which gives chunk indexes 0 to 4.
constexpr std::uint64_t ObjectSize = 4 * 984 + 100; // five chunks, the last of 100 bytes

// Overwrites the 16-bit length field at offset 1, so the claimed length no longer matches the
// payload: a claim of 7 with 6 payload bytes is one byte short.
QByteArray withLength(std::uint8_t type, std::uint16_t claimed, const QByteArray& payload)
{
    QByteArray datagram = wire::packet(type, payload);
    packet::writeU16(datagram.data() + 1, claimed);
    return datagram;
}

// Every packet here is wrong for a channel that sends and receives a five-chunk object.
std::vector<QByteArray> hostilePackets()
{
    // Datagrams of one and two bytes, too short to hold a full header.
    std::vector<QByteArray> packets {QByteArray(1, '\x08'), QByteArray(2, '\x06')};
    // Each of the 15 types (0 to 13, and 255) gets two packets, one claiming a length far beyond
    // the datagram and one claiming a byte more than it carries: 30 packets in all.
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 255}) {
        packets.push_back(withLength(type, 65535, QByteArray()));      // huge length
        packets.push_back(withLength(type, 7, QByteArray(6, '\x01'))); // one byte short
    }
    packets.push_back(wire::packet(packet::ObjectHeader, QByteArray(9, '\0'))); // short header
    packets.push_back(wire::packet(packet::ChunkRequest, QByteArray(5, '\0'))); // short request
    packets.push_back(wire::packet(packet::Chunk, QByteArray(3, '\0')));        // short chunk
    packets.push_back(wire::packet(packet::ChunkAck, QByteArray(3, '\0')));     // short ack
    // These five headers are the ones the first test expects to see reported as "object header
    // refused" errors.
    packets.push_back(wire::header(1000, 0, "zero chunk size"));
    packets.push_back(wire::header(~0ull, 984, "huge"));
    packets.push_back(wire::header(4294967296ull, 984, "beyond the object limit"));
    packets.push_back(wire::header(1000, 65535, "chunk larger than a datagram"));
    packets.push_back(wire::header(4294967295ull, 1, "four billion chunk states"));
    // Chunks that do not fit the five-chunk object: indexes at or beyond 5, wrong lengths for a
    // middle chunk, and a full-length chunk at the index of the 100-byte last chunk.
    packets.push_back(wire::Chunk(5, QByteArray(100, 'x'))); // beyond the object
    packets.push_back(wire::Chunk(0xFFFFFFFF, QByteArray(984, 'x')));
    packets.push_back(wire::Chunk(1, QByteArray(985, 'x'))); // too long
    packets.push_back(wire::Chunk(1, QByteArray(983, 'x'))); // too short
    packets.push_back(wire::Chunk(4, QByteArray(984, 'x'))); // the last chunk is 100 bytes
    packets.push_back(wire::ack(3));                         // never sent
    packets.push_back(wire::packet(packet::CompletionAck));  // nothing is complete
    packets.push_back(wire::packet(packet::ObjectComplete)); // chunks are still unsent
    return packets;
}

// Valid-looking packets that only the peer may send.
std::vector<QByteArray> foreignPackets()
{
    // These are sent from a second socket; the channel is connected to another port, so all of
    // them come from a stranger.
    return {wire::packet(packet::Connect),
            wire::packet(packet::ConnectConfirm),
            wire::packet(packet::Ping),
            wire::header(10, 984, "intruder"),
            wire::Request(100, 0),
            wire::Chunk(1, QByteArray(984, 'x')),
            wire::ack(1),
            wire::packet(packet::ObjectComplete),
            wire::packet(packet::CompletionAck),
            wire::packet(packet::Data, "intruder")};
}

// The channel state that the bad packets must leave unchanged; the defaulted == compares every
// field.
struct Snapshot {
    bool Connected;
    std::uint16_t peerPort;
    std::uint32_t Received;
    std::uint32_t acknowledged;
    bool Sending;
    std::uint8_t phase;
    std::uint16_t window;
    bool operator==(const Snapshot&) const = default;
};

Snapshot take(StreamChannel& stream)
{
    return {stream.connected(), stream.peerPort(), stream.received(), stream.acknowledged(),
            stream.sending(),   stream.phase(),    stream.window()};
}

} // namespace

// Puts the channel in the middle of a send and of a receive at once, so bad packets can hit either
// side.
TEST(StreamHostile, ChannelSendingAndReceivingIgnoresBadPacketsAndFinishesBothObjects)
{
    ManualClock clock;
    ChannelUnderTest channel(clock);
    RawPeer peer, stranger;
    rawConnects(peer, channel);
    const std::uint16_t port = channel.stream.localPort();

    // Sending: header out, chunks 0 and 1 requested, chunk 0 acknowledged.
    const QByteArray outgoing = randomBytes(ObjectSize, 51);
    ASSERT_TRUE(channel.stream.sendStream(outgoing, "out"));
    ASSERT_TRUE(peer.receiveType(packet::ObjectHeader));
    // Window 2 from chunk 0 asks for chunks 0 and 1; only chunk 0 is acknowledged, so chunk 1 is
    // in flight when the bad packets come.
    peer.sendTo(port, wire::Request(2, 0));
    ASSERT_TRUE(peer.receiveType(packet::Chunk));
    ASSERT_TRUE(peer.receiveType(packet::Chunk));
    peer.sendTo(port, wire::ack(0));
    // Receiving: header in, chunk 0 delivered.
    const QByteArray incoming = randomBytes(ObjectSize, 52);
    peer.sendTo(port, wire::header(ObjectSize, 984, "in"));
    // The receiving side first asks for one chunk from 0; after chunk 0 it doubles to two chunks
    // from 1.
    ASSERT_EQ(receiveRequest(peer), (Request {1, 0}));
    peer.sendTo(port, wire::Chunk(0, incoming.left(984)));
    ASSERT_EQ(receiveRequest(peer), (Request {2, 1}));
    sync(channel, peer);
    const Snapshot before = take(channel.stream);
    ASSERT_EQ(before.Received, 1u);
    ASSERT_EQ(before.acknowledged, 1u);
    // The counter is read before and after, so only the bad packets below are counted.
    const std::uint64_t droppedBefore = channel.stream.droppedDatagrams();

    const auto hostile = hostilePackets();
    for (const QByteArray& datagram : hostile)
        peer.sendTo(port, datagram);
    for (const QByteArray& datagram : foreignPackets())
        stranger.sendTo(port, datagram);
    sync(channel, peer);

    EXPECT_EQ(take(channel.stream), before);
    EXPECT_EQ(channel.objectCount(), 0u);
    EXPECT_EQ(channel.sendDone, 0);
    // EXPECT_GE leaves room for the channel to count more drops than this lower bound.
    EXPECT_GE(channel.stream.droppedDatagrams() - droppedBefore, hostile.size() - 4)
        << "all but the ack of an unsent chunk and the two early completions, which are answered or ignored";
    // 200 ms with no datagram on the stranger's socket.
    EXPECT_FALSE(stranger.receive(200ms)) << "strangers get no answer";
    int outOfRange = 0, refusedHeaders = 0;
    // Kind 0 with "send ok Out" is what an acknowledgement beyond the object produces (see the
    // next test); kind 2 with "object header refused" counts the refused headers.
    for (const auto& [kind, message] : channel.errorsSoFar()) {
        outOfRange += kind == 0 && message.startsWith("send ok Out");
        refusedHeaders += kind == 2 && message.startsWith("object header refused");
    }
    EXPECT_EQ(outOfRange, 0) << "acknowledgements beyond the object came only with bad lengths";
    EXPECT_EQ(refusedHeaders, 5);

    // Both objects still finish, whole.
    peer.drain();
    // A window of 10 covers the whole object; chunk 0 is already acknowledged, so only chunks 1 to
    // 4 come.
    peer.sendTo(port, wire::Request(10, 0));
    std::vector<QByteArray> received(5);
    int count = 0;
    // A chunk can come more than once, so only new indexes are counted; the payload starts after
    // the 7-byte chunk header (type, length, 32-bit index at offset 3).
    while (count < 4) { // chunk 0 is acknowledged and not sent again
        auto datagram = peer.receiveType(packet::Chunk);
        ASSERT_TRUE(datagram);
        const std::uint32_t index = wire::u32At(*datagram, 3);
        ASSERT_TRUE(index >= 1 && index < 5);
        if (received[index].isEmpty())
            ++count;
        received[index] = datagram->mid(7);
        peer.sendTo(port, wire::ack(index));
    }
    for (std::uint32_t index = 1; index < 5; ++index)
        EXPECT_EQ(received[index], outgoing.mid(index * 984, 984));
    // The peer's ObjectComplete ends the send, and the channel reports it through onSendDone.
    peer.sendTo(port, wire::packet(packet::ObjectComplete));
    ASSERT_TRUE(waitFor([&] { return channel.sendDone == 1; }));

    // The other four incoming chunks complete the object; the channel then sends ObjectComplete,
    // and the peer's CompletionAck delivers the object.
    for (std::uint32_t index = 1; index < 5; ++index)
        peer.sendTo(port, wire::Chunk(index, incoming.mid(index * 984, 984)));
    ASSERT_TRUE(peer.receiveType(packet::ObjectComplete));
    peer.sendTo(port, wire::packet(packet::CompletionAck));
    ASSERT_TRUE(waitFor([&] { return channel.objectCount() == 1; }));
    EXPECT_EQ(channel.objects[0], incoming);
}

TEST(StreamHostile, AcknowledgementBeyondTheObjectIsReported)
{
    ChannelUnderTest channel;
    RawPeer peer;
    rawConnects(peer, channel);
    ASSERT_TRUE(channel.stream.sendStream(randomBytes(2 * 984, 53), "two chunks"));
    // A well-formed acknowledgement of index 7, beyond the two chunks, is reported exactly once as
    // an error of kind 0.
    peer.sendTo(channel.stream.localPort(), wire::ack(7));
    sync(channel, peer);
    const auto errors = channel.errorsSoFar();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(0, QString("send ok Out 7 1")));
}

TEST(StreamHostile, UnconnectedAndIdleChannelsSurviveEveryBadPacket)
{
    // open never gets a peer; idle is connected but is neither sending nor receiving.
    ChannelUnderTest open, idle;
    RawPeer peer, stranger;
    rawConnects(peer, idle);
    for (ChannelUnderTest* channel : {&open, &idle})
        for (const QByteArray& datagram : hostilePackets())
            peer.sendTo(channel->stream.localPort(), datagram);
    for (const QByteArray& datagram : foreignPackets())
        stranger.sendTo(idle.stream.localPort(), datagram);
    // Only idle is synchronized; open has no connected peer to answer.
    sync(idle, peer);
    EXPECT_TRUE(idle.stream.connected());
    EXPECT_EQ(idle.stream.peerPort(), peer.port());
    EXPECT_EQ(idle.objectCount(), 0u);
    EXPECT_FALSE(open.stream.connected());

    // Both are still usable.
    const QByteArray small = randomBytes(3000, 55);
    // 3000 bytes make four chunks: three of 984 bytes, and a last one of 48 bytes, because mid
    // stops at the end.
    peer.sendTo(idle.stream.localPort(), wire::header(small.size(), 984, "small"));
    for (std::uint32_t index = 0; index < 4; ++index)
        peer.sendTo(idle.stream.localPort(), wire::Chunk(index, small.mid(index * 984, 984)));
    ASSERT_TRUE(peer.receiveType(packet::ObjectComplete));
    peer.sendTo(idle.stream.localPort(), wire::packet(packet::CompletionAck));
    ASSERT_TRUE(waitFor([&] { return idle.objectCount() == 1; }));
    EXPECT_EQ(idle.objects[0], small);

    // open still accepts a connection after the bad packets; a second channel connects to it and
    // sends a real object.
    ChannelUnderTest sender;
    sender.stream.connect("127.0.0.1", open.stream.localPort());
    ASSERT_TRUE(waitFor([&] { return sender.stream.connected() && open.stream.connected(); }));
    const QByteArray content = randomBytes(5000, 54);
    ASSERT_TRUE(sender.stream.sendStream(content, "after"));
    ASSERT_TRUE(waitFor([&] { return open.objectCount() >= 1; }));
    EXPECT_EQ(open.objects.back(), content);
}

} // namespace telmir
