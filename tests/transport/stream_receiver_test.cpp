// The receiving side of the stream channel, driven by a sender played by hand.
#include "stream_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace telmir {

using testsupport::waitFor;
using namespace std::chrono_literals;

namespace {

// How long a silence must last before a test decides that nothing more is coming.
constexpr auto Quiet = 200ms;

// Plays the sending side for one object: answers requests the way the protocol's sender
// does (the first window chunks from start that are not acknowledged), optionally losing
// some chunks once.
class ScriptedSender {
public:
    ScriptedSender(RawPeer& raw, std::uint16_t port, QByteArray content, std::uint16_t chunkSize)
        : raw_(raw), port_(port), content_(std::move(content)), chunkSize_(chunkSize)
    {
        // Rounds up: 3000 bytes in chunks of 984 give (3000 + 983) / 984 = 4 chunks.
        count_ = static_cast<std::uint32_t>((content_.size() + chunkSize_ - 1) / chunkSize_);
    }

    void announce(const QByteArray& name) { raw_.sendTo(port_, wire::header(content_.size(), chunkSize_, name)); }
    // The index is removed from lose_ the first time it is skipped, so a later request for it gets
    // the chunk.
    void loseOnce(std::uint32_t index) { lose_.insert(index); }
    std::uint32_t count() const { return count_; }
    void sendChunk(std::uint32_t index)
    {
        // mid stops at the end of the content, so the last chunk can be shorter than chunkSize_.
        raw_.sendTo(port_, wire::Chunk(index, content_.mid(qsizetype(index) * chunkSize_, chunkSize_)));
    }

    // Sends what `request` asks for in bursts, reading the acknowledgements between bursts.
    // Returns the next request, if one came.
    std::optional<Request> serve(Request request, std::chrono::milliseconds wait = 10s)
    {
        // Goes forward from request.start: acknowledged chunks are skipped and not counted, and
        // each unacknowledged chunk counts toward the window even when it is lost. For example,
        // {4, 3} with chunk 4 lost counts chunks 3 to 6 and sends 3, 5 and 6.
        std::vector<std::uint32_t> burst;
        std::uint32_t index = request.start;
        for (std::uint32_t sent = 0; sent < request.window && index < count_; ++index) {
            if (acked_.count(index))
                continue;
            ++sent;
            if (lose_.erase(index))
                continue;
            burst.push_back(index);
            // Every 256 chunks the burst is sent and its acknowledgements are read before more
            // chunks go out.
            if (burst.size() == 256)
                flush(burst);
        }
        flush(burst);
        // The next request may already have been queued while flush was reading acknowledgements.
        return takeRequest(wait);
    }

    // Serves requests until the receiver reports completion; returns every request seen.
    std::vector<Request> serveAll(Request first)
    {
        // Starts with the first request, so the result lists every request, that one included.
        std::vector<Request> requests {first};
        std::optional<Request> next = first;
        // Stops when no request comes within the wait or when ObjectComplete has been seen.
        while (next && !complete_) {
            next = serve(*next);
            if (next)
                requests.push_back(*next);
        }
        return requests;
    }
    bool Complete() const { return complete_; }

