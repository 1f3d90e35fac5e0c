/*
 * Drives two real peers through a profile change and a conversation export. The first test times
 * how long a nickname and signature change takes to reach the contact's stored record, and checks
 * that the contact's group and the sender's own record follow. The second exchanges three messages
 * in both directions and exports them from the receiver. It decodes the UTF-16 file back into
 * lines, compares them with the receiver's stored history, and then clears that history.
 */
#include "e2e_fixture.h"

#include "codec/share.h"
#include "store/text_list_file.h"

#include <QElapsedTimer>
#include <QFile>

namespace telmir {

TEST_F(EndToEnd, OwnProfileChangesReachAnOnlineContact)
{
    Peer& a = addPeer("127.0.0.221");
    Peer& b = addPeer("127.0.0.222");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    // Waits until A's record of B carries B's sign, so the meeting is complete before the clock
    // starts.
    ASSERT_TRUE(waitForContacts(
        a, [&](const auto& records) { return !findContactRecord(records, b.signOf()).userSign().isEmpty(); }));

    QElapsedTimer clock;
    clock.start();
    a.send("/nick 新名字");
    // The markup-like "<b>" must arrive as literal text, since the check below compares the
    // signature exactly.
    a.send("/signature 今天很忙 <b>");
    ASSERT_TRUE(waitForContacts(b, [&](const auto& records) {
        const ContactRecord seen = findContactRecord(records, a.signOf());
        return seen.nickName() == "新名字" && seen.signing() == "今天很忙 <b>";
    })) << b.output().toStdString();
    // Stores the measured delay as a property of the test result, in milliseconds.
    RecordProperty("profile_seen_after_ms", int(clock.elapsed()));

    // The peer's own choice of group survives the refresh.
    const ContactRecord seen = findContactRecord(readContacts(b.userFolder()), a.signOf());
    // The refresh from A must not move A into another group on B's side; it stays in the default
    // group.
    EXPECT_EQ(seen.groupName(), defaultGroupName);
    // And the change is the sender's own record on disk too.
    EXPECT_TRUE(waitForContacts(
        a, [&](const auto& records) { return findContactRecord(records, a.signOf()).nickName() == "新名字"; }));

    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

TEST_F(EndToEnd, ExportedConversationMatchesTheStoredMessagesAndClearEmptiesIt)
{
    Peer& a = addPeer("127.0.0.223");
    Peer& b = addPeer("127.0.0.224");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    a.send("/msg " + b.address() + " first line");
    ASSERT_GE(b.waitForOutput("first line"), 0);
    b.send("/msg " + a.address() + " 回答");
    ASSERT_GE(a.waitForOutput("回答"), 0);
    a.send("/msg " + b.address() + " third & last");
    // Waits for all three messages on B, so that the export below covers exactly three.
    ASSERT_TRUE(waitForMessages(b, [](const auto& messages) { return messages.size() == 3; }));

    const QString target = homes.path() + "/talk.log"; // the extension becomes .txt
    b.send("/export " + a.address() + " " + target);
    ASSERT_GE(b.waitForOutput("Exported 3 messages"), 0) << b.output().toStdString();
    QFile file(homes.path() + "/talk.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE")); // UTF-16LE with its byte-order mark
    QStringList entries;
    ASSERT_TRUE(decodeTextList(bytes, entries));

    const QList<HistoryRecord> stored = readMessages(b.userFolder());
    const QList<ContactRecord> contacts = readContacts(b.userFolder());
    const QString ownName = findContactRecord(contacts, b.signOf()).nickName();
    const QString otherName = findContactRecord(contacts, a.signOf()).nickName();
    QStringList expected;
    for (const HistoryRecord& message : stored)
        expected << (message.outgoing() ? ownName : otherName) + "(" + dateTimeText(message.time()) + ")"
                 << message.text() << ""
                 << "";
    // Reading splits the CR LF entry into two empty lines: four lines a message.
    while (!entries.isEmpty() && entries.back().isEmpty() && entries.size() > expected.size())
        entries.removeLast();
    EXPECT_EQ(entries, expected);
    // Three messages at four entries each make 12.
    EXPECT_EQ(entries.size(), 12);

    b.send("/clear " + a.address());
    ASSERT_GE(b.waitForOutput("所有好友交谈记录已经成功清除。"), 0);
    // Clearing must also empty the stored history, not just print the notice.
    EXPECT_TRUE(waitForMessages(b, [](const auto& messages) { return messages.isEmpty(); }));

    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

} // namespace telmir
