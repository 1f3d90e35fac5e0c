/*
 * Tests TUDPServer against TRawPeer, through which the test sends and reads wire::Packet datagrams
 * itself. Each Channel opens a server on a loopback port and records the data and disconnect
 * reports it receives. The tests cover the three-packet handshake from both sides, and data
 * exchange between two channels. They check ping timing and give-up on a silent peer, driven tick
 * by tick with TManualClock, and that disconnect is local. Finally, datagrams from strangers or
 * with malformed headers must be dropped and counted by DroppedDatagrams.
 */
#include "raw_peer.h"
#include "support/test_support.h"
#include "transport/packet_format.h"
#include "transport/udp_server.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <mutex>

using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

constexpr auto Quiet = 200ms; // how long "nothing arrives" is watched

// A channel on 127.0.0.1 that records what it reports.
struct Channel {
    // Defaults to the system clock; passing a TManualClock puts ping timing under the test's
    // control. The callbacks are set before Open, so they are in place when datagrams start
    // arriving.
    explicit Channel(TTimerClock& clock = TTimerClock::System()) : server(clock)
    {
        server.OnDisconnected = [this](TUDPServer&) { ++disconnects; };
        // The mutex guards data and senders, which OnData fills while the test reads them; senders
        // holds the sender's port for each payload, in the same order.
        server.OnData = [this](const char* payload, std::uint16_t length, const TPeerAddress& peer) {
            std::lock_guard lock(mutex);
            data.emplace_back(payload, length);
            senders.push_back(peer.Port);
        };
        EXPECT_TRUE(server.Open("127.0.0.1", 0));
    }
    std::size_t DataCount()
    {
        std::lock_guard lock(mutex);
        return data.size();
    }

    TUDPServer server;
    std::atomic<int> disconnects{0};
    std::mutex mutex;
    std::vector<QByteArray> data;
    std::vector<std::uint16_t> senders;
};

// Connects `channel` to the raw peer by hand: the channel's connect, the peer's answer.
void ConnectToRaw(Channel& channel, TRawPeer& raw)
{
    // The raw peer plays the answering side by hand, and the channel must reply with
    // ConnectConfirm. A failed ASSERT here returns only from this helper.
    channel.server.Connect("127.0.0.1", raw.Port());
    ASSERT_TRUE(raw.ReceiveType(packet::Connect));
    raw.SendTo(channel.server.LocalPort(), wire::Packet(packet::ConnectAnswer));
    ASSERT_TRUE(raw.ReceiveType(packet::ConnectConfirm));
    ASSERT_TRUE(WaitFor([&] { return channel.server.Connected(); }));
}

// Waits until every datagram sent to the channel so far has been handled: a data packet
// sent last comes out of OnData after them.
void Sync(Channel& channel, TRawPeer& raw)
{
    // The count is taken before sending so that data handed up earlier cannot satisfy the wait.
    const std::size_t before = channel.DataCount();
    raw.SendTo(channel.server.LocalPort(), wire::Packet(packet::Data, "sync"));
    ASSERT_TRUE(WaitFor([&] { return channel.DataCount() > before; }));
}

} // namespace

TEST(UdpServer, HandshakeIsThreeDatagramsOfThreeBytes)
{
    Channel initiator;
    TRawPeer raw;
    initiator.server.Connect("127.0.0.1", raw.Port());
    auto connect = raw.Receive();
    ASSERT_TRUE(connect);
    EXPECT_EQ(*connect, wire::Packet(packet::Connect));
    raw.SendTo(initiator.server.LocalPort(), wire::Packet(packet::ConnectAnswer));
    auto confirm = raw.Receive();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(*confirm, wire::Packet(packet::ConnectConfirm));
    EXPECT_TRUE(WaitFor([&] { return initiator.server.Connected(); }));
    EXPECT_EQ(initiator.server.PeerIP(), "127.0.0.1");
    EXPECT_EQ(initiator.server.PeerPort(), raw.Port());

    Channel passive;
    // In the passive role, a Connect from an unknown peer is answered at once with ConnectAnswer.
    raw.SendTo(passive.server.LocalPort(), wire::Packet(packet::Connect));
    auto answer = raw.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, wire::Packet(packet::ConnectAnswer));
    EXPECT_FALSE(passive.server.Connected()) << "the passive side waits for the confirmation";
    raw.SendTo(passive.server.LocalPort(), wire::Packet(packet::ConnectConfirm));
    EXPECT_TRUE(WaitFor([&] { return passive.server.Connected(); }));
    EXPECT_EQ(passive.server.PeerPort(), raw.Port());
}

