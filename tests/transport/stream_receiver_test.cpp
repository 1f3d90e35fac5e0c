// The receiving side of the stream channel, driven by a sender played by hand.
#include "stream_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

constexpr auto Quiet = 200ms;

// Plays the sending side for one object: answers requests the way the protocol's sender
// does (the first Window chunks from Start that are not acknowledged), optionally losing
// some chunks once.
class ScriptedSender {
public:
    ScriptedSender(TRawPeer& raw, std::uint16_t port, QByteArray content, std::uint16_t chunkSize)
        : raw_(raw), port_(port), content_(std::move(content)), chunkSize_(chunkSize)
    {
        count_ = static_cast<std::uint32_t>((content_.size() + chunkSize_ - 1) / chunkSize_);
    }

    void Announce(const QByteArray& name)
    {
        raw_.SendTo(port_, wire::Header(content_.size(), chunkSize_, name));
    }
    void LoseOnce(std::uint32_t index) { lose_.insert(index); }
    std::uint32_t Count() const { return count_; }
    void SendChunk(std::uint32_t index)
    {
        raw_.SendTo(port_, wire::Chunk(index, content_.mid(qsizetype(index) * chunkSize_, chunkSize_)));
    }

    // Sends what `request` asks for in bursts, reading the acknowledgements between bursts.
    // Returns the next request, if one came.
    std::optional<Request> Serve(Request request, std::chrono::milliseconds wait = 10s)
    {
        std::vector<std::uint32_t> burst;
        std::uint32_t index = request.Start;
        for (std::uint32_t sent = 0; sent < request.Window && index < count_; ++index) {
            if (acked_.count(index))
                continue;
            ++sent;
            if (lose_.erase(index))
                continue;
            burst.push_back(index);
            if (burst.size() == 256)
                Flush(burst);
        }
        Flush(burst);
        return TakeRequest(wait);
    }

    // Serves requests until the receiver reports completion; returns every request seen.
    std::vector<Request> ServeAll(Request first)
    {
        std::vector<Request> requests{first};
        std::optional<Request> next = first;
        while (next && !complete_) {
            next = Serve(*next);
            if (next)
                requests.push_back(*next);
        }
        return requests;
    }
    bool Complete() const { return complete_; }

