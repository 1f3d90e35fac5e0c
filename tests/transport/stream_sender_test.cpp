// The sending side of the stream channel, driven by a receiver played by hand.
#include "stream_fixture.h"

#include <QDir>
#include <array>
#include <numeric>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace telmir {

using testsupport::waitFor;
using namespace std::chrono_literals;

namespace {

// Short deadline for reads that should come back empty or that only catch stray extras: if nothing
// arrives within it, the sender is taken to have stayed silent.
constexpr auto Quiet = 200ms;

// One data datagram as the receiver sees it: the chunk index read from the datagram and the data
// bytes after it.
struct Chunk {
    std::uint32_t index;
    QByteArray bytes;
};

// Chunks that arrive within the deadline, up to `count`.
std::vector<Chunk> receiveChunks(RawPeer& raw, std::size_t count, std::chrono::milliseconds deadline = 5s)
{
    std::vector<Chunk> chunks;
    while (chunks.size() < count) {
        // Each wait gets the full deadline again, so the call can take up to count times the
        // deadline. The first timeout ends the loop and returns what arrived so far, which may be
        // fewer than count.
        auto datagram = raw.receiveType(packet::Chunk, deadline);
        if (!datagram)
            break;
        // The length field covers everything after a three-byte prefix, so it must equal the
        // datagram size minus 3.
        EXPECT_EQ(wire::lengthOf(*datagram), datagram->size() - 3);
        // Bytes 3 to 6 hold the 32-bit chunk index and the chunk data starts at byte 7.
        chunks.push_back({wire::u32At(*datagram, 3), datagram->mid(7)});
    }
    return chunks;
}

// Keeps the arrival order, so tests can compare the exact order in which the sender sent chunks.
std::vector<std::uint32_t> indexesOf(const std::vector<Chunk>& chunks)
{
    std::vector<std::uint32_t> indexes;
    for (const Chunk& chunk : chunks)
        indexes.push_back(chunk.index);
    return indexes;
}

// The sender runs on a hand-advanced clock, so its timers fire only when a test calls
// clock.advance. raw plays the receiving channel with raw datagrams.
struct SenderTest : ::testing::Test {
    ManualClock clock;
    ChannelUnderTest sender {clock};
    RawPeer raw;
    // Every test starts with the sender already connected to raw.
    void SetUp() override { connectsToRaw(sender, raw); }

    // These helpers send straight to the sender's local port, as the receiver would: an
    // acknowledgement of one chunk index, a request, and the end-of-object notice.
    void ack(std::uint32_t index) { raw.sendTo(sender.stream.localPort(), wire::ack(index)); }
    // Asks for up to window chunks counted from start. A later test shows that acknowledged chunks
    // are skipped and do not use up the window.
    void ask(std::uint16_t window, std::uint32_t start)
    {
        raw.sendTo(sender.stream.localPort(), wire::Request(window, start));
    }
    void finish() { raw.sendTo(sender.stream.localPort(), wire::packet(packet::ObjectComplete)); }
};

} // namespace

TEST_F(SenderTest, ObjectIsAnnouncedAndCutIntoChunks)
{
    // 985 bytes is one more than the 984-byte chunk size, so the object splits into one full chunk
    // and a one-byte chunk.
    const QByteArray content = randomBytes(985, 11);
    ASSERT_TRUE(sender.stream.sendStream(content, "name"));
    auto header = raw.receiveType(packet::ObjectHeader);
    ASSERT_TRUE(header);
    EXPECT_EQ(*header, wire::header(985, 984, "name"));

    // The request allows 10 chunks, but reading up to 3 within the short deadline proves that no
    // third chunk exists.
    ask(10, 0);
    const auto chunks = receiveChunks(raw, 3, Quiet);
    ASSERT_EQ(chunks.size(), 2u) << "985 bytes are two chunks";
    EXPECT_EQ(chunks[0].index, 0u);
    EXPECT_EQ(chunks[0].bytes, content.left(984));
    EXPECT_EQ(chunks[1].index, 1u);
    EXPECT_EQ(chunks[1].bytes, content.mid(984)) << "the second of one byte";
}

