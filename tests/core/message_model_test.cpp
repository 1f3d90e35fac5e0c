/*
 * Tests for TMessageModel, fed through the same ProtocolFixture helpers: storing and announcing
 * incoming chat, automatic replies while away, dropping of blacklisted and unknown senders,
 * routing of typing and picture requests, and the preparation of outgoing text. Each test calls
 * Analyze on a parsed record and checks the chats store, the Posted() events and sender.sent.
 */
#include "core/message_model.h"
#include "protocol_fixture.h"

namespace {

class MessageTest : public ProtocolFixture {
protected:
    // The model is a member, so it is built after the base fixture whose context it takes.
    TMessageModel model{context};

    // Creates a chat record with the given operation, sender and text, plus a fixed dt value so
    // the stored record gets a time.
    QString Chat(Operation operation, const QString& sign, const QString& text = "hello")
    {
        QString record = Message(Function::Message, operation, sign);
        SetXmlValue(record, u"MsgText", text);
        SetXmlValue(record, u"dt", "2024-03-04 05:06:07");
        return record;
    }
    // Block puts the peer into the group the model drops messages from. GoAway sets the own record
    // to the away status.
    void Block() { users.Modify(PeerSign, [](TContactRecord& peer) { peer.SetGroupName("黑名单"); }); }
    void GoAway() { users.Modify(OwnTestSign, [](TContactRecord& own) { own.SetStatus(StatusAway); }); }
};

} // namespace

TEST_F(MessageTest, MessageIsStoredAtOnceThenPassedToTheEngineAndTheRecentList)
{
    struct Case {
        const char* name;
        std::uint32_t chatWindow;
        bool read;
    };
    // A chat window of 0 means no open chat and an unread record. The value 7 stands for an open
    // window and a read record.
    for (const Case& c : {Case{"no chat open: stored unread", 0, false}, Case{"chat open: stored read", 7, true}}) {
        // Both stores are cleared at the start of each case, so each case counts one stored record
        // and its own events.
        chats.Clear();
        posted.clear();
        users.Modify(PeerSign, [&](TContactRecord& peer) { peer.SetChatWindow(c.chatWindow); });
        model.Analyze(Parsed(Chat(Operation::InstantMessage, PeerSign)));
        const QList<TChatRecord> stored = chats.AllRecords();
        ASSERT_EQ(stored.size(), 1) << c.name << ": stored before any event is delivered";
        EXPECT_EQ(stored[0].Text(), "hello") << c.name;
        EXPECT_EQ(stored[0].Read(), c.read) << c.name;
        EXPECT_FALSE(stored[0].Outgoing()) << c.name;
        // Here only two events follow a message.
        EXPECT_EQ((Posted()), (std::vector<std::pair<int, int>>{{2, 10031}, {1, 10002}})) << c.name;
        EXPECT_EQ(GetXmlValue(posted[0].Text, u"MsgText"), "hello");
        EXPECT_EQ(posted[0].Key, PeerSign);
        // The event names the handle of the record already in the store.
        EXPECT_EQ(posted[0].MessageHandle, stored[0].Handle()) << c.name;
        EXPECT_EQ(posted[0].MessageRead, c.read) << c.name;
    }
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(MessageTest, MessageWithElementsForTextIsReportedNotSilentlyLost)
{
    std::vector<QString> errors;
    model.OnError = [&](int, const QString& text) { errors.push_back(text); };
    QString record = Chat(Operation::InstantMessage, PeerSign);
    // The ASSERT on the next line guards against the replacement silently matching nothing.
    record.replace("<msgtext>hello</msgtext>", "<msgtext><b>hello</b></msgtext>");
    ASSERT_TRUE(record.contains("<b>"));
    model.Analyze(Parsed(record));
    ASSERT_EQ(errors.size(), 1u);
    // The report includes the sender's stored address.
    EXPECT_TRUE(errors[0].contains("20021 from 127.0.0.5")) << errors[0].toStdString();
}

TEST_F(MessageTest, AwayAnswersOnceWithTheAutomaticReply)
{
    GoAway();
    Settings.revertmsg = "工作中，请勿打扰";
    values.Publish();
    // The message comes in while away with a reply text set, so exactly one AutoReply goes out.
    model.Analyze(Parsed(Chat(Operation::InstantMessage, PeerSign)));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.Operation(0), Operation::AutoReply);
    EXPECT_EQ(GetXmlValue(sender.sent[0].record, u"MsgText"), "工作中，请勿打扰");
    EXPECT_EQ(sender.sent[0].address, "127.0.0.5");
    const QList<TChatRecord> stored = chats.AllRecords();
    // History keeps the incoming message first and then the reply, which is outgoing and already
    // read.
    ASSERT_EQ(stored.size(), 2) << "the message, then the reply";
    EXPECT_FALSE(stored[0].Outgoing());
    EXPECT_TRUE(stored[1].Outgoing());
    EXPECT_TRUE(stored[1].Read());

    // Answering an incoming AutoReply would let two away users reply to each other without end, so
    // it is only stored.
    model.Analyze(Parsed(Chat(Operation::AutoReply, PeerSign, "their reply")));
    EXPECT_EQ(sender.sent.size(), 1u) << "an automatic reply is never answered";
}