    std::optional<Request> TakeRequest(std::chrono::milliseconds deadline)
    {
        if (!pending_.empty()) {
            Request request = pending_.front();
            pending_.erase(pending_.begin());
            return request;
        }
        while (auto datagram = raw_.Receive(deadline)) {
            if (Note(*datagram) == packet::ChunkRequest)
                return TakeRequest(deadline);
            if (complete_)
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    std::uint8_t Note(const QByteArray& datagram)
    {
        const std::uint8_t type = wire::TypeOf(datagram);
        if (type == packet::ChunkAck)
            acked_.insert(wire::U32At(datagram, 3));
        else if (type == packet::ChunkRequest)
            pending_.push_back({wire::U16At(datagram, 3), wire::U32At(datagram, 5)});
        else if (type == packet::ObjectComplete)
            complete_ = true;
        return type;
    }
    void Flush(std::vector<std::uint32_t>& burst)
    {
        for (std::uint32_t index : burst)
            SendChunk(index);
        for (std::uint32_t index : burst) // wait for each acknowledgement
            while (!acked_.count(index)) {
                auto datagram = raw_.Receive(5s);
                ASSERT_TRUE(datagram) << "no acknowledgement for chunk " << index;
                Note(*datagram);
            }
        burst.clear();
    }

    TRawPeer& raw_;
    std::uint16_t port_;
    QByteArray content_;
    std::uint16_t chunkSize_;
    std::uint32_t count_;
    std::set<std::uint32_t> acked_;
    std::set<std::uint32_t> lose_;
    std::vector<Request> pending_;
    bool complete_ = false;
};

struct ReceiverTest : ::testing::Test {
    TManualClock clock; // time moves only when the test says so
    StreamChannel receiver{clock};
    TRawPeer raw;
    void SetUp() override { RawConnects(raw, receiver); }
};

} // namespace

TEST_F(ReceiverTest, WindowsDoubleWhileNothingIsLostAndTheObjectArrivesWhole)
{
    const QByteArray content = RandomBytes(40 * 984, 1);
    ScriptedSender sender(raw, receiver.stream.LocalPort(), content, 984);
    sender.Announce("forty");
    auto first = ReceiveRequest(raw);
    ASSERT_TRUE(first);
    const std::vector<Request> requests = sender.ServeAll(*first);
    EXPECT_EQ(requests, (std::vector<Request>{{1, 0}, {2, 1}, {4, 3}, {8, 7}, {16, 15}, {32, 31}}));
    ASSERT_TRUE(sender.Complete());
    EXPECT_EQ(receiver.ObjectCount(), 0u) << "delivered only after the completion acknowledgement";

    raw.SendTo(receiver.stream.LocalPort(), wire::Packet(packet::CompletionAck));
    ASSERT_TRUE(WaitFor([&] { return receiver.ObjectCount() == 1; }));
    EXPECT_EQ(receiver.objects[0], content);
    EXPECT_EQ(receiver.names[0], "forty");
    raw.SendTo(receiver.stream.LocalPort(), wire::Packet(packet::CompletionAck));
    Sync(receiver, raw);
    EXPECT_EQ(receiver.ObjectCount(), 1u) << "a repeated acknowledgement delivers nothing";
}

TEST_F(ReceiverTest, LostChunkIsAskedForAgainAfterASilenceThenAfterTheRequestInterval)
{
    const QByteArray content = RandomBytes(20 * 984, 2);
    ScriptedSender sender(raw, receiver.stream.LocalPort(), content, 984);
    sender.Announce("x");
    auto request = ReceiveRequest(raw);
    request = sender.Serve(*request);
    request = sender.Serve(*request);
    ASSERT_EQ(request, (Request{4, 3}));
    sender.LoseOnce(4);
    EXPECT_FALSE(sender.Serve(*request, Quiet)) << "three of four chunks do not complete the window";
    EXPECT_EQ(receiver.stream.Received(), 6u);

    int elapsed = 0;
    const auto advanceTo = [&](int ms) {
        for (; elapsed < ms; ++elapsed)
            clock.Advance(1);
    };
    advanceTo(15);
    EXPECT_FALSE(sender.TakeRequest(Quiet)) << "a short pause is no silence yet";
    advanceTo(30);
    EXPECT_EQ(sender.TakeRequest(10s), (Request{1, 4}))
        << "after a silence: asked again for the one chunk the window lacks, from the lost chunk";
    EXPECT_EQ(receiver.stream.Window(), 4) << "the window keeps its size";
    EXPECT_EQ(receiver.stream.Phase(), 0);

    advanceTo(TUDPStream::RequestInterval);
    int repeats = 0;
    while (auto again = sender.TakeRequest(Quiet)) {
        EXPECT_EQ(*again, (Request{1, 4})) << "exactly the interval is not yet a time-out";
        ++repeats;
    }
    EXPECT_GE(repeats, 1);
    EXPECT_LE(repeats, 3) << "repeated more and more rarely";
    advanceTo(TUDPStream::RequestInterval + 1);
    request = sender.TakeRequest(10s);
    EXPECT_EQ(request, (Request{2, 4})) << "halved, and starting at the lost chunk";
    EXPECT_EQ(receiver.stream.Phase(), 1);
    EXPECT_EQ(receiver.stream.Window(), 2);

    sender.ServeAll(*request);
    ASSERT_TRUE(sender.Complete());
    raw.SendTo(receiver.stream.LocalPort(), wire::Packet(packet::CompletionAck));
    ASSERT_TRUE(WaitFor([&] { return receiver.ObjectCount() == 1; }));
    EXPECT_EQ(receiver.objects[0], content);
}

TEST_F(ReceiverTest, DuplicateChunkIsAcknowledgedButNotCounted)
{
    const QByteArray content = RandomBytes(3 * 984, 3);
    ScriptedSender sender(raw, receiver.stream.LocalPort(), content, 984);
    sender.Announce("dup");
    ASSERT_EQ(ReceiveRequest(raw), (Request{1, 0}));
    sender.SendChunk(0);
    sender.SendChunk(0);
    std::vector<QByteArray> seen;
    while (auto datagram = raw.Receive(Quiet))
        seen.push_back(*datagram);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], wire::Ack(0));
    EXPECT_EQ(seen[1], wire::Request(2, 1));
    EXPECT_EQ(seen[2], wire::Ack(0)) << "acknowledged again, but no second request";
    EXPECT_EQ(receiver.stream.Received(), 1u);
}

