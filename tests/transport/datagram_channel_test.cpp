/*
 * Tests of DatagramChannel over loopback, driven either by a RawPeer that sends and receives
 * hand-built packets or by a second channel. Timing tests use a ManualClock and advance it one
 * millisecond at a time, so connect retries, pings and give-ups are read as exact offsets from a
 * start time. The Channel helper records every onData call under a mutex. sync relies on a data
 * packet sent last coming out of onData after everything sent before it. A packet that does not
 * appear within Quiet is taken as not sent.
 */
#include "codec/share.h"
#include "support/raw_peer.h"
#include "support/test_support.h"
#include "transport/packet_format.h"
#include "transport/datagram_channel.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <mutex>

namespace telmir {

using testsupport::waitFor;
using namespace std::chrono_literals;

namespace {

// A datagram not received within this time counts as never sent.
constexpr auto Quiet = 200ms; // how long "nothing arrives" is watched

// A channel on 127.0.0.1 that records what it reports.
struct Channel {
    // The channel is opened on port 0, so the kernel picks the port and tests read it through
    // localPort.
    explicit Channel(TimerClock& clock = TimerClock::system()) : server(clock)
    {
        server.onDisconnected = [this](DatagramChannel&) { ++disconnects; };
        // Payload and sender port are appended under the mutex that dataCount also takes.
        server.onData = [this](const char* payload, std::uint16_t length, const PeerAddress& peer) {
            std::lock_guard lock(mutex);
            data.emplace_back(payload, length);
            senders.push_back(peer.port);
        };
        // A failed open marks the test failed, but the object is still built and used.
        EXPECT_TRUE(server.open("127.0.0.1", 0));
    }
    std::size_t dataCount()
    {
        std::lock_guard lock(mutex);
        return data.size();
    }

    DatagramChannel server;
    std::atomic<int> disconnects {0};
    std::mutex mutex;
    std::vector<QByteArray> data;
    std::vector<std::uint16_t> senders;
};

// Connects `channel` to the raw peer by hand: the channel's connect, the peer's answer.
void connectToRaw(Channel& channel, RawPeer& raw)
{
    // The steps follow the handshake in order: the channel sends Connect, the peer answers, and
    // the channel confirms. connected() is then awaited because the flag is set asynchronously.
    channel.server.connect("127.0.0.1", raw.port());
    ASSERT_TRUE(raw.receiveType(packet::Connect));
    raw.sendTo(channel.server.localPort(), wire::packet(packet::ConnectAnswer));
    ASSERT_TRUE(raw.receiveType(packet::ConnectConfirm));
    ASSERT_TRUE(waitFor([&] { return channel.server.connected(); }));
}

// Waits until every datagram sent to the channel so far has been handled: a data packet
// sent last comes out of onData after them.
void sync(Channel& channel, RawPeer& raw)
{
    // The count is taken before the sync packet is sent, so any later increase proves that packet
    // was handled.
    const std::size_t before = channel.dataCount();
    raw.sendTo(channel.server.localPort(), wire::packet(packet::Data, "sync"));
    ASSERT_TRUE(waitFor([&] { return channel.dataCount() > before; }));
}

} // namespace

TEST(UdpServer, HandshakeIsThreeDatagramsOfThreeBytes)
{
    ManualClock clock; // no repeated connect comes between
    Channel initiator(clock);
    RawPeer raw;
    // As initiator, the channel sends Connect, takes the ConnectAnswer and sends ConnectConfirm,
    // so exactly three datagrams make the handshake.
    initiator.server.connect("127.0.0.1", raw.port());
    auto connect = raw.receive();
    ASSERT_TRUE(connect);
    EXPECT_EQ(*connect, wire::packet(packet::Connect));
    raw.sendTo(initiator.server.localPort(), wire::packet(packet::ConnectAnswer));
    auto confirm = raw.receive();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(*confirm, wire::packet(packet::ConnectConfirm));
    EXPECT_TRUE(waitFor([&] { return initiator.server.connected(); }));
    EXPECT_EQ(initiator.server.peerIP(), "127.0.0.1");
    EXPECT_EQ(initiator.server.peerPort(), raw.port());

    // The passive side answers a Connect with ConnectAnswer but counts as connected only once
    // ConnectConfirm arrives.
    Channel passive;
    raw.sendTo(passive.server.localPort(), wire::packet(packet::Connect));
    auto answer = raw.receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, wire::packet(packet::ConnectAnswer));
    EXPECT_FALSE(passive.server.connected()) << "the passive side waits for the confirmation";
    raw.sendTo(passive.server.localPort(), wire::packet(packet::ConnectConfirm));
    EXPECT_TRUE(waitFor([&] { return passive.server.connected(); }));
    EXPECT_EQ(passive.server.peerPort(), raw.port());
}