TEST_F(MessageTest, NoAutomaticReplyUnlessAwayWithAText)
{
    // None of these statuses is the one GoAway sets, so no reply is sent.
    for (int status : {0, 2, 3}) {
        users.Modify(OwnTestSign, [status](TContactRecord& own) { own.SetStatus(status); });
        model.Analyze(Parsed(Chat(Operation::InstantMessage, PeerSign)));
    }
    GoAway();
    // Away with an empty reply text still sends nothing.
    Settings.revertmsg.clear();
    values.Publish();
    model.Analyze(Parsed(Chat(Operation::InstantMessage, PeerSign)));
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(MessageTest, BlacklistedAndUnknownSendersAreDropped)
{
    GoAway();
    // An unknown sender, while away, so any leak would also add a reply.
    model.Analyze(Parsed(Chat(Operation::InstantMessage, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")));
    Block();
    model.Analyze(Parsed(Chat(Operation::InstantMessage, PeerSign)));
    QString typing = Message(Function::Message, Operation::Typing, PeerSign);
    SetXmlValue(typing, u"bActive", true);
    // Typing from a blacklisted peer is dropped as well.
    model.Analyze(Parsed(typing));
    EXPECT_TRUE(Posted().empty());
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_EQ(chats.Count(), 0);
}

TEST_F(MessageTest, TypingAndPictureRequestsGoToTheChatWindow)
{
    QString typing = Message(Function::Message, Operation::Typing, PeerSign);
    SetXmlValue(typing, u"bActive", true);
    model.Analyze(Parsed(typing));
    model.Analyze(Parsed(Message(Function::Message, Operation::Typing, OwnTestSign)));
    model.Analyze(Parsed(Message(Function::Message, Operation::PictureRequest, PeerSign)));
    // Both events are posted with 3, and the own sign's typing posts nothing.
    EXPECT_EQ((Posted()), (std::vector<std::pair<int, int>>{{3, 10032}, {3, 10033}}));
}

TEST_F(MessageTest, SendingTextIsTrimmedCutAndLosesOneLineFeed)
{
    EXPECT_EQ(MessageTextForSending("  hi  "), "hi");
    EXPECT_EQ(MessageTextForSending(QString(2000, 'x')).size(), MessageTextLimit);
    // The tail and the line feed before it are gone.
    EXPECT_EQ(MessageTextForSending(QString(1967, 'x') + "\n" + "tail"), QString(1967, 'x'));
    EXPECT_TRUE(MessageTextForSending(" \n\t ").isEmpty());
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // A surrogate pair is never split: it is removed whole.
    EXPECT_EQ(MessageTextForSending(QString(1967, 'x') + face), QString(1967, 'x')) << "no half character at the cut";
}
