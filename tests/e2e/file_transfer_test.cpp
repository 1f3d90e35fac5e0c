/*
 * End-to-end tests that start two real peers on loopback addresses, have one offer files or
 * folders to the other through console commands, and check the result on disk and in both sides'
 * printed output. Each test introduces its peers with meet, writes source data under `files` with
 * writeFile, then drives /send, /accept, /refuse or /cancel, reading the offer number with
 * offerNumber. An output position taken before a command keeps later waits from matching older
 * lines. treeOf maps each file's path relative to a folder to its bytes, so whole trees compare in
 * one step.
 */
#include "file_transfer_fixture.h"
#include "filetransfer/partial_file_info.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>
#include <optional>
#include <signal.h>

namespace telmir {

namespace {

// The bytes a size text ("8.8MB", "591KB", "12Byte") stands for, to its precision.
double bytesOf(const QString& text)
{
    // Units are tried in order by suffix, so "8.8MB" drops two characters and gives 8.8 × 1048576
    // = 9227468.8 bytes; precision is only what the printed text kept.
    static const std::pair<const char*, double> units[] = {
        {"GB", 1024.0 * 1024 * 1024}, {"MB", 1024.0 * 1024}, {"KB", 1024.0}, {"Byte", 1.0}};
    for (const auto& [unit, factor] : units)
        if (text.endsWith(unit))
            return text.chopped(qsizetype(std::strlen(unit))).toDouble() * factor;
    // -1 when no unit matches, for example for an empty part.
    return -1;
}

// The kept and moved sizes of the resume summary line printed after `from`.
std::pair<double, double> resumeSummary(Peer& peer, qsizetype from)
{
    // A negative position means the summary line never appeared, which is reported as -1 for both
    // sizes.
    const qsizetype at = peer.waitForOutput("续传：已有 ", from);
    if (at < 0)
        return {-1, -1};
    const QString out = peer.output();
    // The line is cut at its end and split at the separator; if the separator is missing, value(1)
    // is empty and bytesOf yields -1.
    const QStringList parts = out.mid(at, out.indexOf('\n', at) - at).split("，本次传输 ");
    return {bytesOf(parts.value(0).trimmed()), bytesOf(parts.value(1).trimmed())};
}

} // namespace

TEST_F(FileTransferEndToEnd, FilesAndFoldersArriveByteForByte)
{
    Peer& a = addPeer("127.0.0.31");
    Peer& b = addPeer("127.0.0.32");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    const QString s = files.path();
    // 24 << 20 is 25165824 bytes, large enough to need many chunks.
    ASSERT_NO_FATAL_FAILURE(writeFile(s + "/big.bin", 24 << 20, 1));
    ASSERT_NO_FATAL_FAILURE(writeFile(s + "/tree/a.txt", 1000, 2));
    ASSERT_NO_FATAL_FAILURE(writeFile(s + "/tree/sub/b.dat", 200000, 3));
    ASSERT_NO_FATAL_FAILURE(writeFile(s + "/tree/sub/deeper/empty", 0, 4));
    // A file already named big.bin in the inbox forces the incoming one to take another name.
    ASSERT_NO_FATAL_FAILURE(writeFile(inbox.path() + "/big.bin", 5, 5)); // the user's own file

    qsizetype from = b.output().size();
    a.send("/send " + b.signOf().left(8) + " " + s + "/big.bin " + s + "/tree");
    const QString number = offerNumber(b, from);
    ASSERT_FALSE(number.isEmpty()) << b.output().toStdString();
    // Only the user's own file may exist until the receiver accepts.
    EXPECT_TRUE(treeOf(inbox.path()).size() == 1); // nothing before the answer
    b.send("/accept " + number + " " + inbox.path());
    ASSERT_GE(b.waitForOutput(" 成功接收目录 ", from, 120000), 0) << b.output().toStdString();
    ASSERT_GE(a.waitForOutput(" 成功发送目录 ", 0, 30000), 0) << a.output().toStdString();

    std::map<QString, QByteArray> expected = treeOf(s);
    // This copy must happen before the next line overwrites expected["big.bin"] with the inbox's
    // own five bytes.
    expected["big (1).bin"] = expected["big.bin"]; // the existing file keeps its name and bytes
    expected["big.bin"] = treeOf(inbox.path())["big.bin"];
    const auto got = treeOf(inbox.path());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(QFileInfo(inbox.path() + "/big.bin").size(), 5);
}

TEST_F(FileTransferEndToEnd, RefusedAndCancelledTransfersEndOnBothSidesAndWriteNothing)
{
    Peer& a = addPeer("127.0.0.33");
    Peer& b = addPeer("127.0.0.34");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    ASSERT_NO_FATAL_FAILURE(writeFile(files.path() + "/f.bin", 300000, 1));
    const QString send = "/send " + b.signOf().left(8) + " " + files.path() + "/f.bin";

    // refused by the receiver
    qsizetype fromA = a.output().size();
    qsizetype fromB = b.output().size();
    a.send(send);
    QString number = offerNumber(b, fromB);
    ASSERT_FALSE(number.isEmpty());
    b.send("/refuse " + number);
    EXPECT_GE(a.waitForOutput(" 对方拒绝接收文件 ", fromA), 0) << a.output().toStdString();
    EXPECT_GE(b.waitForOutput("您拒绝了接收文件 ", fromB), 0);

    // cancelled by the sender while the receiver waits
    fromA = a.output().size();
    fromB = b.output().size();
    a.send(send);
    number = offerNumber(b, fromB);
    ASSERT_FALSE(number.isEmpty());
    a.send("/transfers");
    // The listing line for this transfer starts with its number in brackets, found by searching
    // back from the match, so "[3] to abcd1234" yields "3".
    const qsizetype listed = a.waitForOutput("to " + b.signOf().left(8), fromA);
    ASSERT_GE(listed, 0);
    const QString out = a.output();
    const qsizetype open = out.lastIndexOf('[', listed);
    a.send("/cancel " + out.mid(open + 1, out.indexOf(']', open) - open - 1));
    EXPECT_GE(b.waitForOutput(" 对方取消了发送文件 ", fromB), 0) << b.output().toStdString();
    EXPECT_GE(a.waitForOutput("您取消了发送文件 ", fromA), 0);
    // Neither refusal nor cancellation may leave anything in the inbox, not even a partial file.
    EXPECT_TRUE(treeOf(inbox.path()).empty());
}

TEST_F(FileTransferEndToEnd, AReceiverKilledMidTransferResumesTheSameFileWithResumeOn)
{
    Peer& a = addPeer("127.0.0.35");
    Peer& b = addPeer("127.0.0.36");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    const QString file = files.path() + "/huge.bin";
    // 600 << 20 is 629145600 bytes, so the transfer cannot finish before the kill.
    ASSERT_NO_FATAL_FAILURE(writeFile(file, 600 << 20, 9));
    const QString send = "/send " + b.signOf().left(8) + " " + file;
    const QString bSign = b.signOf();

    qsizetype fromA = a.output().size();
    a.send(send);
    QString number = offerNumber(b, 0);
    ASSERT_FALSE(number.isEmpty());
    b.send("/accept " + number + " " + inbox.path());
    // Some megabytes on disk: the sender is frozen there, or a fast machine moves the whole
    // file before the receiver notes what it wrote (it does so every half second).
    const QString part = inbox.path() + "/huge.bin.part";
    // Waits for more than 16 MiB in the .part file before freezing the sender.
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo(part).size() > (16 << 20); }, std::chrono::seconds(60)))
        << b.output().toStdString();
    // SIGSTOP on construction and SIGCONT on destruction, so the sender resumes even when an
    // assertion below returns early.
    struct FrozenWhileInScope {
        pid_t pid;
        explicit FrozenWhileInScope(pid_t process) : pid(process) { ::kill(pid, SIGSTOP); }
        ~FrozenWhileInScope() { ::kill(pid, SIGCONT); }
    };
    // Held in an optional so that reset() can resume the sender at a chosen point instead of at
    // scope end.
    std::optional<FrozenWhileInScope> frozenSender(std::in_place, pid_t(a.process().processId()));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const auto record = PartialFileInfo::read(part);
            // The receiver's stored progress record must show more than 8 MiB written, so a resume
            // has something to keep.
            return record && record->written > (8 << 20);
        },
        std::chrono::seconds(10)))
        << b.output().toStdString();
    ASSERT_FALSE(QFileInfo::exists(inbox.path() + "/huge.bin")) << "the file was not cut short";
    // The receiver is killed while the sender is still frozen, so no more data can arrive first.
    b.process().kill();
    b.waitForExit();
    frozenSender.reset();
    // the sender ends by itself; what arrived is a partial file, never one under the real name
    EXPECT_GE(a.waitForOutput(" 与对方的连接中断，文件传输中止文件 ", fromA, 60000), 0) << a.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(inbox.path() + "/huge.bin"));
    const qint64 partial = QFileInfo(inbox.path() + "/huge.bin.part").size();
    ASSERT_GT(partial, 0);
    // The partial file must be non-empty and shorter than the whole 600 MiB.
    ASSERT_LT(partial, qint64(600) << 20);

    // resume on: the receiver starts again with the setting stored
    fromA = a.output().size();
    ASSERT_NO_FATAL_FAILURE(launch(b));
    // This short run only has to end normally; afterwards the settings file is expected to hold
    // the resume attribute, which is asserted below.
    ASSERT_TRUE(b.quit());
    // From now on A hears B come back. A may have counted B offline before the short run, and
    // then prints no change: ask its contact list instead of waiting for a line.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const qsizetype before = a.output().size();
            a.send("/contacts");
            // Each attempt asks again and waits up to 5 s for B's sign to be listed.
            if (a.waitForOutput(bSign, before, 5000) < 0)
                return false;
            const QString listed = a.output().mid(before);
            const qsizetype at = listed.indexOf(bSign);
            // Only the part of the line from B's sign to the line end is checked for the offline
            // marker.
            return listed.mid(at, listed.indexOf('\n', at) - at).contains(QStringLiteral("下线"));
        },
        std::chrono::seconds(30)))
        << a.output().toStdString();
    fromA = a.output().size();
    const QString config = b.userFolder() + "/userconfig.xml";
    QFile settingsFile(config);
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(settingsFile.readAll());
    settingsFile.close();
    const QRegularExpression setting("filevention=\"[^\"]*\"");
    ASSERT_TRUE(text.contains(setting)) << text.toStdString();
    // Whatever value the attribute had is replaced with True before B starts again.
    text.replace(setting, "filevention=\"True\"");
    ASSERT_TRUE(settingsFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settingsFile.write(text.toUtf8());
    settingsFile.close();
    ASSERT_NO_FATAL_FAILURE(launch(b));
    // fromA was taken after the offline check, so only a fresh online line counts.
    ASSERT_GE(a.waitForOutput(" is 在线", fromA), 0) << a.output().toStdString();

    a.send(send);
    number = offerNumber(b, 0);
    ASSERT_FALSE(number.isEmpty());
    b.send("/accept " + number + " " + inbox.path());
    const qsizetype resumed = b.waitForOutput("续传文件 \"huge.bin\"：已有 ", 0, 60000);
    ASSERT_GE(resumed, 0) << b.output().toStdString() << a.output().toStdString();
    const QString out = b.output();
    const qsizetype lineStart = out.lastIndexOf('\n', resumed) + 1;
    // Prints the whole resume line to the test log for inspection.
    std::printf("[ resumed  ] %s\n", qPrintable(out.mid(lineStart, out.indexOf('\n', resumed) - lineStart)));
    ASSERT_GE(b.waitForOutput(" 成功接收文件 ", 0, 120000), 0) << b.output().toStdString();
    ASSERT_GE(a.waitForOutput(" 成功发送文件 ", fromA, 30000), 0) << a.output().toStdString();
    EXPECT_EQ(treeOf(inbox.path())["huge.bin"], treeOf(files.path())["huge.bin"]);
    EXPECT_FALSE(QFileInfo::exists(inbox.path() + "/huge.bin.part"));
    // Hidden files are listed too, so a leftover partial or progress file would make this fail.
    EXPECT_TRUE(QDir(inbox.path()).entryList(QDir::Files | QDir::Hidden) == QStringList {"huge.bin"});
    // what each side says moved: only the missing part, on both sides alike
    const double whole = 600.0 * 1024 * 1024;
    const auto [keptBySender, movedBySender] = resumeSummary(a, fromA);
    const auto [keptByReceiver, movedByReceiver] = resumeSummary(b, 0);
    std::printf("[ moved    ] sender: kept %.0f, moved %.0f bytes of %.0f\n", keptBySender, movedBySender, whole);
    EXPECT_GT(keptBySender, 0);
    EXPECT_GE(movedBySender, 0);
    EXPECT_LT(movedBySender, whole);
    // Sizes are printed rounded, as in "8.8MB", so kept plus moved only has to come within 1% of
    // the whole.
    EXPECT_NEAR(keptBySender + movedBySender, whole, whole * 0.01);
    // Both sides print their summary from the same numbers, so the parsed values must match
    // exactly.
    EXPECT_EQ(keptByReceiver, keptBySender);
    EXPECT_EQ(movedByReceiver, movedBySender);
}

} // namespace telmir