TEST(UdpServer, TwoChannelsConnectAndExchangeData)
{
    Channel a, b;
    // Only a connects; b takes the passive role, and the handshake runs between the two channels
    // alone.
    a.server.connect("127.0.0.1", b.server.localPort());
    ASSERT_TRUE(waitFor([&] { return a.server.connected() && b.server.connected(); }));
    a.server.sendData("hello", 5);
    // A zero-length payload still produces an onData call, with an empty QByteArray.
    b.server.sendData("", 0);
    ASSERT_TRUE(waitFor([&] { return b.dataCount() == 1 && a.dataCount() == 1; }));
    EXPECT_EQ(b.data[0], "hello");
    EXPECT_EQ(b.senders[0], a.server.localPort());
    EXPECT_EQ(a.data[0], QByteArray());

    // Each channel's identifier is 32 uppercase hexadecimal digits, and two channels get different
    // ones.
    const QRegularExpression hex32("^[0-9A-F]{32}$");
    EXPECT_TRUE(hex32.match(a.server.identifier()).hasMatch()) << a.server.identifier().toStdString();
    EXPECT_NE(a.server.identifier(), b.server.identifier());
}

TEST(UdpServer, ConnectSendsNothingWhenClosedOrConnected)
{
    RawPeer raw;
    DatagramChannel closed;
    // This channel was never opened, so connect has no socket and sends nothing.
    closed.connect("127.0.0.1", raw.port());
    EXPECT_FALSE(raw.receive(Quiet));

    Channel connected;
    connectToRaw(connected, raw);
    // Connecting again while already connected sends no new Connect.
    connected.server.connect("127.0.0.1", raw.port());
    EXPECT_FALSE(raw.receive(Quiet));
}

TEST(UdpServer, SendDataNeedsOnlyAnOpenSocket)
{
    RawPeer raw;
    ManualClock clock; // no repeated connect comes between
    Channel channel(clock);
    // The handshake stays unfinished on purpose, to show that sendData needs only the open socket.
    channel.server.connect("127.0.0.1", raw.port()); // never answered
    ASSERT_TRUE(raw.receiveType(packet::Connect));
    channel.server.sendData("abc", 3);
    auto data = raw.receive();
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, wire::packet(packet::Data, "abc"));

    // One byte past MaxDataBytes is refused, and nothing reaches the peer.
    const QByteArray tooLong(DatagramChannel::MaxDataBytes + 1, 'x');
    channel.server.sendData(tooLong.constData(), static_cast<std::uint16_t>(tooLong.size()));
    EXPECT_FALSE(raw.receive(Quiet));
}

