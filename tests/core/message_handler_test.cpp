/*
 * Tests for MessageHandler built on ProtocolFixture, covering how incoming chat messages are
 * stored and announced, the automatic reply while away, dropping of blacklisted and unknown
 * senders, where typing and picture requests go, and how outgoing text is prepared. Each test
 * feeds a record through parsed() into analyze(), then reads the outcome from three places the
 * fixture records: the chats store, the posted events and sender.sent. Settings changes are
 * followed by values.publish() before the handler runs.
 */
#include "core/message_handler.h"
#include "protocol_fixture.h"

namespace telmir {

namespace {

class MessageTest : public ProtocolFixture {
protected:
    // Members of the derived class are built after ProtocolFixture, so the fixture's context
    // already exists when the handler is given it.
    MessageHandler model {context};

    // Builds a chat record from the given operation and sender sign. The dt value is fixed so that
    // the stored history record gets a readable time.
    QString chat(Operation operation, const QString& sign, const QString& text = "hello")
    {
        QString record = Message(Function::Message, operation, sign);
        setXmlValue(record, u"MsgText", text);
        setXmlValue(record, u"dt", "2024-03-04 05:06:07");
        return record;
    }
    void block()
    {
        // Moves the peer into the group that the handler drops messages from, as
        // BlacklistedAndUnknownSendersAreDropped shows.
        users.modify(peerSign, [](ContactRecord& peer) { peer.setGroupName("黑名单"); });
    }
    void goAway()
    {
        users.modify(ownTestSign, [](ContactRecord& own) { own.setStatus(StatusAway); });
    }
};

} // namespace

TEST_F(MessageTest, MessageIsStoredAtOnceThenPassedToTheEngineAndTheRecentList)
{
    // A chatWindow of 0 stands for no open chat. Any other value, here 7, stands for an open
    // window, and the message is then stored already read.
    struct Case {
        const char* name;
        std::uint32_t chatWindow;
        bool read;
    };
    for (const Case& c : {Case {"no chat open: stored unread", 0, false}, Case {"chat open: stored read", 7, true}}) {
        // Both stores are emptied so that the second case sees only its own stored record and its
        // own events.
        chats.clear();
        posted.clear();
        users.modify(peerSign, [&](ContactRecord& peer) { peer.setChatWindow(c.chatWindow); });
        model.analyze(parsed(chat(Operation::InstantMessage, peerSign)));
        const QList<HistoryRecord> stored = chats.allRecords();
        ASSERT_EQ(stored.size(), 1) << c.name << ": stored before any event is delivered";
        EXPECT_EQ(stored[0].text(), "hello") << c.name;
        EXPECT_EQ(stored[0].read(), c.read) << c.name;
        EXPECT_FALSE(stored[0].outgoing()) << c.name;
        // Shown, the recent list, and the proof of life for the presence watch.
        EXPECT_EQ((postedSoFar()), (std::vector<std::pair<int, int>> {{2, 10031}, {1, 10002}, {2, 10025}})) << c.name;
        EXPECT_EQ(getXmlValue(posted[0].text, u"MsgText"), "hello");
        EXPECT_EQ(posted[0].key, peerSign);
        // The event carries the handle of a record that is already stored, which proves storing
        // happens before anything is posted.
        EXPECT_EQ(posted[0].messageHandle, stored[0].handle()) << c.name;
        EXPECT_EQ(posted[0].messageRead, c.read) << c.name;
    }
    // When the user is not away, an ordinary message sends nothing back.
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(MessageTest, MessageWithElementsForTextIsReportedNotSilentlyLost)
{
    std::vector<QString> errors;
    model.onError = [&](int, const QString& text) { errors.push_back(text); };
    QString record = chat(Operation::InstantMessage, peerSign);
    // The lowercase tag matches the way setXmlValue writes the element. The ASSERT that follows
    // makes a failed replacement show up at once, instead of as a missing error.
    record.replace("<msgtext>hello</msgtext>", "<msgtext><b>hello</b></msgtext>");
    ASSERT_TRUE(record.contains("<b>"));
    model.analyze(parsed(record));
    ASSERT_EQ(errors.size(), 1u);
    // The report names the sender by its stored address, 127.0.0.5.
    EXPECT_TRUE(errors[0].contains("20021 from 127.0.0.5")) << errors[0].toStdString();
}

TEST_F(MessageTest, AwayAnswersOnceWithTheAutomaticReply)
{
    goAway();
    settings.revertmsg = "工作中，请勿打扰";
    values.publish();
    model.analyze(parsed(chat(Operation::InstantMessage, peerSign)));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.Operation(0), Operation::AutoReply);
    EXPECT_EQ(getXmlValue(sender.sent[0].record, u"MsgText"), "工作中，请勿打扰");
    // The reply goes to the peer's stored address.
    EXPECT_EQ(sender.sent[0].address, "127.0.0.5");
    const QList<HistoryRecord> stored = chats.allRecords();
    ASSERT_EQ(stored.size(), 2) << "the message, then the reply";
    EXPECT_FALSE(stored[0].outgoing());
    EXPECT_TRUE(stored[1].outgoing());
    EXPECT_TRUE(stored[1].read());

    // An incoming automatic reply is stored but never answered, so two away users cannot keep
    // answering each other.
    model.analyze(parsed(chat(Operation::AutoReply, peerSign, "their reply")));
    EXPECT_EQ(sender.sent.size(), 1u) << "an automatic reply is never answered";
}

TEST_F(MessageTest, NoAutomaticReplyUnlessAwayWithAText)
{
    // Three statuses other than the one goAway sets. None of them may produce a reply.
    for (int status : {0, 2, 3}) {
        users.modify(ownTestSign, [status](ContactRecord& own) { own.setStatus(status); });
        model.analyze(parsed(chat(Operation::InstantMessage, peerSign)));
    }
    goAway();
    // Even when away, an empty reply text sends nothing.
    settings.revertmsg.clear();
    values.publish();
    model.analyze(parsed(chat(Operation::InstantMessage, peerSign)));
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(MessageTest, BlacklistedAndUnknownSendersAreDropped)
{
    goAway();
    // The 32-character sign is no contact of the fixture. goAway runs first, so a message that got
    // through would also show up as an automatic reply in sender.sent.
    model.analyze(parsed(chat(Operation::InstantMessage, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")));
    block();
    model.analyze(parsed(chat(Operation::InstantMessage, peerSign)));
    QString typing = Message(Function::Message, Operation::Typing, peerSign);
    setXmlValue(typing, u"bActive", true);
    model.analyze(parsed(typing));
    EXPECT_TRUE(postedSoFar().empty());
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_EQ(chats.count(), 0);
}

// Typing goes to the chat window; picture requests to the engine, which serves them whatever
// window is open.
TEST_F(MessageTest, TypingGoesToTheChatWindowAndPictureRequestsToTheEngine)
{
    QString typing = Message(Function::Message, Operation::Typing, peerSign);
    setXmlValue(typing, u"bActive", true);
    model.analyze(parsed(typing));
    model.analyze(parsed(Message(Function::Message, Operation::Typing, ownTestSign)));
    model.analyze(parsed(Message(Function::Message, Operation::PictureRequest, peerSign)));
    // Three records yield two events, so typing from the own sign is ignored. The typing event is
    // posted with 3 and the picture request with 2.
    EXPECT_EQ((postedSoFar()), (std::vector<std::pair<int, int>> {{3, 10032}, {2, 10033}}));
}

TEST_F(MessageTest, SendingTextIsTrimmedCutAndLosesOneLineFeed)
{
    EXPECT_EQ(messageTextForSending("  hi  "), "hi");
    EXPECT_EQ(messageTextForSending(QString(2000, 'x')).size(), MessageTextLimit);
    // Only the 1967 'x' remain, so the line feed and everything after it are gone.
    EXPECT_EQ(messageTextForSending(QString(1967, 'x') + "\n" + "tail"), QString(1967, 'x'));
    // Text that is only whitespace comes back empty.
    EXPECT_TRUE(messageTextForSending(" \n\t ").isEmpty());
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // The emoji is a surrogate pair that would cross the cut, so both of its units are removed
    // rather than leaving a lone first unit.
    EXPECT_EQ(messageTextForSending(QString(1967, 'x') + face), QString(1967, 'x')) << "no half character at the cut";
}

} // namespace telmir