namespace telmir {

TEST_F(FileTransferEndToEnd, AFolderOfTwoThousandFilesInNestedFoldersArrivesWhole)
{
    Peer& a = addPeer("127.0.0.37");
    Peer& b = addPeer("127.0.0.38");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    const QString tree = files.path() + "/tree";
    int made = 0;
    // 20 × 10 × 10 gives 2000 files across 200 leaf folders.
    for (int top = 0; top < 20; ++top)
        for (int sub = 0; sub < 10; ++sub)
            for (int leaf = 0; leaf < 10; ++leaf, ++made) {
                // sizes from empty to a few chunks; some names outside ASCII and with spaces
                const QString name = made % 100 == 7 ? QStringLiteral("报告 %1.txt").arg(made)
                                                     : QStringLiteral("f%1.bin").arg(made);
                const QString path = QStringLiteral("%1/d%2/s%3/%4").arg(tree).arg(top).arg(sub).arg(name);
                // Sizes are (made × 7919) % 9000: made 0 gives 0 bytes, made 1 gives 7919, made 2
                // gives 15838 % 9000 = 6838.
                ASSERT_NO_FATAL_FAILURE(writeFile(path, (made * 7919) % 9000, quint32(made)));
            }
    const auto expected = treeOf(files.path());
    // Exactly 2000 entries confirms every path was written and none collided.
    ASSERT_EQ(expected.size(), 2000u);

    const qsizetype from = b.output().size();
    a.send("/send " + b.signOf().left(8) + " " + tree);
    const QString number = offerNumber(b, from);
    ASSERT_FALSE(number.isEmpty()) << b.output().toStdString();
    QElapsedTimer clock;
    clock.start();
    b.send("/accept " + number + " " + inbox.path());
    ASSERT_GE(waitReadingBoth(b, a, " 成功接收目录 ", from, 300000), 0)
        << b.output().right(3000).toStdString() << a.output().right(3000).toStdString();
    // Time is measured from the accept command to the receiver's completion line.
    std::printf("[ folder   ] 2000 files in %.1f s\n", clock.elapsed() / 1000.0);
    EXPECT_GE(b.waitForOutput("(2000 个文件传送完成，共 2000 个文件)", from), 0);
    EXPECT_GE(a.waitForOutput(" 成功发送目录 ", 0, 30000), 0) << a.output().right(3000).toStdString();
    // Names, folder layout and contents must all match the source tree.
    EXPECT_TRUE(treeOf(inbox.path()) == expected);
}

} // namespace telmir