TEST(UdpServer, UnansweredConnectIsRepeatedWithBackoffThenFails)
{
    ManualClock clock;
    std::atomic<int> connected {0};
    std::atomic<int> failed {0};
    const auto watch = [&](Channel& channel) {
        channel.server.onConnected = [&](DatagramChannel&) { ++connected; };
        channel.server.onConnectFailed = [&](DatagramChannel&) { ++failed; };
    };
    // Records when connect packets reach `raw` and when the attempt failed, over `span` ms;
    // the `answerAt`-th packet (from 1; 0: none) is answered.
    const auto run = [&](Channel& channel, RawPeer& raw, std::uint32_t span, std::size_t answerAt) {
        // Each 1 ms tick drains the peer's datagrams and records the arrival time of each Connect
        // relative to start. The answerAt-th Connect is answered, and then the clock is advanced.
        const std::uint32_t start = clock.now();
        channel.server.connect("127.0.0.1", raw.port());
        std::vector<std::uint32_t> packets;
        std::uint32_t failedAt = 0;
        const auto answered = [&] { return answerAt > 0 && packets.size() == answerAt; };
        while (clock.now() - start < span) {
            while (!answered()) { // what follows the answer is left to the caller
                const auto datagram = raw.poll();
                if (!datagram)
                    break;
                if (wire::typeOf(*datagram) != packet::Connect)
                    continue;
                packets.push_back(clock.now() - start);
                if (answered())
                    raw.sendTo(channel.server.localPort(), wire::packet(packet::ConnectAnswer));
            }
            if (!failedAt && failed)
                failedAt = clock.now() - start;
            if (answered()) {
                EXPECT_TRUE(waitFor([&] { return connected > 0; }));
                break;
            }
            clock.advance(1);
        }
        return std::make_pair(packets, failedAt);
    };

    Channel unanswered(clock);
    watch(unanswered);
    RawPeer silent;
    const auto [packets, failedAt] = run(unanswered, silent, 12000, 0);
    // Gaps between tries are 251, 502, 1004 and 2008 ms, each twice the last. The failure comes
    // 4016 ms after the fifth try (7781 - 3765), again double the previous gap.
    EXPECT_EQ(packets, (std::vector<std::uint32_t> {0, 251, 753, 1757, 3765}));
    EXPECT_EQ(failedAt, 7781u);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(connected, 0);
    EXPECT_FALSE(unanswered.server.connected());

    failed = 0;
    Channel late(clock);
    watch(late);
    RawPeer slow;
    // The third Connect is answered, and run stops there once onConnected has fired.
    const auto [latePackets, lateFailure] = run(late, slow, 12000, 3);
    ASSERT_EQ(connected, 1);
    EXPECT_TRUE(late.server.connected());
    EXPECT_EQ(latePackets.size(), 3u);
    ASSERT_TRUE(slow.receiveType(packet::ConnectConfirm));
    for (int i = 0; i < 8000; ++i) // past the last try and the failure; pings come, connects not
        clock.advance(1);
    // Datagrams that arrive after the connection, such as pings, must not include any Connect.
    while (auto datagram = slow.poll())
        EXPECT_NE(wire::typeOf(*datagram), packet::Connect);
    EXPECT_EQ(failed, 0);
    // Zero means onConnectFailed never fired while run was watching.
    EXPECT_EQ(lateFailure, 0u);
}

TEST(UdpServer, SilentPeerIsPingedThreeTimesThenGivenUp)
{
    ManualClock clock;
    Channel channel(clock);
    RawPeer raw;
    connectToRaw(channel, raw);
    const std::uint32_t start = clock.now(); // the last sign of life

    // Data packets do not count as signs of life.
    raw.sendTo(channel.server.localPort(), wire::packet(packet::Data, "x"));
    ASSERT_TRUE(waitFor([&] { return channel.dataCount() == 1; }));

    std::vector<std::uint32_t> pings;
    std::uint32_t disconnectedAt = 0;
    // The clock is advanced before polling, so times are offsets of at least 1 ms from the last
    // sign of life.
    while (clock.now() - start < 12000) {
        clock.advance(1);
        while (auto datagram = raw.poll())
            if (wire::typeOf(*datagram) == packet::Ping)
                pings.push_back(clock.now() - start);
        if (!disconnectedAt && channel.disconnects)
            disconnectedAt = clock.now() - start;
    }
    // The first ping comes after 5001 ms of silence, the next two follow at 1501 ms steps, and the
    // disconnect comes 1501 ms after the third ping.
    EXPECT_EQ(pings, (std::vector<std::uint32_t> {5001, 6502, 8003}));
    EXPECT_EQ(disconnectedAt, 9504u);
    EXPECT_EQ(channel.disconnects, 1);
    EXPECT_FALSE(channel.server.connected());
}

