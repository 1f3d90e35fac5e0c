// Two stream channels moving objects and files, directly and through a lossy path.
#include "lossy_relay.h"
#include "stream_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

using testsupport::waitFor;
using namespace std::chrono_literals;

namespace {

// Deadline for the lossy 24 MiB transfer, much longer than the usual wait.
constexpr auto LongDeadline = std::chrono::minutes(3);

QString writeFile(const QString& path, const QByteArray& content)
{
    // The QFile closes when it leaves scope, so the content is on disk before the path is
    // returned.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing it with the sent content fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void connectPair(ChannelUnderTest& from, std::uint16_t port, ChannelUnderTest& to)
{
    // The port may belong to the peer or to a relay in front of it. Either way, both ends must
    // report that they are connected.
    from.stream.connect("127.0.0.1", port);
    ASSERT_TRUE(waitFor([&] { return from.stream.connected() && to.stream.connected(); }));
}

} // namespace

TEST(StreamTransfer, ObjectsCrossInBothDirectionsAtOnce)
{
    ChannelUnderTest a, b;
    connectPair(a, b.stream.localPort(), b);
    // 3 MiB one way and 200000 bytes the other way, sent at the same time.
    const QByteArray big = randomBytes(3 << 20, 21);
    const QByteArray small = randomBytes(200000, 22);
    ASSERT_TRUE(a.stream.sendStream(big, "big"));
    ASSERT_TRUE(b.stream.sendStream(small, "small"));
    ASSERT_TRUE(waitFor([&] { return b.objectCount() == 1 && a.objectCount() == 1; }));
    ASSERT_TRUE(waitFor([&] { return a.sendDone == 1 && b.sendDone == 1; }));
    EXPECT_EQ(b.objects[0], big);
    EXPECT_EQ(b.names[0], "big");
    EXPECT_EQ(a.objects[0], small);

    ASSERT_TRUE(a.stream.sendStream(QByteArray(), "empty"));
    ASSERT_TRUE(waitFor([&] { return b.objectCount() == 2 && a.sendDone == 2; }));
    EXPECT_TRUE(b.objects[1].isEmpty());
    // An object sent with sendStream is not marked as a file on the receiving side.
    EXPECT_FALSE(b.fileObjects[1]);
}

TEST(StreamTransfer, FileArrivesWhole)
{
    QTemporaryDir sendFolder, receiveFolder;
    const QByteArray content = randomBytes(5'000'000, 23);
    const QString path = writeFile(sendFolder.filePath("five.bin"), content);
    ChannelUnderTest a, b;
    // b writes incoming files into this folder, under the name from the header, here five.bin.
    b.receiveFilesInto(receiveFolder.path());
    connectPair(a, b.stream.localPort(), b);
    ASSERT_TRUE(a.stream.sendFile(path, ""));
    ASSERT_TRUE(waitFor([&] { return b.objectCount() == 1 && a.sendDone == 1; }));
    EXPECT_TRUE(readFile(receiveFolder.filePath("five.bin")) == content);
    EXPECT_TRUE(b.fileObjects[0]);
}

// Several files, one after the other as a file transfer sends them, through a path that
// loses and reorders datagrams in both directions.
TEST(StreamTransfer, FilesArriveWholeThroughALossyPath)
{
    QTemporaryDir sendFolder, receiveFolder;
    const std::vector<QByteArray> contents = {randomBytes(24 << 20, 31), randomBytes(1000, 32),
                                              randomBytes(300'000, 33)};
    std::vector<QString> paths;
    for (std::size_t i = 0; i < contents.size(); ++i)
        paths.push_back(writeFile(sendFolder.filePath(QString("file%1.bin").arg(i)), contents[i]));

    ChannelUnderTest a, b;
    b.receiveFilesInto(receiveFolder.path());
    // The relay forwards to b and, with a fixed seed of 7, loses 3% of datagrams and reorders 2%.
    LossyRelay relay(b.stream.localPort(), {.lossRate = 0.03, .reorderRate = 0.02, .seed = 7});
    connectPair(a, relay.port(), b);
    // Impairment starts only after the connection is up.
    relay.setImpaired(true);

    std::atomic<std::size_t> next {1};
    // Each completed file starts the next one from inside the callback, so the files go one after
    // another through the single slot.
    a.stream.onSendDone = [&](StreamChannel& channel) {
        ++a.sendDone;
        if (next < paths.size())
            channel.sendFile(paths[next++], "");
    };
    ASSERT_TRUE(a.stream.sendFile(paths[0], ""));
    ASSERT_TRUE(waitFor([&] { return b.objectCount() == contents.size(); }, LongDeadline));
    ASSERT_TRUE(waitFor([&] { return a.sendDone == int(contents.size()); }, LongDeadline));
    for (std::size_t i = 0; i < contents.size(); ++i)
        EXPECT_TRUE(readFile(receiveFolder.filePath(QString("file%1.bin").arg(i))) == contents[i]) << "file " << i;
    // These counts prove that the loss and the reordering really happened during the transfer.
    EXPECT_GT(relay.dropped(), 100u);
    EXPECT_GT(relay.reordered(), 100u);
    EXPECT_TRUE(a.stream.connected() && b.stream.connected());
}

TEST(StreamTransfer, DestroyingAChannelMidTransferCallsNothing)
{
    std::atomic<int> callbacks {0};
    ChannelUnderTest b;
    {
        StreamChannel a;
        a.onSendDone = [&](StreamChannel&) { ++callbacks; };
        a.onDisconnected = [&](DatagramChannel&) { ++callbacks; };
        a.onSendProgress = [&](std::uint32_t, std::uint32_t, std::uint64_t) { ++callbacks; };
        ASSERT_TRUE(a.open("127.0.0.1", 0));
        a.connect("127.0.0.1", b.stream.localPort());
        ASSERT_TRUE(waitFor([&] { return a.connected() && b.stream.connected(); }));
        ASSERT_TRUE(a.sendStream(randomBytes(20 << 20, 41), "cut short"));
        // Waits until b has received part of the 20 MiB, so a is destroyed in the middle of the
        // transfer.
        ASSERT_TRUE(waitFor([&] { return b.stream.received() > 100; }));
        // The counter is reset just before a leaves scope, so only calls made during or after its
        // destruction are counted.
        callbacks = 0;
    }
    EXPECT_EQ(callbacks, 0);
}

} // namespace telmir