TEST_F(ReceiverTest, WindowStopsGrowingAtTheLargest16BitValue)
{
    // Chunks of one byte make the 65535 chunks of a full doubling run cheap.
    const QByteArray content = RandomBytes(65535 + 65535 + 100, 4);
    ScriptedSender sender(raw, receiver.stream.LocalPort(), content, 1);
    sender.Announce("tiny chunks");
    std::optional<Request> request = ReceiveRequest(raw);
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(request);
        ASSERT_EQ(request->Window, 1u << i);
        request = sender.Serve(*request);
    }
    ASSERT_EQ(request, (Request{65535, 65535})) << "doubling 32768 would wrap to 0";
    request = sender.Serve(*request);
    EXPECT_EQ(request, (Request{65535, 131070})) << "and it stays there";
    EXPECT_EQ(receiver.stream.Phase(), 0);
    sender.ServeAll(*request);
    EXPECT_TRUE(sender.Complete());
}

TEST_F(ReceiverTest, CompletionIsRepeatedUntilConfirmed)
{
    ScriptedSender sender(raw, receiver.stream.LocalPort(), RandomBytes(984, 5), 984);
    sender.Announce("one");
    sender.ServeAll(*ReceiveRequest(raw));
    ASSERT_TRUE(sender.Complete());
    clock.Advance(TUDPStream::RequestInterval + 1);
    EXPECT_TRUE(raw.ReceiveType(packet::ObjectComplete));
    raw.SendTo(receiver.stream.LocalPort(), wire::Packet(packet::CompletionAck));
    ASSERT_TRUE(WaitFor([&] { return receiver.ObjectCount() == 1; }));
    clock.Advance(TUDPStream::RequestInterval + 1);
    EXPECT_FALSE(raw.ReceiveType(packet::ObjectComplete, Quiet));
}

TEST_F(ReceiverTest, EmptyObjectIsCompleteAtOnce)
{
    raw.SendTo(receiver.stream.LocalPort(), wire::Header(0, 984, "nothing"));
    auto complete = raw.Receive();
    ASSERT_TRUE(complete);
    EXPECT_EQ(*complete, wire::Packet(packet::ObjectComplete));
    raw.SendTo(receiver.stream.LocalPort(), wire::Packet(packet::CompletionAck));
    ASSERT_TRUE(WaitFor([&] { return receiver.ObjectCount() == 1; }));
    EXPECT_TRUE(receiver.objects[0].isEmpty());
    EXPECT_EQ(receiver.names[0], "nothing");
}