TEST_F(SenderTest, ARequestYieldsOnlyChunksThatAreNotAcknowledged)
{
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(6 * 984, 12), "six"));
    ask(4, 0);
    EXPECT_EQ(indexesOf(receiveChunks(raw, 4)), (std::vector<std::uint32_t> {0, 1, 2, 3}));
    ack(0);
    ack(2);
    // A window of 4 from chunk 0 skips the acknowledged 0 and 2, so it holds 1 and 3 and then the
    // not yet sent 4 and 5.
    ask(4, 0);
    EXPECT_EQ(indexesOf(receiveChunks(raw, 4)), (std::vector<std::uint32_t> {1, 3, 4, 5}));
    // Counts distinct acknowledged chunks, here 0 and 2.
    EXPECT_EQ(sender.stream.acknowledged(), 2u);
}

// Acknowledgements name no object: a late one of the previous object may mark a chunk of this
// one that never arrived. The receiver's request for it is believed, or both would wait.
TEST_F(SenderTest, ARequestForAChunkHeldAsAcknowledgedAtTheEndIsAnswered)
{
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(3 * 984, 13), "three"));
    ask(3, 0);
    EXPECT_EQ(indexesOf(receiveChunks(raw, 3)), (std::vector<std::uint32_t> {0, 1, 2}));
    for (std::uint32_t index : {0u, 1u, 2u})
        ack(index); // the one for 1 is the stale one: chunk 1 was lost
    // Waits until the sender has handled all three acknowledgements before their count is read.
    sync(sender, raw);
    ASSERT_EQ(sender.stream.acknowledged(), 3u);
    // Chunk 1 is answered although every chunk is held as acknowledged. Reading up to 2 checks
    // that only chunk 1 goes.
    ask(1, 1);
    EXPECT_EQ(indexesOf(receiveChunks(raw, 2, Quiet)), (std::vector<std::uint32_t> {1}));
    ack(1);
    // Chunk 1 is now truly acknowledged, so the completion notice ends the send.
    finish();
    ASSERT_TRUE(waitFor([&] { return sender.sendDone == 1; }));
}

TEST_F(SenderTest, WindowOfZeroAsksForNothing)
{
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(4 * 984, 19), "four"));
    ASSERT_TRUE(raw.receiveType(packet::ObjectHeader));
    // A window of 0 asks for no chunks, and the sender must not send any by itself either.
    ask(0, 0);
    sync(sender, raw);
    for (int i = 0; i < 50; ++i)
        clock.advance(1); // past the sender's checks for silence
    EXPECT_TRUE(receiveChunks(raw, 1, Quiet).empty());
    // The zero window left nothing behind: a real request is still served from chunk 0.
    ask(2, 0);
    EXPECT_EQ(indexesOf(receiveChunks(raw, 3, Quiet)), (std::vector<std::uint32_t> {0, 1}));
}

// A receiver that takes its time before each request gets what it asked for and nothing
// more: its window is its flow control, however long it pauses.
TEST_F(SenderTest, SlowReceiverGetsOnlyWhatItAskedFor)
{
    // The windows add up to 23, the chunk count, so the last request ends at the last chunk. The
    // loop's end checks this.
    const std::vector<std::uint16_t> windows {1, 2, 4, 8, 8};
    const std::uint32_t count = 23;
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(count * 984, 23), "slow"));
    ASSERT_TRUE(raw.receiveType(packet::ObjectHeader));
    std::vector<std::uint32_t> askedFor, received;
    std::uint32_t start = 0;
    for (const std::uint16_t window : windows) {
        ask(window, start);
        for (std::uint32_t i = start; i < start + window; ++i)
            askedFor.push_back(i);
        for (const Chunk& chunk : receiveChunks(raw, window)) {
            received.push_back(chunk.index);
            // Each chunk is acknowledged at once, so nothing is in flight during the pause and the
            // sender has nothing to send again.
            ack(chunk.index);
        }
        sync(sender, raw);
        for (int ms = 0; ms < 40; ++ms)
            clock.advance(1); // the receiver is slow to ask again
        start += window;
    }
    ASSERT_EQ(start, count);
    // The final short read collects anything the sender sent during the pauses. Any extra chunk
    // would make received differ from askedFor.
    for (const Chunk& chunk : receiveChunks(raw, count, Quiet))
        received.push_back(chunk.index);
    EXPECT_EQ(received, askedFor);
    finish();
    ASSERT_TRUE(waitFor([&] { return sender.sendDone == 1; }));
}

