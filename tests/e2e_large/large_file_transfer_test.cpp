// Transfers too big for every run of the suite: the label e2e_large, run when TELMIR_LARGE=1.
#include "e2e/file_transfer_fixture.h"

#include <QElapsedTimer>
#include <cstdio>

namespace telmir {

TEST_F(FileTransferEndToEnd, AGigabyteFileArrivesByteForByte)
{
    Peer& a = addPeer("127.0.0.41");
    Peer& b = addPeer("127.0.0.42");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    // 2^30 = 1073741824 bytes.
    constexpr qint64 size = qint64(1) << 30;
    const QString file = files.path() + "/gigabyte.bin";
    ASSERT_NO_FATAL_FAILURE(writeFile(file, size, 1234));
    // The expected digest comes from the written file itself, keyed by its name relative to the
    // files folder.
    const QByteArray expected = treeOf(files.path())["gigabyte.bin"];

    const qsizetype from = b.output().size();
    a.send("/send " + b.signOf().left(8) + " " + file);
    const QString number = offerNumber(b, from);
    ASSERT_FALSE(number.isEmpty()) << b.output().toStdString();
    QElapsedTimer clock;
    clock.start();
    b.send("/accept " + number + " " + inbox.path());
    // Allows up to 600000 ms for the receiver's success notice while reading both peers' output.
    // The clock started before the accept, so the timing covers the whole transfer.
    ASSERT_GE(waitReadingBoth(b, a, " 成功接收文件 ", from, 600000), 0) << b.output().right(3000).toStdString();
    const double seconds = clock.elapsed() / 1000.0;
    EXPECT_GE(a.waitForOutput(" 成功发送文件 ", 0, 30000), 0) << a.output().right(3000).toStdString();
    const auto got = treeOf(inbox.path());
    // MB/s divides by 1048576, so 1024 MiB in 10 s prints 102.4.
    std::printf("[ gigabyte ] %.1f s, %.1f MB/s, SHA-256 sent %s received %s\n", seconds, size / 1048576.0 / seconds,
                expected.constData(), got.count("gigabyte.bin") ? got.at("gigabyte.bin").constData() : "none");
    // The inbox must hold exactly this one file, with the sender's digest.
    EXPECT_EQ(got, (std::map<QString, QByteArray> {{"gigabyte.bin", expected}}));
}

} // namespace telmir