TEST_F(ReceiverTest, FileIsWrittenWhereOnFileBeginSays)
{
    QTemporaryDir folder;
    receiver.ReceiveFilesInto(folder.path());
    const QByteArray content = RandomBytes(3 * 984 + 17, 6);
    ScriptedSender sender(raw, receiver.stream.LocalPort(), content, 984);
    sender.Announce("received.bin");
    sender.ServeAll(*ReceiveRequest(raw));
    raw.SendTo(receiver.stream.LocalPort(), wire::Packet(packet::CompletionAck));
    ASSERT_TRUE(WaitFor([&] { return receiver.ObjectCount() == 1; }));
    EXPECT_TRUE(receiver.fileObjects[0]) << "a file is reported without an in-memory object";
    ASSERT_EQ(receiver.fileBegins.size(), 1u);
    EXPECT_EQ(receiver.fileBegins[0].second, std::uint64_t(content.size()));
    QFile file(folder.filePath("received.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(ReceiverTest, RepeatedHeaderIsNotANewObject)
{
    QTemporaryDir folder;
    receiver.ReceiveFilesInto(folder.path());
    ScriptedSender sender(raw, receiver.stream.LocalPort(), RandomBytes(5000, 7), 984);
    sender.Announce("again.bin");
    ASSERT_EQ(ReceiveRequest(raw), (Request{1, 0}));
    sender.Announce("again.bin"); // as a sender does when no request reached it
    ASSERT_EQ(ReceiveRequest(raw), (Request{1, 0}));
    EXPECT_EQ(receiver.fileBegins.size(), 1u);
}

TEST_F(ReceiverTest, RefusedFileReceivesNothing)
{
    receiver.stream.OnFileBegin = [](TUDPStream&, QString&, std::uint64_t) { return false; };
    ScriptedSender sender(raw, receiver.stream.LocalPort(), RandomBytes(3000, 8), 984);
    sender.Announce("unwanted.bin");
    EXPECT_FALSE(raw.Receive(Quiet)) << "no request for a refused file";
    sender.SendChunk(0);
    EXPECT_FALSE(raw.Receive(Quiet)) << "and its chunks are not acknowledged";
    clock.Advance(TUDPStream::RequestInterval + 1);
    EXPECT_FALSE(raw.Receive(Quiet));
}

TEST_F(ReceiverTest, FileThatCannotBeCreatedIsReportedAndNotRequested)
{
    receiver.stream.OnFileBegin = [](TUDPStream&, QString& path, std::uint64_t) {
        path = "/nonexistent-folder/for/sure/file.bin";
        return true;
    };
    ScriptedSender sender(raw, receiver.stream.LocalPort(), RandomBytes(3000, 9), 984);
    sender.Announce("file.bin");
    EXPECT_FALSE(raw.Receive(Quiet));
    const auto errors = receiver.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, 2);
    EXPECT_TRUE(errors[0].second.contains("/nonexistent-folder/for/sure/file.bin"));
}

TEST_F(ReceiverTest, ProgressCountsReceivedChunks)
{
    std::atomic<std::uint32_t> position{0}, count{0};
    std::atomic<std::uint64_t> speed{0};
    receiver.stream.OnReceiveProgress = [&](std::uint32_t p, std::uint32_t c, std::uint64_t s) {
        position = p;
        count = c;
        speed = s;
    };
    ScriptedSender sender(raw, receiver.stream.LocalPort(), RandomBytes(40 * 984, 10), 984);
    sender.Announce("progress");
    auto request = sender.Serve(*ReceiveRequest(raw)); // chunk 0
    sender.Serve(*request);                            // chunks 1 and 2
    clock.Advance(TUDPStream::ProgressInterval + 1);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(count, 39u);
    EXPECT_EQ(speed, 3u * 984 * 2);
}

TEST_F(ReceiverTest, FileThatCannotBeWrittenIsNeverReportedComplete)
{
    receiver.stream.OnFileBegin = [](TUDPStream&, QString& path, std::uint64_t) {
        path = "/dev/full"; // every write fails: no space left
        return true;
    };
    ScriptedSender sender(raw, receiver.stream.LocalPort(), RandomBytes(3 * 984, 11), 984);
    sender.Announce("full.bin");
    auto request = ReceiveRequest(raw);
    ASSERT_TRUE(request);
    for (std::uint32_t index = 0; index < 3; ++index)
        sender.SendChunk(index);
    EXPECT_FALSE(raw.ReceiveType(packet::ObjectComplete, Quiet));
    ASSERT_TRUE(WaitFor([&] { return !receiver.Errors().empty(); }));
    EXPECT_EQ(receiver.Errors()[0], std::make_pair(2, QString("cannot write the received object")));
    raw.SendTo(receiver.stream.LocalPort(), wire::Packet(packet::CompletionAck));
    Sync(receiver, raw);
    EXPECT_EQ(receiver.ObjectCount(), 0u);
}

TEST_F(ReceiverTest, InMemoryObjectLargerThanTheLimitIsRefused)
{
    receiver.stream.MaxMemoryObjectBytes = 1000;
    raw.SendTo(receiver.stream.LocalPort(), wire::Header(1001, 984, "too big"));
    EXPECT_FALSE(raw.Receive(Quiet)) << "not requested";
    ASSERT_EQ(receiver.Errors().size(), 1u);
    EXPECT_EQ(receiver.Errors()[0].first, 2);

    raw.SendTo(receiver.stream.LocalPort(), wire::Header(1000, 984, "fits"));
    EXPECT_EQ(ReceiveRequest(raw), (Request{1, 0}));
}