TEST_F(SenderTest, SlotIsBusyUntilTheObjectIsConfirmedAndDoneIsReportedOnce)
{
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(100, 13), "first"));
    // The first object still holds the single send slot, so the second is refused.
    EXPECT_FALSE(sender.stream.sendStream(randomBytes(100, 14), "second"));
    ask(1, 0);
    ASSERT_EQ(receiveChunks(raw, 1).size(), 1u);
    ack(0);
    finish();
    // The sender answers the receiver's completion notice with a CompletionAck.
    EXPECT_TRUE(raw.receiveType(packet::CompletionAck));
    ASSERT_TRUE(waitFor([&] { return sender.sendDone == 1; }));

    finish(); // our confirmation was lost, the receiver repeats itself
    EXPECT_TRUE(raw.receiveType(packet::CompletionAck)) << "confirmed again";
    sync(sender, raw);
    // The repeated notice is confirmed again, but done is not reported a second time.
    EXPECT_EQ(sender.sendDone, 1);

    ASSERT_TRUE(sender.stream.sendStream(randomBytes(3000, 15), "third"));
    // The new object is accepted. A completion notice that comes before any of its chunks have
    // been sent is confirmed but does not finish it, so sending stays true.
    finish(); // a late repeat for the previous object: none of this one has left yet
    EXPECT_TRUE(raw.receiveType(packet::CompletionAck));
    sync(sender, raw);
    EXPECT_EQ(sender.sendDone, 1);
    EXPECT_TRUE(sender.stream.sending());
}

TEST_F(SenderTest, EmptyObjectNeedsNoRequest)
{
    // With zero bytes there is no chunk to request: the header and then the completion notice
    // finish the object.
    ASSERT_TRUE(sender.stream.sendStream(QByteArray(), "empty"));
    EXPECT_TRUE(raw.receiveType(packet::ObjectHeader));
    finish();
    ASSERT_TRUE(waitFor([&] { return sender.sendDone == 1; }));
}

TEST_F(SenderTest, NameAndSizeLimits)
{
    // A 975-byte name makes the header payload 10 + 975 = 985 bytes, one more than the 984
    // accepted in LongestNameIsAccepted. The refusal is reported as one error with code 1.
    EXPECT_FALSE(sender.stream.sendStream("x", QByteArray(975, 'n')));
    auto errors = sender.errorsSoFar();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(1, QString("Reserve is too long.")));

    QTemporaryDir folder;
    const QString big = folder.filePath("big.bin");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2^32 - 983 bytes is one byte over the largest size accepted.
    ASSERT_TRUE(file.resize(4294967296ll - 983)); // sparse: costs no disk
    EXPECT_FALSE(sender.stream.sendFile(big, ""));
    errors = sender.errorsSoFar();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], std::make_pair(1, QString("file is too big.")));

    // One byte less, 2^32 - 984, is accepted. The earlier refusal did not take the slot, so this
    // send starts.
    ASSERT_TRUE(file.resize(4294967296ll - 984));
    ASSERT_TRUE(sender.stream.sendFile(big, "")) << "a refused object leaves the slot free";
    auto header = raw.receiveType(packet::ObjectHeader);
    ASSERT_TRUE(header);
    // The 64-bit size sits at byte 3, right after the prefix, and the name starts 10 bytes into
    // the payload. With an empty prefix, the name is just the file name.
    EXPECT_EQ(wire::u64At(*header, 3), 4294967296ull - 984);
    EXPECT_EQ(wire::payloadOf(*header).mid(10), "big.bin");
}

TEST_F(SenderTest, LongestNameIsAccepted)
{
    // 974 name bytes plus the 10 fixed payload bytes give a length of 984, the most that is
    // accepted.
    const QByteArray name(974, 'n');
    ASSERT_TRUE(sender.stream.sendStream("x", name));
    auto header = raw.receiveType(packet::ObjectHeader);
    ASSERT_TRUE(header);
    EXPECT_EQ(wire::lengthOf(*header), 984);
    EXPECT_EQ(wire::payloadOf(*header).mid(10), name);
}

