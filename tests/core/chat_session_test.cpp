// The chat with one contact without any window: the chat's mark in the contact's record,
// the typing notice both ways, sending, and the contacts whose messages wait.
#include "core/chat_session.h"
#include "core/event_codes.h"
#include "protocol_fixture.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <QCoreApplication>

namespace telmir {

namespace {

const QString SecondSign = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

class ChatSessionTest : public ProtocolFixture {
protected:
    ChatSessionTest()
    {
        users.add(SecondSign);
        users.modify(SecondSign, [](ContactRecord& contact) { contact.setLanIp("127.0.0.6"); });
    }

    // The typing notices sent so far: their bActive values.
    QStringList typingNotices() const
    {
        QStringList notices;
        for (const RecordingSender::Sent& sent : sender.sent)
            if (getXmlValue(sent.record, u"operation").toInt() == 20022)
                notices.append(getXmlValue(sent.record, u"bActive"));
        return notices;
    }

    // Builds an incoming typing notice from peerSign, as the peer-typing test delivers through
    // events.
    static QString typingRecord(bool active)
    {
        QString record = Message(telmir::Function::Message, telmir::Operation::Typing, peerSign);
        setXmlValue(record, u"bActive", active);
        return record;
    }

    // Built after the base fixture, so context is ready by the time ChatSessions receives it.
    ChatSessions sessions {context};
};

TEST_F(ChatSessionTest, EachOpenChatMarksItsContactWithAMarkOfItsOwn)
{
    // The user's own sign and a sign that is not a contact both give nullptr and emit no opened.
    EXPECT_EQ(sessions.open(ownTestSign), nullptr);
    EXPECT_EQ(sessions.open(QStringLiteral("cccccccccccccccccccccccccccccccc")), nullptr) << "not a contact";
    QStringList opened;
    QObject::connect(&sessions, &ChatSessions::opened, [&](const QString& sign) { opened.append(sign); });

    // The upper-case sign still finds the contact. The session keeps the sign as stored.
    ChatSession* peer = sessions.open(peerSign.toUpper());
    ChatSession* second = sessions.open(SecondSign);
    ASSERT_NE(peer, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(peer->sign(), peerSign) << "the stored spelling";
    EXPECT_EQ(sessions.open(peerSign), peer) << "one chat per contact";
    // Opening a chat that is already open emits opened again, which is why peerSign appears twice.
    EXPECT_EQ(opened, QStringList({peerSign, SecondSign, peerSign}));
    EXPECT_NE(peer->mark(), 0u);
    EXPECT_NE(peer->mark(), second->mark());
    EXPECT_EQ(Record(peerSign).chatWindow(), peer->mark());
    EXPECT_EQ(Record(SecondSign).chatWindow(), second->mark());

    sessions.close(peerSign);
    EXPECT_EQ(Record(peerSign).chatWindow(), 0u);
    EXPECT_EQ(sessions.find(peerSign), nullptr);
    ChatSession* again = sessions.open(peerSign);
    // After a close, the reopened chat gets a mark that differs from the one second still uses.
    EXPECT_NE(again->mark(), second->mark()) << "a mark in use is never handed out twice";

    // A chat never clears a mark that is not its own.
    users.modify(peerSign, [](ContactRecord& contact) { contact.setChatWindow(4242); });
    sessions.close(peerSign);
    EXPECT_EQ(Record(peerSign).chatWindow(), 4242u);
    sessions.closeAll();
    EXPECT_EQ(Record(SecondSign).chatWindow(), 0u);
    EXPECT_EQ(sessions.count(), 0);
}

TEST_F(ChatSessionTest, TypingIsAnnouncedOncePerPeriodAfterTheThirdCharacter)
{
    ChatSession* chat = sessions.open(peerSign);
    EXPECT_EQ(chat->typingPeriod(), 3000);
    // Shortened from the default 3000 ms so that the expiry is reached quickly. The argument to
    // inputChanged is the input length.
    chat->setTypingPeriod(50);
    chat->inputChanged(2);
    EXPECT_TRUE(typingNotices().isEmpty()) << "two characters are no typing yet";
    // Reaching three characters sends one True notice to peerSign, signed with the user's sign.
    chat->inputChanged(3);
    EXPECT_EQ(typingNotices(), QStringList({"True"}));
    EXPECT_EQ(sender.sent.back().sign, peerSign);
    EXPECT_EQ(getXmlValue(sender.sent.back().record, u"UserSign"), ownTestSign);
    chat->inputChanged(8);
    EXPECT_EQ(typingNotices().size(), 1) << "nothing more while the period runs";

    // When the period runs out, a False notice is sent and typingSent is reset.
    ASSERT_TRUE(testsupport::waitFor([&] { return typingNotices().size() == 2; }));
    EXPECT_EQ(typingNotices().last(), QStringLiteral("False"));
    EXPECT_FALSE(chat->typingSent());
    chat->inputChanged(9);
    EXPECT_EQ(typingNotices().size(), 3) << "typing after the period starts a new one";

    // Sending ends the period without a "stopped" notice.
    chat->setTypingPeriod(3000);
    ASSERT_TRUE(chat->send(QStringLiteral("hello")));
    EXPECT_FALSE(chat->typingSent());
    QCoreApplication::processEvents();
    EXPECT_EQ(typingNotices().size(), 3);
    EXPECT_EQ(getXmlValue(sender.sent.back().record, u"MsgText"), QStringLiteral("hello"));
    // Text of only whitespace is not sent.
    EXPECT_FALSE(chat->send(QStringLiteral("  \n ")));
}

TEST_F(ChatSessionTest, TheContactTypesUntilItSaysOtherwiseSendsAMessageOrGoesQuiet)
{
    ChatSession* chat = sessions.open(peerSign);
    QList<bool> changes;
    QList<int> codes;
    QObject::connect(chat, &ChatSession::peerTypingChanged, [&](bool typing) { changes.append(typing); });
    QObject::connect(chat, &ChatSession::eventArrived, [&](const Event& data) { codes.append(data.code); });

    // postToChat followed by deliverAll hands each event to the open chat for that sign.
    // eventArrived sees evTyping as well.
    events.postToChat(evTyping, peerSign, typingRecord(true));
    events.deliverAll();
    EXPECT_TRUE(chat->peerTyping());
    events.postToChat(evTyping, peerSign, typingRecord(false));
    events.deliverAll();
    EXPECT_FALSE(chat->peerTyping());

    events.postToChat(evTyping, peerSign, typingRecord(true));
    // The message for SecondSign goes to another chat, so codes gains only this chat's typing and
    // message.
    events.postToChat(evChatMessage, peerSign,
                      Message(telmir::Function::Message, telmir::Operation::InstantMessage, peerSign));
    events.postToChat(
        evChatMessage, SecondSign,
        Message(telmir::Function::Message, telmir::Operation::InstantMessage, SecondSign)); // another chat's
    events.deliverAll();
    EXPECT_FALSE(chat->peerTyping()) << "a message ends the typing";
    EXPECT_EQ(codes, QList<int>({evTyping, evTyping, evTyping, evChatMessage}));

    // A lost "stopped" notice: the mark goes by itself.
    chat->setPeerTypingTimeout(50);
    events.postToChat(evTyping, peerSign, typingRecord(true));
    events.deliverAll();
    EXPECT_TRUE(chat->peerTyping());
    ASSERT_TRUE(testsupport::waitFor([&] { return !chat->peerTyping(); }));
    // Three rounds of true then false: the explicit notice, the incoming message, and the timeout.
    EXPECT_EQ(changes, QList<bool>({true, false, true, false, true, false}));

    sessions.close(peerSign);
    events.postToChat(evTyping, peerSign, typingRecord(true));
    events.deliverAll(); // nobody listens any more
    // The count stays at 5, the fourth evTyping being the one before the timeout, because a closed
    // chat receives nothing.
    EXPECT_EQ(codes.size(), 5);
}

TEST_F(ChatSessionTest, WaitingContactsQueueOnceAndLeaveWhenTheirChatOpensOrTheyAreDeleted)
{
    int changes = 0;
    QObject::connect(&sessions, &ChatSessions::waitingChanged, [&] { ++changes; });
    sessions.addWaiting(peerSign);
    // Signs are deduplicated without regard to case. waitingChanged fires only when the list
    // really changes, which is twice here.
    sessions.addWaiting(peerSign.toUpper());
    sessions.addWaiting(SecondSign);
    EXPECT_EQ(sessions.waiting(), QStringList({peerSign, SecondSign}));
    EXPECT_EQ(changes, 2);

    // Opening a chat removes its contact from the waiting list.
    sessions.open(peerSign);
    EXPECT_EQ(sessions.waiting(), QStringList({SecondSign}));
    sessions.addWaiting(peerSign); // as the engine never does while the chat is open, but harmless
    users.remove(SecondSign);
    // dropVanished removes waiting signs whose contact no longer exists in users.
    sessions.dropVanished();
    EXPECT_EQ(sessions.waiting(), QStringList({peerSign}));
    sessions.removeWaiting(peerSign);
    EXPECT_TRUE(sessions.waiting().isEmpty());
}

TEST_F(ChatSessionTest, OpeningTakesTheUnreadMessagesOnce)
{
    auto store = [this](const QString& sign) {
        // Stores one message from the given contact in chats, to be picked up as unread.
        ASSERT_TRUE(chats.addMessage(telmir::HistoryMessage {
            sign, QStringLiteral("hi"), QDateTime(QDate(2024, 3, 5), QTime(9, 0, 1)), false, false}));
    };
    store(peerSign);
    store(SecondSign);
    ChatSession* chat = sessions.open(peerSign);
    // Only the opened contact's message is taken, and only once. SecondSign's message stays
    // unread.
    EXPECT_EQ(chat->takeUnread().size(), 1);
    EXPECT_TRUE(chat->takeUnread().isEmpty());
    EXPECT_FALSE(chats.messagesWith(SecondSign).first().read());
}

} // namespace

} // namespace telmir