TEST(UdpServer, EachPongPostponesTheNextPing)
{
    ManualClock clock;
    Channel channel(clock);
    RawPeer raw;
    connectToRaw(channel, raw);
    const std::uint32_t start = clock.now();

    std::vector<std::uint32_t> pings;
    // Each ping is answered with a Pong, and sync makes sure the Pong is handled before the clock
    // moves on. ASSERT_LT stops the loop if pings never come.
    while (pings.size() < 3) {
        clock.advance(1);
        ASSERT_LT(clock.now() - start, 30000u);
        if (auto datagram = raw.poll(); datagram && wire::typeOf(*datagram) == packet::Ping) {
            pings.push_back(clock.now() - start);
            raw.sendTo(channel.server.localPort(), wire::packet(packet::Pong));
            sync(channel, raw);
        }
    }
    // Each ping falls 5001 ms after the previous one, so a Pong restarts the full silence interval
    // rather than the shorter retry interval.
    EXPECT_EQ(pings, (std::vector<std::uint32_t> {5001, 10002, 15003}));
    EXPECT_EQ(channel.disconnects, 0);
}

TEST(UdpServer, DisconnectIsLocalAndReportedOnlyWhenConnected)
{
    RawPeer raw;
    Channel channel;
    // Disconnecting a channel that never connected reports nothing.
    channel.server.disconnect();
    EXPECT_EQ(channel.disconnects, 0);
    connectToRaw(channel, raw);
    channel.server.disconnect();
    // A second disconnect in a row reports nothing more.
    channel.server.disconnect();
    EXPECT_EQ(channel.disconnects, 1);
    EXPECT_FALSE(channel.server.connected());
    // disconnect sends no packet to the peer.
    EXPECT_FALSE(raw.receive(Quiet)) << "the peer is not told";
}

TEST(UdpServer, StrangersAreIgnoredOnceThePeerIsKnown)
{
    RawPeer peer, stranger;
    Channel channel;
    connectToRaw(channel, peer);
    // Drops are compared against this starting value, since the handshake may already have dropped
    // some.
    const std::uint64_t droppedBefore = channel.server.droppedDatagrams();

    // A connect packet from a third address must not move the channel.
    stranger.sendTo(channel.server.localPort(), wire::packet(packet::Connect));
    // The stranger's Connect, Data and Ping are each counted as dropped, and none of them is
    // answered.
    stranger.sendTo(channel.server.localPort(), wire::packet(packet::Data, "intruder"));
    stranger.sendTo(channel.server.localPort(), wire::packet(packet::Ping));
    // sync goes through the real peer, so the single datagram handed up is the peer's sync packet.
    sync(channel, peer);
    EXPECT_FALSE(stranger.receive(Quiet));
    EXPECT_EQ(channel.server.peerPort(), peer.port());
    EXPECT_TRUE(channel.server.connected());
    EXPECT_EQ(channel.dataCount(), 1u) << "only the peer's own data arrived";
    EXPECT_EQ(channel.server.droppedDatagrams(), droppedBefore + 3);

    // A channel told whom to expect before it opened answers nobody else; the refused
    // connects are in the log, the first few of them.
    clearLog();
    DatagramChannel listening;
    listening.expectPeer("127.0.0.2");
    ASSERT_TRUE(listening.open("127.0.0.1", 0));
    // Sending five more refusals than LoggedRefusals shows that every one is counted as dropped
    // while only the first LoggedRefusals are logged.
    for (int i = 0; i < DatagramChannel::LoggedRefusals + 5; ++i)
        stranger.sendTo(listening.localPort(), wire::packet(packet::Connect));
    EXPECT_FALSE(stranger.receive(Quiet));
    EXPECT_FALSE(listening.connected());
    // Drops are counted as datagrams are handled, so the test waits for the count instead of
    // reading it at once.
    ASSERT_TRUE(waitFor([&] { return listening.droppedDatagrams() == DatagramChannel::LoggedRefusals + 5; }));
    const QStringList refusals = logSnapshot().filter(
        QStringLiteral("refused a connect from 127.0.0.1:%1").arg(stranger.port()));
    EXPECT_EQ(refusals.size(), DatagramChannel::LoggedRefusals);
    // The refusal line also names the expected peer address.
    EXPECT_TRUE(refusals.value(0).contains("127.0.0.2")) << refusals.value(0).toStdString();
}