    // Requests that note queued while acknowledgements were being read are handed out first, in
    // arrival order. Otherwise each datagram is noted as it comes in; a request is queued by note,
    // then returned through the recursive call.
    std::optional<Request> takeRequest(std::chrono::milliseconds deadline)
    {
        if (!pending_.empty()) {
            Request request = pending_.front();
            pending_.erase(pending_.begin());
            return request;
        }
        while (auto datagram = raw_.receive(deadline)) {
            if (note(*datagram) == packet::ChunkRequest)
                return takeRequest(deadline);
            // Completion ends the wait early instead of running out the deadline.
            if (complete_)
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    // Records acknowledgements, requests and completion. Other types are only returned; the 32-bit
    // ack index is at offset 3, as is the request's window.
    std::uint8_t note(const QByteArray& datagram)
    {
        const std::uint8_t type = wire::typeOf(datagram);
        if (type == packet::ChunkAck)
            acked_.insert(wire::u32At(datagram, 3));
        else if (type == packet::ChunkRequest)
            pending_.push_back({wire::u16At(datagram, 3), wire::u32At(datagram, 5)});
        else if (type == packet::ObjectComplete)
            complete_ = true;
        return type;
    }
    void flush(std::vector<std::uint32_t>& burst)
    {
        for (std::uint32_t index : burst)
            sendChunk(index);
        // Waits for the acknowledgements in burst order, noting anything else that arrives
        // meanwhile.
        for (std::uint32_t index : burst) // wait for each acknowledgement
            while (!acked_.count(index)) {
                auto datagram = raw_.receive(5s);
                // flush returns void, so ASSERT_TRUE can be used here; a failure returns from
                // flush, not from the test.
                ASSERT_TRUE(datagram) << "no acknowledgement for chunk " << index;
                note(*datagram);
            }
        burst.clear();
    }

    RawPeer& raw_;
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
    ManualClock clock; // time moves only when the test says so
    // Declared after clock, so the clock is built before the channel that uses it and destroyed
    // after it.
    ChannelUnderTest receiver {clock};
    RawPeer raw;
    void SetUp() override { rawConnects(raw, receiver); }
};

} // namespace

TEST_F(ReceiverTest, WindowsDoubleWhileNothingIsLostAndTheObjectArrivesWhole)
{
    const QByteArray content = randomBytes(40 * 984, 1);
    ScriptedSender sender(raw, receiver.stream.localPort(), content, 984);
    sender.announce("forty");
    auto first = receiveRequest(raw);
    ASSERT_TRUE(first);
    const std::vector<Request> requests = sender.serveAll(*first);
    // Each start is the previous start plus its window: 0, 1, 3, 7, 15, 31. The sixth window, 32
    // from chunk 31, covers the last nine of the 40 chunks, after which the receiver reports
    // completion instead of asking again.
    EXPECT_EQ(requests, (std::vector<Request> {{1, 0}, {2, 1}, {4, 3}, {8, 7}, {16, 15}, {32, 31}}));
    ASSERT_TRUE(sender.Complete());
    EXPECT_EQ(receiver.objectCount(), 0u) << "delivered only after the completion acknowledgement";

    raw.sendTo(receiver.stream.localPort(), wire::packet(packet::CompletionAck));
    ASSERT_TRUE(waitFor([&] { return receiver.objectCount() == 1; }));
    EXPECT_EQ(receiver.objects[0], content);
    EXPECT_EQ(receiver.names[0], "forty");
    // A second CompletionAck; sync makes sure it has been handled before counting.
    raw.sendTo(receiver.stream.localPort(), wire::packet(packet::CompletionAck));
    sync(receiver, raw);
    EXPECT_EQ(receiver.objectCount(), 1u) << "a repeated acknowledgement delivers nothing";
}

TEST_F(ReceiverTest, LostChunkIsAskedForAgainAfterASilenceThenAfterTheRequestInterval)
{
    const QByteArray content = randomBytes(20 * 984, 2);
    ScriptedSender sender(raw, receiver.stream.localPort(), content, 984);
    sender.announce("x");
    auto request = receiveRequest(raw);
    request = sender.serve(*request);
    request = sender.serve(*request);
    // The requests so far were {1, 0} and {2, 1}; {4, 3} asks for chunks 3 to 6.
    ASSERT_EQ(request, (Request {4, 3}));
    sender.loseOnce(4);
    EXPECT_FALSE(sender.serve(*request, Quiet)) << "three of four chunks do not complete the window";
    // 1 + 2 + 3 = 6 chunks received, chunk 4 missing.
    EXPECT_EQ(receiver.stream.received(), 6u);

    int elapsed = 0;
    // Moves the clock one millisecond at a time; elapsed persists across calls, so each call moves
    // only the difference.
    const auto advanceTo = [&](int ms) {
        for (; elapsed < ms; ++elapsed)
            clock.advance(1);
    };
    advanceTo(15);
    EXPECT_FALSE(sender.takeRequest(Quiet)) << "a short pause is no silence yet";
    advanceTo(30);
    // After a silence the receiver asks again for the single chunk it lacks, starting at lost
    // chunk 4, without changing the window.
    EXPECT_EQ(sender.takeRequest(10s), (Request {1, 4}))
        << "after a silence: asked again for the one chunk the window lacks, from the lost chunk";
    EXPECT_EQ(receiver.stream.window(), 4) << "the window keeps its size";
    EXPECT_EQ(receiver.stream.phase(), 0);

    // Up to exactly RequestInterval only more {1, 4} requests come, fewer and fewer.
    advanceTo(StreamChannel::RequestInterval);
    int repeats = 0;
    while (auto again = sender.takeRequest(Quiet)) {
        EXPECT_EQ(*again, (Request {1, 4})) << "exactly the interval is not yet a time-out";
        ++repeats;
    }
    EXPECT_GE(repeats, 1);
    EXPECT_LE(repeats, 3) << "repeated more and more rarely";
    // One more millisecond is a time-out: the window halves from 4 to 2, the phase becomes 1, and
    // the request starts at the lost chunk.
    advanceTo(StreamChannel::RequestInterval + 1);
    request = sender.takeRequest(10s);
    EXPECT_EQ(request, (Request {2, 4})) << "halved, and starting at the lost chunk";
    EXPECT_EQ(receiver.stream.phase(), 1);
    EXPECT_EQ(receiver.stream.window(), 2);

    // Serves chunks 4 and 7 to 19 until the receiver reports completion.
    sender.serveAll(*request);
    ASSERT_TRUE(sender.Complete());
    raw.sendTo(receiver.stream.localPort(), wire::packet(packet::CompletionAck));
    ASSERT_TRUE(waitFor([&] { return receiver.objectCount() == 1; }));
    EXPECT_EQ(receiver.objects[0], content);
}

TEST_F(ReceiverTest, DuplicateChunkIsAcknowledgedButNotCounted)
{
    const QByteArray content = randomBytes(3 * 984, 3);
    ScriptedSender sender(raw, receiver.stream.localPort(), content, 984);
    sender.announce("dup");
    ASSERT_EQ(receiveRequest(raw), (Request {1, 0}));
    sender.sendChunk(0);
    sender.sendChunk(0);
    std::vector<QByteArray> seen;
    while (auto datagram = raw.receive(Quiet))
        seen.push_back(*datagram);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], wire::ack(0));
    // After chunk 0 the receiver asks for two chunks from 1; the repeated chunk 0 gets only a
    // second acknowledgement.
    EXPECT_EQ(seen[1], wire::Request(2, 1));
    EXPECT_EQ(seen[2], wire::ack(0)) << "acknowledged again, but no second request";
    EXPECT_EQ(receiver.stream.received(), 1u);
}

