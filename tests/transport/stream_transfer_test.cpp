// Two stream channels moving objects and files, directly and through a lossy path.
#include "lossy_relay.h"
#include "stream_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

constexpr auto LongDeadline = std::chrono::minutes(3);

QString WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ConnectPair(StreamChannel& from, std::uint16_t port, StreamChannel& to)
{
    from.stream.Connect("127.0.0.1", port);
    ASSERT_TRUE(WaitFor([&] { return from.stream.Connected() && to.stream.Connected(); }));
}

} // namespace

TEST(StreamTransfer, ObjectsCrossInBothDirectionsAtOnce)
{
    StreamChannel a, b;
    ConnectPair(a, b.stream.LocalPort(), b);
    const QByteArray big = RandomBytes(3 << 20, 21);
    const QByteArray small = RandomBytes(200000, 22);
    ASSERT_TRUE(a.stream.SendStream(big, "big"));
    ASSERT_TRUE(b.stream.SendStream(small, "small"));
    ASSERT_TRUE(WaitFor([&] { return b.ObjectCount() == 1 && a.ObjectCount() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return a.sendDone == 1 && b.sendDone == 1; }));
    EXPECT_EQ(b.objects[0], big);
    EXPECT_EQ(b.names[0], "big");
    EXPECT_EQ(a.objects[0], small);

    ASSERT_TRUE(a.stream.SendStream(QByteArray(), "empty"));
    ASSERT_TRUE(WaitFor([&] { return b.ObjectCount() == 2 && a.sendDone == 2; }));
    EXPECT_TRUE(b.objects[1].isEmpty());
    EXPECT_FALSE(b.fileObjects[1]);
}

TEST(StreamTransfer, FileArrivesWhole)
{
    QTemporaryDir sendFolder, receiveFolder;
    const QByteArray content = RandomBytes(5'000'000, 23);
    const QString path = WriteFile(sendFolder.filePath("five.bin"), content);
    StreamChannel a, b;
    b.ReceiveFilesInto(receiveFolder.path());
    ConnectPair(a, b.stream.LocalPort(), b);
    ASSERT_TRUE(a.stream.SendFile(path, ""));
    ASSERT_TRUE(WaitFor([&] { return b.ObjectCount() == 1 && a.sendDone == 1; }));
    EXPECT_TRUE(ReadFile(receiveFolder.filePath("five.bin")) == content);
    EXPECT_TRUE(b.fileObjects[0]);
}

// Several files, one after the other as a file transfer sends them, through a path that
// loses and reorders datagrams in both directions.
TEST(StreamTransfer, FilesArriveWholeThroughALossyPath)
{
    QTemporaryDir sendFolder, receiveFolder;
    const std::vector<QByteArray> contents = {RandomBytes(24 << 20, 31), RandomBytes(1000, 32),
                                              RandomBytes(300'000, 33)};
    std::vector<QString> paths;
    for (std::size_t i = 0; i < contents.size(); ++i)
        paths.push_back(WriteFile(sendFolder.filePath(QString("file%1.bin").arg(i)), contents[i]));

    StreamChannel a, b;
    b.ReceiveFilesInto(receiveFolder.path());
    TLossyRelay relay(b.stream.LocalPort(), {.LossRate = 0.03, .ReorderRate = 0.02, .Seed = 7});
    ConnectPair(a, relay.Port(), b);
    relay.SetImpaired(true);

    std::atomic<std::size_t> next{1};
    a.stream.OnSendDone = [&](TUDPStream& channel) {
        ++a.sendDone;
        if (next < paths.size())
            channel.SendFile(paths[next++], "");
    };
    ASSERT_TRUE(a.stream.SendFile(paths[0], ""));
    ASSERT_TRUE(WaitFor([&] { return b.ObjectCount() == contents.size(); }, LongDeadline));
    ASSERT_TRUE(WaitFor([&] { return a.sendDone == int(contents.size()); }, LongDeadline));
    for (std::size_t i = 0; i < contents.size(); ++i)
        EXPECT_TRUE(ReadFile(receiveFolder.filePath(QString("file%1.bin").arg(i))) == contents[i]) << "file " << i;
    EXPECT_GT(relay.Dropped(), 100u);
    EXPECT_GT(relay.Reordered(), 100u);
    EXPECT_TRUE(a.stream.Connected() && b.stream.Connected());
}

TEST(StreamTransfer, DestroyingAChannelMidTransferCallsNothing)
{
    std::atomic<int> callbacks{0};
    StreamChannel b;
    {
        TUDPStream a;
        a.OnSendDone = [&](TUDPStream&) { ++callbacks; };
        a.OnDisconnected = [&](TUDPServer&) { ++callbacks; };
        a.OnSendProgress = [&](std::uint32_t, std::uint32_t, std::uint64_t) { ++callbacks; };
        ASSERT_TRUE(a.Open("127.0.0.1", 0));
        a.Connect("127.0.0.1", b.stream.LocalPort());
        ASSERT_TRUE(WaitFor([&] { return a.Connected() && b.stream.Connected(); }));
        ASSERT_TRUE(a.SendStream(RandomBytes(20 << 20, 41), "cut short"));
        ASSERT_TRUE(WaitFor([&] { return b.stream.Received() > 100; }));
        callbacks = 0;
    }
    EXPECT_EQ(callbacks, 0);
}