TEST(UdpServer, HandshakeAnswersAreTakenOnlyFromThePeerBeingConnected)
{
    RawPeer peer, stranger;
    Channel passive;
    // The peer starts the handshake. A ConnectConfirm from a different address must not complete
    // it.
    peer.sendTo(passive.server.localPort(), wire::packet(packet::Connect));
    ASSERT_TRUE(peer.receiveType(packet::ConnectAnswer));
    stranger.sendTo(passive.server.localPort(), wire::packet(packet::ConnectConfirm));
    sync(passive, peer);
    EXPECT_FALSE(passive.server.connected());
    peer.sendTo(passive.server.localPort(), wire::packet(packet::ConnectConfirm));
    EXPECT_TRUE(waitFor([&] { return passive.server.connected(); }));
}

TEST(UdpServer, APingOrStreamPacketFromTheAnsweredPeerStandsForALostConfirmation)
{
    RawPeer peer, stranger;
    Channel passive;
    std::atomic<int> connects {0};
    passive.server.onConnected = [&](DatagramChannel&) { ++connects; };
    peer.sendTo(passive.server.localPort(), wire::packet(packet::Connect));
    ASSERT_TRUE(peer.receiveType(packet::ConnectAnswer));
    // Neither the stranger's Ping nor the peer's Data completes the handshake; only the answered
    // peer's own Ping does, and it gets a Pong.
    stranger.sendTo(passive.server.localPort(), wire::packet(packet::Ping));
    peer.sendTo(passive.server.localPort(), wire::packet(packet::Data, "not a sign"));
    sync(passive, peer);
    EXPECT_FALSE(passive.server.connected()) << "neither a stranger's ping nor data connects";
    peer.sendTo(passive.server.localPort(), wire::packet(packet::Ping));
    EXPECT_TRUE(peer.receiveType(packet::Pong));
    EXPECT_TRUE(passive.server.connected());
    EXPECT_EQ(connects, 1) << "the owner hears of it as of any handshake";
}

TEST(UdpServer, MalformedDatagramsAreDropped)
{
    RawPeer raw;
    Channel channel;
    connectToRaw(channel, raw);
    const std::uint64_t droppedBefore = channel.server.droppedDatagrams();
    const QByteArray cases[] = {
        QByteArray("\x0c", 1),     // shorter than a header
        QByteArray("\x0c\x05", 2), // shorter than a header
        QByteArray("\x0c\xff\xff"
                   "abc",
                   6), // length far beyond the datagram
        QByteArray("\x0c\x04\x00"
                   "abc",
                   6), // length one beyond
        QByteArray("\x0c\x01\x00"
                   "abc",
                   6),                 // bytes beyond length
        QByteArray("\x01\x01\x00", 3), // connect claiming a payload it lacks
    };
    // Each malformed case is sent once and must be counted exactly once as dropped.
    for (const QByteArray& datagram : cases)
        raw.sendTo(channel.server.localPort(), datagram);
    sync(channel, raw);
    EXPECT_EQ(channel.dataCount(), 1u) << "only the sync packet was handed up";
    EXPECT_EQ(channel.server.droppedDatagrams(), droppedBefore + std::size(cases));
    // Bad datagrams from the peer neither end the connection nor reach onData.
    EXPECT_TRUE(channel.server.connected());
}

} // namespace telmir
