// The program's lifetime in the console: the one quit decision, settings and profile on disk
// as they change, and unread messages that outlive a run.
#include "e2e_fixture.h"

#include "codec/share.h"

#include <QFile>

namespace telmir {

namespace {

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// /quit with a transfer under way names it and ends only on a second /quit right after; any
// other command in between keeps everything. With nothing at stake it ends at once, and when
// the input ends nobody can answer: what ends is named and the program ends.
TEST_F(EndToEnd, QuitAsksOnceWhenATransferWouldEndAndEndsOnlyWhenToldTwice)
{
    Peer& a = addPeer("127.0.124.2");
    Peer& b = addPeer("127.0.124.3");
    Peer& c = addPeer("127.0.124.4");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    ASSERT_NO_FATAL_FAILURE(launch(c));
    QTemporaryDir files;
    QFile file(files.path() + "/notes.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept until the receiver answers");
    file.close();
    a.send("/send " + b.signOf().left(8) + " " + file.fileName());
    ASSERT_GE(b.waitForOutput("offers \"notes.txt\""), 0) << b.output().toStdString();
    const QString bName = findContactRecord(readContacts(a.userFolder()), b.signOf()).nickName();

    // Asked, then kept by another command: a is still there for b.
    qsizetype from = a.output().size();
    a.send("/quit");
    ASSERT_GE(a.waitForOutput("Type /quit again", from), 0) << a.output().toStdString();
    EXPECT_TRUE(a.contains("Quitting now ends:\n  与 " + bName + " 的文件传输\n", from)) << a.output().toStdString();
    a.send("/transfers");
    ASSERT_GE(a.waitForOutput("notes.txt", from), 0);
    // The next /quit asks again: the answer was "keep them".
    from = a.output().size();
    a.send("/quit");
    ASSERT_GE(a.waitForOutput("Type /quit again", from), 0);
    EXPECT_EQ(a.process().state(), QProcess::Running);
    EXPECT_FALSE(a.contains("Bye.", from));

    // Told twice in a row: a ends in order and b sees it go offline.
    a.send("/quit");
    EXPECT_TRUE(a.waitForExit()) << a.output().toStdString();
    EXPECT_TRUE(waitForContacts(b, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, a.signOf(), StatusOffline);
    }));

    // Nothing at stake: one /quit ends.
    from = c.output().size();
    c.send("/quit");
    EXPECT_TRUE(c.waitForExit()) << c.output().toStdString();
    EXPECT_FALSE(c.contains("Quitting now ends", from));

    // The input ends while b still holds an offer (if a's cancel has not reached it yet) or
    // nothing: either way b ends by itself, naming what it ends.
    from = b.output().size();
    b.process().closeWriteChannel();
    EXPECT_TRUE(b.waitForExit()) << b.output().toStdString();
    EXPECT_TRUE(b.contains("Bye.", from));
}

// Ended from outside (a logout without a session manager, Ctrl+C), the program still goes in
// order: its contacts see it go offline and it ends with code 0.
TEST_F(EndToEnd, ATerminationSignalEndsInOrder)
{
    Peer& a = addPeer("127.0.124.8");
    Peer& b = addPeer("127.0.124.9");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    a.process().terminate(); // SIGTERM
    EXPECT_TRUE(a.waitForExit()) << a.output().toStdString();
    EXPECT_TRUE(waitForContacts(b, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, a.signOf(), StatusOffline);
    }));
    EXPECT_TRUE(b.quit());
}

// What the user changes is on disk at once: killed without any orderly exit, the program
// starts again with the automatic reply, the nickname and the signature of before.
TEST_F(EndToEnd, SettingsAndProfileChangesSurviveAKill)
{
    Peer& a = addPeer("127.0.124.5");
    ASSERT_NO_FATAL_FAILURE(launch(a));
    const QString sign = a.signOf();
    a.send("/reply 开会中，稍后回复");
    a.send("/nick 小王");
    a.send("/signature 今天很忙");
    ASSERT_GE(a.waitForOutput("Your signature is now"), 0) << a.output().toStdString();
    const QString userSettings = a.userFolder() + "/userconfig.xml";
    ASSERT_TRUE(testsupport::waitFor([&] {
        const ContactRecord own = findContactRecord(readContacts(a.userFolder()), sign);
        return fileText(userSettings).contains("<revertmsg>开会中，稍后回复</revertmsg>") && own.nickName() == "小王"
            && own.signing() == "今天很忙";
    })) << fileText(userSettings).toStdString();

    a.process().kill();
    ASSERT_TRUE(a.process().waitForFinished(10000));
    EXPECT_TRUE(fileText(userSettings).contains("<revertmsg>开会中，稍后回复</revertmsg>"));

    ASSERT_NO_FATAL_FAILURE(launch(a));
    EXPECT_TRUE(a.contains("Telmir: 小王 (")) << a.output().toStdString();
    const ContactRecord own = findContactRecord(readContacts(a.userFolder()), sign);
    EXPECT_EQ(own.signing(), "今天很忙");
    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(fileText(userSettings).contains("<revertmsg>开会中，稍后回复</revertmsg>"))
        << "loaded at the start and written again at the end";
}

// Messages stored unread by one run are listed when the next run starts, and /open shows the
// contact whose message waits longest, oldest message first.
TEST_F(EndToEnd, UnreadMessagesOfAnEarlierRunAreListedAtStartAndOpenOldestFirst)
{
    Peer& a = addPeer("127.0.124.6");
    Peer& b = addPeer("127.0.124.7");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    b.send("/msg " + a.address() + " first unread");
    b.send("/msg " + a.address() + " second unread");
    ASSERT_GE(a.waitForOutput("second unread"), 0) << a.output().toStdString();
    ASSERT_TRUE(a.quit());

    ASSERT_NO_FATAL_FAILURE(launch(a));
    const QString bName = findContactRecord(readContacts(a.userFolder()), b.signOf()).nickName();
    ASSERT_GE(a.waitForOutput("Unread messages from an earlier run: " + bName + " (2)."), 0)
        << a.output().toStdString();
    const qsizetype from = a.output().size();
    a.send("/open");
    const qsizetype first = a.waitForOutput("first unread", from);
    ASSERT_GE(first, 0) << a.output().toStdString();
    EXPECT_GE(a.waitForOutput("second unread", first), 0);
    // Shown once: they are read now, and a later run lists nothing.
    EXPECT_TRUE(waitForMessages(a, [](const QList<HistoryRecord>& messages) {
        return messages.size() == 2 && messages[0].read() && messages[1].read();
    }));
    ASSERT_TRUE(a.quit());
    ASSERT_NO_FATAL_FAILURE(launch(a));
    a.send("/open");
    ASSERT_GE(a.waitForOutput("No message waits."), 0) << a.output().toStdString();
    EXPECT_FALSE(a.contains("Unread messages")) << a.output().toStdString();
    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

} // namespace telmir