TEST_F(SenderTest, FileNameIsThePrefixFollowedByTheFileName)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("報告.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("contents");
    file.close();
    ASSERT_TRUE(sender.stream.sendFile(file.fileName(), "文件夹/sub/"));
    auto header = raw.receiveType(packet::ObjectHeader);
    ASSERT_TRUE(header);
    // The sent name is the prefix joined to the file name and encoded as UTF-8, so non-ASCII
    // characters in both parts survive.
    EXPECT_EQ(wire::payloadOf(*header).mid(10), QString("文件夹/sub/報告.txt").toUtf8());
    // The slot is still held by this file, so a second send is refused.
    EXPECT_FALSE(sender.stream.sendFile(file.fileName(), "")) << "busy";
}

TEST_F(SenderTest, UnreadableFileOrClosedChannelIsRefused)
{
    EXPECT_FALSE(sender.stream.sendFile("/nonexistent/file", ""));
    ChannelUnderTest unconnected;
    // A channel that never connected refuses to send, and sending stays false, so the refused call
    // took no slot.
    EXPECT_FALSE(unconnected.stream.sendStream("x", "n"));
    EXPECT_FALSE(unconnected.stream.sending());
}

TEST_F(SenderTest, ChunkOvertakenThreeTimesIsSentAgainAtOnce)
{
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(8 * 984, 16), "eight"));
    ask(8, 0);
    ASSERT_EQ(receiveChunks(raw, 8).size(), 8u);
    // Acknowledgements for chunks sent after chunk 0, with none for chunk 0 itself. Two of them
    // are not enough, as the empty read shows.
    ack(1);
    ack(2);
    EXPECT_TRUE(receiveChunks(raw, 1, Quiet).empty());
    ack(3);
    // The third one sends chunk 0 again without waiting for any timer.
    EXPECT_EQ(indexesOf(receiveChunks(raw, 1)), std::vector<std::uint32_t> {0});
}

TEST_F(SenderTest, StalledChunksAreSentAgainAndTheHeaderIsRepeated)
{
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(4 * 984, 17), "four"));
    ASSERT_TRUE(raw.receiveType(packet::ObjectHeader));
    // With no request, 1001 ms of silence make the header go again.
    for (int i = 0; i < 1001; ++i)
        clock.advance(1);
    EXPECT_TRUE(raw.receiveType(packet::ObjectHeader)) << "no request came: the header goes again";

    ask(4, 0);
    ASSERT_EQ(receiveChunks(raw, 4).size(), 4u);
    // Only chunk 1 is acknowledged, which leaves 0, 2 and 3 in flight.
    ack(1);
    sync(sender, raw);
    for (int i = 0; i < 20; ++i)
        clock.advance(1);
    EXPECT_EQ(indexesOf(receiveChunks(raw, 1)), std::vector<std::uint32_t> {0})
        << "after a short silence the oldest chunk in flight goes again";
    EXPECT_TRUE(receiveChunks(raw, 1, Quiet).empty());
    for (int i = 0; i < 30; ++i)
        clock.advance(1);
    // After 30 more ms, 50 in all, every chunk in flight goes: 2 and 3 first, then 0 again.
    EXPECT_EQ(indexesOf(receiveChunks(raw, 3)), (std::vector<std::uint32_t> {2, 3, 0}))
        << "if the silence goes on, everything in flight goes again";
    for (int i = 0; i < 2000; ++i)
        clock.advance(1);
    // Once any request has come, even 2000 ms of silence bring no further header.
    EXPECT_FALSE(raw.receiveType(packet::ObjectHeader, Quiet)) << "a request came: no more headers";
}

// A silence long enough to count the flight as lost sends only its oldest chunks again: a
// paused peer still holds the rest, and a receiver that lacks them asks again.
TEST_F(SenderTest, AfterALongSilenceOnlyTheOldestChunksOfALargeFlightGoAgain)
{
    // The flight is 36 chunks larger than one burst, so part of it must be left out.
    constexpr std::uint32_t flight = SendPacer::StallBurst + 36;
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(flight * 984, 18), "flight"));
    ask(flight, 0);
    ASSERT_EQ(receiveChunks(raw, flight).size(), flight);
    sync(sender, raw);
    for (int i = 0; i < 20; ++i)
        clock.advance(1);
    EXPECT_EQ(indexesOf(receiveChunks(raw, 1)), std::vector<std::uint32_t> {0});
    for (int i = 0; i < 30; ++i)
        clock.advance(1);
    // The burst is exactly StallBurst chunks, 1 through StallBurst: the oldest after chunk 0,
    // which went again just before. The last 35 chunks are not sent again.
    std::vector<std::uint32_t> oldest(SendPacer::StallBurst);
    std::iota(oldest.begin(), oldest.end(), 1u);
    EXPECT_EQ(indexesOf(receiveChunks(raw, SendPacer::StallBurst)), oldest);
    EXPECT_TRUE(receiveChunks(raw, 1, Quiet).empty());

    // Nothing was acknowledged, so this request sends every chunk of the flight again.
    ask(flight, 0); // the receiver asks again: the whole flight goes, the rest of it included
    EXPECT_EQ(receiveChunks(raw, flight).size(), flight);
}