TEST_F(ReceiverTest, WindowStopsGrowingAtTheLargest16BitValue)
{
    // Chunks of one byte make the 65535 chunks of a full doubling run cheap.
    const QByteArray content = randomBytes(65535 + 65535 + 100, 4);
    // With one-byte chunks the 131170 bytes are 131170 chunks.
    ScriptedSender sender(raw, receiver.stream.localPort(), content, 1);
    sender.announce("tiny chunks");
    std::optional<Request> request = receiveRequest(raw);
    // The i-th request has window 2^i, from 1 up to 32768; serve sends it and returns the next
    // request.
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(request);
        ASSERT_EQ(request->window, 1u << i);
        request = sender.serve(*request);
    }
    // After those 16 windows the start is 1 + 2 + ... + 32768 = 65535, and the window is capped at
    // 65535 instead of doubling to 65536.
    ASSERT_EQ(request, (Request {65535, 65535})) << "doubling 32768 would wrap to 0";
    request = sender.serve(*request);
    // 65535 + 65535 = 131070; with the window unchanged, the last 100 chunks follow.
    EXPECT_EQ(request, (Request {65535, 131070})) << "and it stays there";
    EXPECT_EQ(receiver.stream.phase(), 0);
    sender.serveAll(*request);
    EXPECT_TRUE(sender.Complete());
}

TEST_F(ReceiverTest, CompletionIsRepeatedUntilConfirmed)
{
    ScriptedSender sender(raw, receiver.stream.localPort(), randomBytes(984, 5), 984);
    sender.announce("one");
    sender.serveAll(*receiveRequest(raw));
    ASSERT_TRUE(sender.Complete());
    // serveAll already took the first ObjectComplete; once RequestInterval has passed, the
    // receiver sends it again.
    clock.advance(StreamChannel::RequestInterval + 1);
    EXPECT_TRUE(raw.receiveType(packet::ObjectComplete));
    raw.sendTo(receiver.stream.localPort(), wire::packet(packet::CompletionAck));
    ASSERT_TRUE(waitFor([&] { return receiver.objectCount() == 1; }));
    // After the CompletionAck, the same wait brings no more ObjectComplete.
    clock.advance(StreamChannel::RequestInterval + 1);
    EXPECT_FALSE(raw.receiveType(packet::ObjectComplete, Quiet));
}