TEST(UdpServer, TwoChannelsConnectAndExchangeData)
{
    Channel a, b;
    a.server.Connect("127.0.0.1", b.server.LocalPort());
    ASSERT_TRUE(WaitFor([&] { return a.server.Connected() && b.server.Connected(); }));
    a.server.SendData("hello", 5);
    // An empty payload is still sent and is handed up as an empty QByteArray.
    b.server.SendData("", 0);
    ASSERT_TRUE(WaitFor([&] { return b.DataCount() == 1 && a.DataCount() == 1; }));
    EXPECT_EQ(b.data[0], "hello");
    EXPECT_EQ(b.senders[0], a.server.LocalPort());
    EXPECT_EQ(a.data[0], QByteArray());

    // Identifier is 32 uppercase hex digits and differs between the two channels.
    const QRegularExpression hex32("^[0-9A-F]{32}$");
    EXPECT_TRUE(hex32.match(a.server.Identifier()).hasMatch()) << a.server.Identifier().toStdString();
    EXPECT_NE(a.server.Identifier(), b.server.Identifier());
}

TEST(UdpServer, ConnectSendsNothingWhenClosedOrConnected)
{
    TRawPeer raw;
    TUDPServer closed;
    // This server was never opened, so Connect sends nothing.
    closed.Connect("127.0.0.1", raw.Port());
    EXPECT_FALSE(raw.Receive(Quiet));

    Channel connected;
    ConnectToRaw(connected, raw);
    // A connected channel ignores a further Connect instead of starting a new handshake.
    connected.server.Connect("127.0.0.1", raw.Port());
    EXPECT_FALSE(raw.Receive(Quiet));
}

TEST(UdpServer, SendDataNeedsOnlyAnOpenSocket)
{
    TRawPeer raw;
    Channel channel;
    channel.server.Connect("127.0.0.1", raw.Port()); // never answered
    ASSERT_TRUE(raw.ReceiveType(packet::Connect));
    // Data goes to the address given to Connect even though the handshake was never answered.
    channel.server.SendData("abc", 3);
    auto data = raw.Receive();
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, wire::Packet(packet::Data, "abc"));

    // A payload one byte over MaxDataBytes is refused, and nothing is sent.
    const QByteArray tooLong(TUDPServer::MaxDataBytes + 1, 'x');
    channel.server.SendData(tooLong.constData(), static_cast<std::uint16_t>(tooLong.size()));
    EXPECT_FALSE(raw.Receive(Quiet));
}

TEST(UdpServer, SilentPeerIsPingedThreeTimesThenGivenUp)
{
    TManualClock clock;
    Channel channel(clock);
    TRawPeer raw;
    ConnectToRaw(channel, raw);
    const std::uint32_t start = clock.Now(); // the last sign of life

    // Data packets do not count as signs of life.
    raw.SendTo(channel.server.LocalPort(), wire::Packet(packet::Data, "x"));
    ASSERT_TRUE(WaitFor([&] { return channel.DataCount() == 1; }));

    std::vector<std::uint32_t> pings;
    std::uint32_t disconnectedAt = 0;
    // Steps the clock 1 ms at a time for 12 s and reads every waiting datagram after each step, so
    // each ping is timed to the tick on which it went out.
    while (clock.Now() - start < 12000) {
        clock.Advance(1);
        while (auto datagram = raw.Poll())
            if (wire::TypeOf(*datagram) == packet::Ping)
                pings.push_back(clock.Now() - start);
        if (!disconnectedAt && channel.disconnects)
            disconnectedAt = clock.Now() - start;
    }
    // The first ping comes strictly after 5000 ms without a sign of life, at 5001. The next two
    // follow 1501 ms apart, at 6502 and 8003. The channel gives up 1501 ms after the third, at
    // 9504.
    EXPECT_EQ(pings, (std::vector<std::uint32_t>{5001, 6502, 8003}));
    EXPECT_EQ(disconnectedAt, 9504u);
    EXPECT_EQ(channel.disconnects, 1);
    EXPECT_FALSE(channel.server.Connected());
}

TEST(UdpServer, EachPongPostponesTheNextPing)
{
    TManualClock clock;
    Channel channel(clock);
    TRawPeer raw;
    ConnectToRaw(channel, raw);
    const std::uint32_t start = clock.Now();

    std::vector<std::uint32_t> pings;
    while (pings.size() < 3) {
        clock.Advance(1);
        ASSERT_LT(clock.Now() - start, 30000u);
        // Each ping is answered with Pong at once, and Sync ensures the Pong is handled before the
        // clock moves on.
        if (auto datagram = raw.Poll(); datagram && wire::TypeOf(*datagram) == packet::Ping) {
            pings.push_back(clock.Now() - start);
            raw.SendTo(channel.server.LocalPort(), wire::Packet(packet::Pong));
            Sync(channel, raw);
        }
    }
    // Each Pong restarts the wait, so pings fall 5001 ms apart: 5001, 10002, 15003.
    EXPECT_EQ(pings, (std::vector<std::uint32_t>{5001, 10002, 15003}));
    EXPECT_EQ(channel.disconnects, 0);
}