TEST_F(SenderTest, ProgressIsReportedEveryHalfSecondAndScaledForBigObjects)
{
    std::mutex mutex;
    std::vector<std::array<std::uint64_t, 3>> reports;
    // The callback appends under a mutex. Each report is the position, the count and the speed.
    sender.stream.onSendProgress = [&](std::uint32_t position, std::uint32_t count, std::uint64_t speed) {
        std::lock_guard lock(mutex);
        reports.push_back({position, count, speed});
    };
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(10 * 984, 18), "ten"));
    ask(4, 0);
    ASSERT_EQ(receiveChunks(raw, 4).size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i)
        ack(i);
    sync(sender, raw);
    for (int i = 0; i < 500; ++i)
        clock.advance(1);
    // 500 ms have passed and no report has come yet.
    EXPECT_TRUE(reports.empty());
    // The 501st ms brings the first report, and 501 ms more bring the second.
    clock.advance(1);
    clock.advance(501);
    ASSERT_EQ(reports.size(), 2u);
    // 4 chunks acknowledged, count 9 for 10 chunks, and speed 984 * 4 * 2 = 7872: 3936
    // acknowledged bytes in half a second, given per second.
    EXPECT_EQ(reports[0], (std::array<std::uint64_t, 3> {4, 9, 984 * 4 * 2}));
    EXPECT_EQ(reports[1], (std::array<std::uint64_t, 3> {4, 9, 0})) << "the speed counts since the last report";

    // 70000 chunks: the scale is 2, so the count stays below 65536.
    ask(6, 4);
    // Chunks 4 to 9 finish the first object, which frees the slot for the file.
    ASSERT_EQ(receiveChunks(raw, 6).size(), 6u);
    finish();
    ASSERT_TRUE(waitFor([&] { return sender.sendDone == 1; }));
    QTemporaryDir folder;
    QFile file(folder.filePath("many.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Exactly 70000 full chunks, as a sparse file.
    ASSERT_TRUE(file.resize(70000ll * 984));
    ASSERT_TRUE(sender.stream.sendFile(file.fileName(), ""));
    clock.advance(501);
    ASSERT_EQ(reports.size(), 3u);
    // No chunk acknowledged yet. The count is (70000 - 1) / 2 = 34999 in integer division, and the
    // speed is 0.
    EXPECT_EQ(reports[2], (std::array<std::uint64_t, 3> {0, 34999, 0}));
}

TEST_F(SenderTest, UnansweredHeaderIsTriedAFewTimesThenTheSendFails)
{
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(3000, 24), "unwanted"));
    int elapsed = 0;
    // elapsed keeps the manual time reached so far, so advanceTo moves the clock only by the
    // difference.
    const auto advanceTo = [&](int ms) {
        for (; elapsed < ms; ++elapsed)
            clock.advance(1);
    };
    const auto countHeaders = [&] {
        // Drains every header that is queued. Each read waits up to Quiet, so the last read ends
        // the count.
        int headers = 0;
        while (raw.receiveType(packet::ObjectHeader, Quiet))
            ++headers;
        return headers;
    };
    // The receiver refuses the object, or is not there: no request ever comes.
    advanceTo((StreamChannel::HeaderTries - 1) * StreamChannel::HeaderInterval + StreamChannel::HeaderInterval / 2);
    // The first header goes when the send is accepted, so by half an interval after the last
    // repeat exactly HeaderTries have gone.
    EXPECT_EQ(countHeaders(), StreamChannel::HeaderTries) << "one header a second";
    EXPECT_TRUE(sender.sendFailuresSoFar().empty());
    EXPECT_TRUE(sender.stream.sending());

    // Two more seconds: well past the last try, still short of the keep-alive giving up on
    // this silent peer.
    advanceTo((StreamChannel::HeaderTries + 2) * StreamChannel::HeaderInterval);
    EXPECT_EQ(countHeaders(), 0) << "no more tries";
    // The failure is reported both as a send failure and as an error with code 1, with the same
    // text.
    ASSERT_TRUE(waitFor([&] { return !sender.sendFailuresSoFar().empty(); }));
    EXPECT_EQ(sender.sendFailuresSoFar(), std::vector<QString> {"no answer to the object header"});
    const auto errors = sender.errorsSoFar();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(1, QString("no answer to the object header")));
    EXPECT_FALSE(sender.stream.sending());
    EXPECT_EQ(sender.sendDone, 0);

    // The failed object freed the slot, and a new header goes out at once.
    ASSERT_TRUE(sender.stream.sendStream("next", "next")) << "the slot is free again";
    auto header = raw.receiveType(packet::ObjectHeader);
    ASSERT_TRUE(header);
    EXPECT_EQ(wire::payloadOf(*header).mid(10), "next");
}