// A sender that answers pings and nothing else: an object is given up once no new chunk came
// for the stall time (from its header or its last new chunk); a complete object whose
// confirmation never comes is delivered then.
TEST_F(ReceiverTest, AnObjectWithoutProgressIsGivenUpAfterTheStallTime)
{
    const QByteArray content = randomBytes(5 * 984, 6);
    const int stall = int(StreamChannel::StallTimeoutMs);
    struct Case {
        const char* name;
        std::uint32_t chunks; // sent before the silence
        std::uint32_t count;  // of the object
    };
    // A header alone, two of five chunks, and a one-chunk object sent whole, which is complete but
    // never confirmed.
    const Case cases[] = {{"no chunk", 0, 5}, {"two chunks", 2, 5}, {"every chunk", 1, 1}};
    int failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray object = content.left(int(c.count) * 984);
        raw.sendTo(receiver.stream.localPort(), wire::header(std::uint64_t(object.size()), 984, c.name));
        ASSERT_TRUE(receiveRequest(raw));
        for (std::uint32_t i = 0; i < c.chunks; ++i)
            raw.sendTo(receiver.stream.localPort(), wire::Chunk(i, object.mid(int(i) * 984, 984)));
        sync(receiver, raw);
        // Answering pings keeps the connection alive. 500 ms short of the stall time nothing is
        // given up, so stalls still equals the failures from earlier cases.
        passAnsweringPings(clock, receiver, raw, stall - 500);
        EXPECT_EQ(receiver.stalls, failures) << "not yet";
        EXPECT_EQ(receiver.objectCount(), 0u);
        // 1000 ms more passes the stall time by 500 ms.
        passAnsweringPings(clock, receiver, raw, 1000);
        EXPECT_TRUE(receiver.stream.connected()) << "the peer is there; only the object is given up";
        // The complete object is delivered without confirmation. The incomplete ones are reported
        // through onStalled and onReceiveFailed.
        if (c.chunks == c.count) {
            ASSERT_TRUE(waitFor([&] { return receiver.objectCount() == 1; })) << "delivered unconfirmed";
            EXPECT_EQ(receiver.objects[0], object);
            EXPECT_EQ(receiver.stalls, failures);
        } else {
            ++failures;
            ASSERT_TRUE(waitFor([&] { return receiver.stalls == failures; }));
            EXPECT_EQ(receiver.receiveFailuresSoFar().back(), "no data for 30 s");
        }
    }
    // Only the two incomplete cases failed.
    EXPECT_EQ(receiver.receiveFailuresSoFar().size(), 2u);
}

TEST_F(ReceiverTest, EmptyObjectIsCompleteAtOnce)
{
    // An object of size 0 has no chunks, so the first reply is ObjectComplete, with no request
    // before it.
    raw.sendTo(receiver.stream.localPort(), wire::header(0, 984, "nothing"));
    auto complete = raw.receive();
    ASSERT_TRUE(complete);
    EXPECT_EQ(*complete, wire::packet(packet::ObjectComplete));
    raw.sendTo(receiver.stream.localPort(), wire::packet(packet::CompletionAck));
    ASSERT_TRUE(waitFor([&] { return receiver.objectCount() == 1; }));
    EXPECT_TRUE(receiver.objects[0].isEmpty());
    EXPECT_EQ(receiver.names[0], "nothing");
}

