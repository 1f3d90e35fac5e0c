#pragma once
#include "support/raw_peer.h"
#include "support/test_support.h"
#include "transport/packet_format.h"
#include "transport/stream_channel.h"
#include "transport/timer_clock.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace telmir {

// A stream channel on 127.0.0.1 that records everything it reports.
struct ChannelUnderTest {
    // Port 0 lets the system choose a free port, which tests read back with localPort(). With the
    // default system clock time runs by itself; passing a ManualClock makes it move only when the
    // test advances it.
    explicit ChannelUnderTest(TimerClock& clock = TimerClock::system()) : stream(clock)
    {
        stream.onSendDone = [this](StreamChannel&) { ++sendDone; };
        stream.onSendFailed = [this](StreamChannel&, const QString& reason) {
            std::lock_guard lock(mutex);
            sendFailures.push_back(reason);
        };
        // A null object means the object was written to a file: an empty QByteArray keeps the
        // vectors aligned, and fileObjects records which entries are files.
        stream.onReceiveDone = [this](StreamChannel& sender, const QByteArray* object) {
            std::lock_guard lock(mutex);
            objects.push_back(object ? *object : QByteArray());
            fileObjects.push_back(object == nullptr);
            names.push_back(sender.name());
        };
        stream.onError = [this](int kind, const QString& message) {
            std::lock_guard lock(mutex);
            errors.emplace_back(kind, message);
        };
        // Data packets are only counted; sync waits on this counter.
        stream.onData = [this](const char*, std::uint16_t, const PeerAddress&) { ++dataPackets; };
        stream.onStalled = [this](StreamChannel&) { ++stalls; };
        stream.onReceiveFailed = [this](StreamChannel&, const QString& reason) {
            std::lock_guard lock(mutex);
            receiveFailures.push_back(reason);
        };
        EXPECT_TRUE(stream.open("127.0.0.1", 0));
    }
    // Received objects go to files in `folder` (named by the object's name) from now on.
    void receiveFilesInto(const QString& folder)
    {
        // Names the file after stream.name(), the name from the object's header, and returns true
        // to accept it; folder is captured by value.
        stream.onFileBegin = [this, folder](StreamChannel&, QString& path, std::uint64_t size) {
            path = folder + "/" + QString::fromUtf8(stream.name());
            std::lock_guard lock(mutex);
            fileBegins.emplace_back(path, size);
            return true;
        };
    }
    std::size_t objectCount()
    {
        std::lock_guard lock(mutex);
        return objects.size();
    }
    // Each of these accessors returns a copy made under the lock, so the test gets a consistent
    // snapshot while the receive thread may still append.
    std::vector<std::pair<int, QString>> errorsSoFar()
    {
        std::lock_guard lock(mutex);
        return errors;
    }
    std::vector<QString> sendFailuresSoFar()
    {
        std::lock_guard lock(mutex);
        return sendFailures;
    }
    std::vector<std::pair<QString, std::uint64_t>> fileBeginsSoFar()
    {
        std::lock_guard lock(mutex);
        return fileBegins;
    }
    std::vector<QString> receiveFailuresSoFar()
    {
        std::lock_guard lock(mutex);
        return receiveFailures;
    }

    std::atomic<int> sendDone {0};
    std::atomic<int> dataPackets {0};
    std::atomic<int> stalls {0};
    std::mutex mutex;
    std::vector<QByteArray> objects;
    std::vector<bool> fileObjects;
    std::vector<QByteArray> names;
    std::vector<std::pair<int, QString>> errors;
    std::vector<QString> sendFailures;
    std::vector<QString> receiveFailures;
    std::vector<std::pair<QString, std::uint64_t>> fileBegins;
    // Last: destroyed first, so its receive thread has ended before what its callbacks fill.
    StreamChannel stream;
};

inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    // The bytes start uninitialized, which is fine because every one of them is overwritten below.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    qsizetype i = 0;
    // Four bytes come from each generated word, then each of the 0 to 3 leftover bytes takes a
    // word of its own. For example, 3000 bytes use 750 words and no tail, and 5 bytes use one word
    // plus one byte. The same seed gives the same bytes, so a test can rebuild what it expects.
    for (; i + 4 <= size; i += 4) {
        const quint32 word = random.generate();
        std::memcpy(bytes.data() + i, &word, 4);
    }
    for (; i < size; ++i)
        bytes[i] = static_cast<char>(random.generate() & 0xFF);
    return bytes;
}

// The raw peer connects to the channel (the channel is the passive side).
inline void rawConnects(RawPeer& raw, ChannelUnderTest& channel)
{
    // The three-step handshake: Connect, the channel's ConnectAnswer, then ConnectConfirm.
    // connected() is polled because the channel's own thread sets it.
    raw.sendTo(channel.stream.localPort(), wire::packet(packet::Connect));
    ASSERT_TRUE(raw.receiveType(packet::ConnectAnswer));
    raw.sendTo(channel.stream.localPort(), wire::packet(packet::ConnectConfirm));
    ASSERT_TRUE(testsupport::waitFor([&] { return channel.stream.connected(); }));
}

// The channel connects to the raw peer.
inline void connectsToRaw(ChannelUnderTest& channel, RawPeer& raw)
{
    channel.stream.connect("127.0.0.1", raw.port());
    ASSERT_TRUE(raw.receiveType(packet::Connect));
    raw.sendTo(channel.stream.localPort(), wire::packet(packet::ConnectAnswer));
    ASSERT_TRUE(raw.receiveType(packet::ConnectConfirm));
    ASSERT_TRUE(testsupport::waitFor([&] { return channel.stream.connected(); }));
}

// Waits until the channel has handled everything the raw peer sent before.
inline void sync(ChannelUnderTest& channel, RawPeer& raw)
{
    // Depends on the channel handling one sender's datagrams in the order they arrive: once this
    // Data packet has been counted, everything sent before it has been handled.
    const int before = channel.dataPackets;
    raw.sendTo(channel.stream.localPort(), wire::packet(packet::Data, "sync"));
    ASSERT_TRUE(testsupport::waitFor([&] { return channel.dataPackets > before; }));
}

// Moves a driven clock on by `milliseconds` in small steps while the raw peer answers every
// ping, as a peer that is there but sends nothing else would; returns what else it got.
inline std::vector<QByteArray> passAnsweringPings(ManualClock& clock, ChannelUnderTest& channel, RawPeer& raw,
                                                  int milliseconds)
{
    std::vector<QByteArray> others;
    // The clock moves in steps of at most 100 ms, the last step shorter; 250 ms moves as 100, 100,
    // 50.
    for (int passed = 0; passed < milliseconds; passed += 100) {
        clock.advance(std::min(100, milliseconds - passed));
        bool pinged = false;
        // A 2 ms wait collects what the channel sent after the step: each ping gets a pong, and
        // every other datagram is kept for the caller.
        while (auto datagram = raw.receive(std::chrono::milliseconds(2))) {
            if (wire::typeOf(*datagram) == packet::Ping) {
                raw.sendTo(channel.stream.localPort(), wire::packet(packet::Pong));
                pinged = true;
            } else {
                others.push_back(*datagram);
            }
        }
        // Synchronizes only when a pong went out, so that the channel has seen it before the clock
        // moves on.
        if (pinged)
            sync(channel, raw); // the pong is in before time moves on
    }
    return others;
}

struct Request {
    std::uint16_t window;
    std::uint32_t start;
    bool operator==(const Request&) const = default;
};

inline std::optional<Request> receiveRequest(RawPeer& raw,
                                             std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    auto datagram = raw.receiveType(packet::ChunkRequest, deadline);
    if (!datagram)
        return std::nullopt;
    // In a ChunkRequest the window is the 16-bit value at offset 3 and the start is the 32-bit
    // value at offset 5; the type and the 16-bit length come before them.
    return Request {wire::u16At(*datagram, 3), wire::u32At(*datagram, 5)};
}

// Lets gtest print a Request in failure messages.
inline std::ostream& operator<<(std::ostream& out, const Request& request)
{
    return out << "(" << request.window << ", " << request.start << ")";
}

} // namespace telmir