// A receiver that asked once and answers pings but acknowledges nothing is given up after
// the stall time, counted from the last new acknowledgement.
TEST_F(SenderTest, AReceiverThatStopsAcknowledgingIsGivenUpAfterTheStallTime)
{
    ASSERT_TRUE(sender.stream.sendStream(randomBytes(10 * 984, 25), "stuck"));
    ASSERT_TRUE(raw.receiveType(packet::ObjectHeader));
    ask(4, 0);
    ASSERT_EQ(receiveChunks(raw, 4).size(), 4u);
    ack(0);
    sync(sender, raw);
    const int stall = int(StreamChannel::StallTimeoutMs);
    // Pings are answered, so the connection stays up and only the missing acknowledgements count.
    // 500 ms short of the stall time since the acknowledgement of chunk 0, nothing has failed yet.
    passAnsweringPings(clock, sender, raw, stall - 500);
    EXPECT_EQ(sender.stalls, 0);
    EXPECT_TRUE(sender.sendFailuresSoFar().empty());
    EXPECT_TRUE(sender.stream.sending());
    // 1500 ms more go 1000 ms past the stall time.
    passAnsweringPings(clock, sender, raw, 1500);
    ASSERT_TRUE(waitFor([&] { return !sender.sendFailuresSoFar().empty(); }));
    EXPECT_EQ(sender.stalls, 1);
    EXPECT_EQ(sender.sendFailuresSoFar(), std::vector<QString> {"no acknowledgement for 30 s"});
    EXPECT_FALSE(sender.stream.sending()) << "the slot is free";
    EXPECT_EQ(sender.sendDone, 0);
    // Giving up on the send does not close the channel.
    EXPECT_TRUE(sender.stream.connected());
}

TEST_F(SenderTest, FileThatShrinksWhileSentIsReportedAndFreesTheSlot)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("shrinking.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(randomBytes(10 * 984, 20));
    // The flush puts all 10 chunks on disk before sendFile takes the file. Only after the send is
    // accepted is the file truncated.
    file.flush();
    ASSERT_TRUE(sender.stream.sendFile(file.fileName(), ""));
    ASSERT_TRUE(file.resize(0)); // someone else truncates it
    ask(10, 0);
    // The chunks can no longer be read, so none are sent.
    EXPECT_TRUE(receiveChunks(raw, 1, Quiet).empty());
    ASSERT_TRUE(waitFor([&] { return !sender.errorsSoFar().empty(); }));
    const auto errors = sender.errorsSoFar();
    EXPECT_EQ(errors[0].first, 1);
    // Only the start of the message is fixed. The rest is printed if the check fails.
    EXPECT_TRUE(errors[0].second.startsWith("cannot read")) << errors[0].second.toStdString();
    EXPECT_FALSE(sender.stream.sending());
    EXPECT_EQ(sender.sendDone, 0);
    ASSERT_TRUE(waitFor([&] { return sender.sendFailuresSoFar().size() == 1; }));
    // The same text reaches the send failures.
    EXPECT_EQ(sender.sendFailuresSoFar()[0], errors[0].second);
    EXPECT_TRUE(sender.stream.sendStream("next", "next"));
}

} // namespace telmir