TEST(UdpServer, DisconnectIsLocalAndReportedOnlyWhenConnected)
{
    TRawPeer raw;
    Channel channel;
    // Disconnect before any connection reports nothing.
    channel.server.Disconnect();
    EXPECT_EQ(channel.disconnects, 0);
    ConnectToRaw(channel, raw);
    channel.server.Disconnect();
    // A second Disconnect does nothing, so disconnects stays at one.
    channel.server.Disconnect();
    EXPECT_EQ(channel.disconnects, 1);
    EXPECT_FALSE(channel.server.Connected());
    EXPECT_FALSE(raw.Receive(Quiet)) << "the peer is not told";
}

TEST(UdpServer, StrangersAreIgnoredOnceThePeerIsKnown)
{
    TRawPeer peer, stranger;
    Channel channel;
    ConnectToRaw(channel, peer);
    // The count is read after the handshake so that only this test's drops are compared.
    const std::uint64_t droppedBefore = channel.server.DroppedDatagrams();

    // A connect packet from a third address must not move the channel.
    stranger.SendTo(channel.server.LocalPort(), wire::Packet(packet::Connect));
    stranger.SendTo(channel.server.LocalPort(), wire::Packet(packet::Data, "intruder"));
    stranger.SendTo(channel.server.LocalPort(), wire::Packet(packet::Ping));
    // Sync from the real peer ensures the three stranger datagrams were handled before the checks.
    Sync(channel, peer);
    EXPECT_FALSE(stranger.Receive(Quiet));
    EXPECT_EQ(channel.server.PeerPort(), peer.Port());
    EXPECT_TRUE(channel.server.Connected());
    EXPECT_EQ(channel.DataCount(), 1u) << "only the peer's own data arrived";
    // The stranger's Connect, Data and Ping each add one drop.
    EXPECT_EQ(channel.server.DroppedDatagrams(), droppedBefore + 3);

    // A channel told whom to expect answers nobody else, even before any handshake.
    Channel listening;
    listening.server.ExpectPeer("127.0.0.2");
    stranger.SendTo(listening.server.LocalPort(), wire::Packet(packet::Connect));
    EXPECT_FALSE(stranger.Receive(Quiet));
    EXPECT_FALSE(listening.server.Connected());
}

TEST(UdpServer, HandshakeAnswersAreTakenOnlyFromThePeerBeingConnected)
{
    TRawPeer peer, stranger;
    Channel passive;
    peer.SendTo(passive.server.LocalPort(), wire::Packet(packet::Connect));
    ASSERT_TRUE(peer.ReceiveType(packet::ConnectAnswer));
    // A ConnectConfirm from another port than the one whose Connect was answered must not complete
    // the handshake.
    stranger.SendTo(passive.server.LocalPort(), wire::Packet(packet::ConnectConfirm));
    Sync(passive, peer);
    EXPECT_FALSE(passive.server.Connected());
    peer.SendTo(passive.server.LocalPort(), wire::Packet(packet::ConnectConfirm));
    EXPECT_TRUE(WaitFor([&] { return passive.server.Connected(); }));
}

TEST(UdpServer, MalformedDatagramsAreDropped)
{
    TRawPeer raw;
    Channel channel;
    ConnectToRaw(channel, raw);
    const std::uint64_t droppedBefore = channel.server.DroppedDatagrams();
    // Each case breaks only the header or the length, as its comment says; none may reach OnData
    // or end the connection.
    const QByteArray cases[] = {
        QByteArray("\x0c", 1),                    // shorter than a header
        QByteArray("\x0c\x05", 2),                // shorter than a header
        QByteArray("\x0c\xff\xff" "abc", 6),      // Length far beyond the datagram
        QByteArray("\x0c\x04\x00" "abc", 6),      // Length one beyond
        QByteArray("\x0c\x01\x00" "abc", 6),      // bytes beyond Length
        QByteArray("\x01\x01\x00", 3),            // connect claiming a payload it lacks
    };
    for (const QByteArray& datagram : cases)
        raw.SendTo(channel.server.LocalPort(), datagram);
    Sync(channel, raw);
    EXPECT_EQ(channel.DataCount(), 1u) << "only the sync packet was handed up";
    // Each malformed datagram adds exactly one to DroppedDatagrams.
    EXPECT_EQ(channel.server.DroppedDatagrams(), droppedBefore + std::size(cases));
    EXPECT_TRUE(channel.server.Connected());
}