TEST_F(ReceiverTest, FileIsWrittenWhereOnFileBeginSays)
{
    QTemporaryDir folder;
    receiver.receiveFilesInto(folder.path());
    // 3 * 984 + 17 = 2969 bytes: three full chunks and a last chunk of 17 bytes.
    const QByteArray content = randomBytes(3 * 984 + 17, 6);
    ScriptedSender sender(raw, receiver.stream.localPort(), content, 984);
    sender.announce("received.bin");
    sender.serveAll(*receiveRequest(raw));
    raw.sendTo(receiver.stream.localPort(), wire::packet(packet::CompletionAck));
    ASSERT_TRUE(waitFor([&] { return receiver.objectCount() == 1; }));
    EXPECT_TRUE(receiver.fileObjects[0]) << "a file is reported without an in-memory object";
    const auto begins = receiver.fileBeginsSoFar();
    ASSERT_EQ(begins.size(), 1u);
    // onFileBegin got the size from the header.
    EXPECT_EQ(begins[0].second, std::uint64_t(content.size()));
    QFile file(folder.filePath("received.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(ReceiverTest, WrittenPrefixCountsOnlyChunksOnDiskWithoutAGapBefore)
{
    QTemporaryDir folder;
    receiver.receiveFilesInto(folder.path());
    constexpr std::uint16_t chunk = 984;
    // 2700 * 984 - 100 bytes give 2700 chunks, the last one 884 bytes long.
    const QByteArray content = randomBytes(2700 * chunk - 100, 12); // beyond two gathering blocks
    ScriptedSender sender(raw, receiver.stream.localPort(), content, chunk);
    sender.announce("prefix.bin");
    ASSERT_TRUE(receiveRequest(raw));
    // sends chunks [first, last) but `skip`, a hundred at a time, each batch acknowledged
    const auto deliver = [&](std::uint32_t first, std::uint32_t last, std::uint32_t skip) {
        std::uint32_t inFlight = 0;
        for (std::uint32_t index = first; index < last; ++index) {
            if (index == skip)
                continue;
            sender.sendChunk(index);
            if (++inFlight == 100 || index + 1 == last) {
                for (; inFlight > 0; --inFlight)
                    ASSERT_TRUE(raw.receiveType(packet::ChunkAck));
            }
        }
    };
    const auto onDisk = [&] {
        QFile file(folder.filePath("prefix.bin"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    ASSERT_NO_FATAL_FAILURE(deliver(0, 500, 500));
    // Chunks 0 to 499 have been received but not written yet, so the prefix is 0.
    EXPECT_EQ(receiver.stream.writtenPrefix(), 0u) << "chunks still gathered are not on disk";

    ASSERT_NO_FATAL_FAILURE(deliver(500, 2700, 700));
    const std::uint64_t prefix = receiver.stream.writtenPrefix();
    // Chunk 700 is missing, so the prefix stops at 700 * 984 = 688800 bytes, although chunks after
    // the gap are already in the file.
    EXPECT_EQ(prefix, 700u * chunk) << "a gap ends the prefix";
    const QByteArray partial = onDisk();
    EXPECT_GT(partial.size(), qsizetype(prefix)) << "the file's length is no guide";
    EXPECT_EQ(partial.left(qsizetype(prefix)), content.left(qsizetype(prefix)));

    // Sending chunk 700 fills the gap; the object is complete and the prefix covers the whole
    // content.
    ASSERT_NO_FATAL_FAILURE(deliver(700, 701, 0));
    ASSERT_TRUE(raw.receiveType(packet::ObjectComplete));
    EXPECT_EQ(receiver.stream.writtenPrefix(), std::uint64_t(content.size()));
    EXPECT_EQ(onDisk(), content);
}

TEST_F(ReceiverTest, RepeatedHeaderIsNotANewObject)
{
    QTemporaryDir folder;
    receiver.receiveFilesInto(folder.path());
    ScriptedSender sender(raw, receiver.stream.localPort(), randomBytes(5000, 7), 984);
    sender.announce("again.bin");
    ASSERT_EQ(receiveRequest(raw), (Request {1, 0}));
    sender.announce("again.bin"); // as a sender does when no request reached it
    // The repeated header gets the same first request and causes no second onFileBegin.
    ASSERT_EQ(receiveRequest(raw), (Request {1, 0}));
    EXPECT_EQ(receiver.fileBeginsSoFar().size(), 1u); // read under the lock: the channel's thread wrote it
}

TEST_F(ReceiverTest, RefusedFileReceivesNothing)
{
    // Refusing in onFileBegin leaves the object unrequested; its chunks get no acknowledgement,
    // and nothing comes even after RequestInterval.
    receiver.stream.onFileBegin = [](StreamChannel&, QString&, std::uint64_t) { return false; };
    ScriptedSender sender(raw, receiver.stream.localPort(), randomBytes(3000, 8), 984);
    sender.announce("unwanted.bin");
    EXPECT_FALSE(raw.receive(Quiet)) << "no request for a refused file";
    sender.sendChunk(0);
    EXPECT_FALSE(raw.receive(Quiet)) << "and its chunks are not acknowledged";
    clock.advance(StreamChannel::RequestInterval + 1);
    EXPECT_FALSE(raw.receive(Quiet));
}

TEST_F(ReceiverTest, FileThatCannotBeCreatedIsReportedAndNotRequested)
{
    // The path cannot be created, so a kind 2 error naming it is reported and no request is sent.
    receiver.stream.onFileBegin = [](StreamChannel&, QString& path, std::uint64_t) {
        path = "/nonexistent-folder/for/sure/file.bin";
        return true;
    };
    ScriptedSender sender(raw, receiver.stream.localPort(), randomBytes(3000, 9), 984);
    sender.announce("file.bin");
    EXPECT_FALSE(raw.receive(Quiet));
    const auto errors = receiver.errorsSoFar();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, 2);
    EXPECT_TRUE(errors[0].second.contains("/nonexistent-folder/for/sure/file.bin"));
}

TEST_F(ReceiverTest, ProgressCountsReceivedChunks)
{
    std::atomic<std::uint32_t> position {0}, count {0};
    std::atomic<std::uint64_t> speed {0};
    receiver.stream.onReceiveProgress = [&](std::uint32_t p, std::uint32_t c, std::uint64_t s) {
        position = p;
        count = c;
        speed = s;
    };
    ScriptedSender sender(raw, receiver.stream.localPort(), randomBytes(40 * 984, 10), 984);
    sender.announce("progress");
    auto request = sender.serve(*receiveRequest(raw)); // chunk 0
    sender.serve(*request);                            // chunks 1 and 2
    // Passing ProgressInterval produces a report after chunks 0 to 2: position 3, count 39 and
    // speed 3 * 984 * 2 = 5904.
    clock.advance(StreamChannel::ProgressInterval + 1);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(count, 39u);
    EXPECT_EQ(speed, 3u * 984 * 2);
}

TEST_F(ReceiverTest, FileThatCannotBeWrittenIsNeverReportedComplete)
{
    receiver.stream.onFileBegin = [](StreamChannel&, QString& path, std::uint64_t) {
        // Writing to /dev/full fails with "no space left on device", so no chunk reaches the file.
        path = "/dev/full"; // every write fails: no space left
        return true;
    };
    ScriptedSender sender(raw, receiver.stream.localPort(), randomBytes(3 * 984, 11), 984);
    sender.announce("full.bin");
    auto request = receiveRequest(raw);
    ASSERT_TRUE(request);
    for (std::uint32_t index = 0; index < 3; ++index)
        sender.sendChunk(index);
    // The object is never reported complete; a kind 2 error is raised, and even a CompletionAck
    // delivers nothing.
    EXPECT_FALSE(raw.receiveType(packet::ObjectComplete, Quiet));
    ASSERT_TRUE(waitFor([&] { return !receiver.errorsSoFar().empty(); }));
    EXPECT_EQ(receiver.errorsSoFar()[0], std::make_pair(2, QString("cannot write the received object")));
    raw.sendTo(receiver.stream.localPort(), wire::packet(packet::CompletionAck));
    sync(receiver, raw);
    EXPECT_EQ(receiver.objectCount(), 0u);
}

TEST_F(ReceiverTest, InMemoryObjectLargerThanTheLimitIsRefused)
{
    // The limit is inclusive: a 1001-byte header gets a kind 2 error and no request, while a
    // 1000-byte header is requested as usual.
    receiver.stream.maxMemoryObjectBytes = 1000;
    raw.sendTo(receiver.stream.localPort(), wire::header(1001, 984, "too big"));
    EXPECT_FALSE(raw.receive(Quiet)) << "not requested";
    ASSERT_EQ(receiver.errorsSoFar().size(), 1u);
    EXPECT_EQ(receiver.errorsSoFar()[0].first, 2);

    raw.sendTo(receiver.stream.localPort(), wire::header(1000, 984, "fits"));
    EXPECT_EQ(receiveRequest(raw), (Request {1, 0}));
}

} // namespace telmir
