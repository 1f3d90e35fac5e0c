#include "codec/message_record.h"
#include "store/outbox.h"
#include "store/picture_grants.h"
#include "store_fixture.h"

#include <QDir>

namespace telmir {

namespace {

const QString Peer = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString Other = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// The record of an instant message as the chat sends it, with the time of `entry`.
QString messageRecord(const QString& text)
{
    return MessageBuilder(Function::Message, Operation::InstantMessage)
        .set(u"UserSign", QStringLiteral("00000000000000000000000000000001"))
        .set(u"MsgText", text)
        .set(u"dt", QStringLiteral("2024-03-05 14:07:09"))
        .text();
}

} // namespace

class OutboxTest : public StoreFixture {
protected:
    // Stores the outgoing message and lets it wait.
    std::uint32_t write(Outbox& outbox, const QString& sign, const QString& text)
    {
        const std::uint32_t handle = chats_.append(entry(sign, text, true, true));
        outbox.add(sign, handle, messageRecord(text));
        return handle;
    }

    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(chats_.load());
    }

    HistoryStore chats_;
};

// The outbox outlives the program: after a restart each waiting message is tied to its own
// history record again (two equal texts at the same second to two records), in the order
// written; taking a contact's messages leaves the others waiting, and that too reaches the file.
TEST_F(OutboxTest, WaitingMessagesSurviveARestartInOrderAndLeaveOnce)
{
    {
        Outbox outbox;
        ASSERT_TRUE(outbox.load(chats_));
        write(outbox, Peer, "first");
        chats_.append(entry(Peer, "a received one", false, true));
        write(outbox, Other, "to another contact");
        write(outbox, Peer, "same");
        write(outbox, Peer, "same");
    }
    HistoryStore reloaded;
    ASSERT_TRUE(reloaded.load());
    Outbox outbox;
    ASSERT_TRUE(outbox.load(reloaded));
    const QList<Outbox::Entry> waiting = outbox.waitingFor(Peer);
    ASSERT_EQ(waiting.size(), 3);
    QList<std::uint32_t> handles;
    for (const Outbox::Entry& entry : waiting) {
        HistoryRecord record;
        ASSERT_TRUE(reloaded.get(entry.handle, record));
        EXPECT_TRUE(record.outgoing());
        EXPECT_EQ(record.text(), MessageRecord::fromText(entry.record).text(u"MsgText"));
        EXPECT_TRUE(outbox.isWaiting(entry.handle));
        handles.append(entry.handle);
    }
    EXPECT_TRUE(std::is_sorted(handles.begin(), handles.end()));
    EXPECT_NE(handles[1], handles[2]) << "equal texts are two messages";

    const QList<Outbox::Entry> taken = outbox.take(Peer);
    EXPECT_EQ(taken.size(), 3);
    EXPECT_TRUE(outbox.take(Peer).isEmpty()) << "taken once";
    Outbox again;
    ASSERT_TRUE(again.load(reloaded));
    ASSERT_EQ(again.waiting().size(), 1);
    EXPECT_EQ(again.waiting().front().sign, Other);
}

// A waiting message whose history record is gone (the conversation was cleared) waits no more.
TEST_F(OutboxTest, ClearedConversationSendsNothing)
{
    Outbox outbox;
    ASSERT_TRUE(outbox.load(chats_));
    write(outbox, Peer, "gone");
    write(outbox, Other, "kept");
    ASSERT_TRUE(chats_.deleteContact(Peer));
    outbox.dropVanished(chats_);
    ASSERT_EQ(outbox.waiting().size(), 1);
    EXPECT_EQ(outbox.waiting().front().sign, Other);

    Outbox reloaded;
    ASSERT_TRUE(reloaded.load(chats_));
    EXPECT_EQ(reloaded.waiting().size(), 1);
}

// A damaged file is kept aside and nothing waits; the next write starts a good file.
TEST_F(OutboxTest, UnreadableFileIsKeptAside)
{
    for (const QByteArray& bytes : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("{\"messages\":7}")}) {
        ASSERT_TRUE(writeAll(Outbox::fileName(), bytes));
        Outbox outbox;
        EXPECT_FALSE(outbox.load(chats_)) << bytes.constData();
        EXPECT_TRUE(outbox.waiting().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(Outbox::fileName()));
        const QStringList aside = QDir(userFolder()).entryList({"outbox.json.unreadable-*"});
        EXPECT_FALSE(aside.isEmpty());
        for (const QString& file : aside)
            QFile::remove(QDir(userFolder()).filePath(file));
        write(outbox, Peer, "after");
        Outbox reloaded;
        EXPECT_TRUE(reloaded.load(chats_));
        EXPECT_EQ(reloaded.waiting().size(), 1);
        QFile::remove(Outbox::fileName());
    }
}

// Who may fetch a picture: the contact it was sent to, kept across restarts; without a file
// the grants are made from the pictures of the messages the user sent.
TEST_F(OutboxTest, PictureGrantsNameTheContactsAPictureWasSentTo)
{
    const QString a = "{0123456789abcdef0123456789ABCDEF}", b = "{11111111111111111111111111111111}";
    chats_.append(entry(Peer, "old " + a, true, true));
    chats_.append(entry(Other, "received " + b, false, true));
    {
        PictureGrants grants;
        grants.load(chats_);
        EXPECT_TRUE(grants.mayFetch(Peer.toUpper(), a.toLower()));
        EXPECT_FALSE(grants.mayFetch(Other, a));
        EXPECT_FALSE(grants.mayFetch(Other, b)) << "a picture received is not one sent";
        grants.grantPicturesIn(Other, "look" + b + "and" + a);
    }
    PictureGrants reloaded;
    reloaded.load(chats_);
    EXPECT_TRUE(reloaded.mayFetch(Peer, a));
    EXPECT_TRUE(reloaded.mayFetch(Other, a));
    EXPECT_TRUE(reloaded.mayFetch(Other, b));
    EXPECT_FALSE(reloaded.mayFetch(Peer, b));
}

} // namespace telmir
