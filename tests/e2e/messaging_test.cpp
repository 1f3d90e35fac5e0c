#include "e2e_fixture.h"

namespace {

int CountWith(const QList<TChatRecord>& messages, const QString& sign, bool outgoing)
{
    return int(std::count_if(messages.begin(), messages.end(), [&](const TChatRecord& message) {
        return message.HasSign(sign) && message.Outgoing() == outgoing;
    }));
}

} // namespace

TEST_F(EndToEnd, MessagesAreShownAndStoredOnBothSides)
{
    Peer& a = AddPeer("127.0.0.12");
    Peer& b = AddPeer("127.0.0.13");
    ASSERT_NO_FATAL_FAILURE(Meet(a, b));

    // To a closed chat: stored unread, announced as waiting.
    a.Send("/msg " + b.Sign().left(8) + " hello <b> & you");
    ASSERT_GE(b.WaitForOutput("hello <b> & you   (unread"), 0) << b.Output().toStdString();
    ASSERT_TRUE(WaitForMessages(b, [](const auto& messages) { return messages.size() == 1; }));
    TChatRecord received = ReadMessages(b.UserFolder()).front();
    EXPECT_EQ(received.Text(), "hello <b> & you");
    EXPECT_FALSE(received.Outgoing());
    EXPECT_FALSE(received.Read());
    EXPECT_TRUE(received.HasSign(a.Sign()));
    TChatRecord sent = ReadMessages(a.UserFolder()).front();
    EXPECT_EQ(sent.Text(), "hello <b> & you");
    EXPECT_TRUE(sent.Outgoing());
    EXPECT_TRUE(sent.Read());

    // Opening the chat of the contact that waits shows the message once and marks it read.
    qsizetype from = b.Output().size();
    b.Send("/open");
    ASSERT_GE(b.WaitForOutput("hello <b> & you", from), 0);
    EXPECT_TRUE(WaitForMessages(b, [](const auto& messages) { return messages.front().Read(); }));
    from = b.Output().size();
    b.Send("/open");
    ASSERT_GE(b.WaitForOutput("No message waits.", from), 0);
    b.Send("/open " + a.Address()); // by name: the same chat, nothing new to show
    ASSERT_GE(b.WaitForOutput("is open.", from), 0);
    EXPECT_FALSE(b.Contains("hello <b> & you", from));

    // To an open chat: shown at once, stored read.
    from = b.Output().size();
    a.Send("/msg " + b.Address() + " second one");
    ASSERT_GE(b.WaitForOutput("second one", from), 0);
    EXPECT_FALSE(b.Contains("second one   (unread", from));
    ASSERT_TRUE(WaitForMessages(b, [](const auto& messages) { return messages.size() == 2; }));
    EXPECT_TRUE(ReadMessages(b.UserFolder()).back().Read());

    // And the other way round.
    b.Send("/msg " + a.Address() + " 你好");
    ASSERT_GE(a.WaitForOutput("你好"), 0);
    EXPECT_TRUE(WaitForMessages(a, [&](const auto& messages) { return CountWith(messages, b.Sign(), false) == 1; }));

    EXPECT_TRUE(a.Quit());
    EXPECT_TRUE(b.Quit());
}

TEST_F(EndToEnd, AutomaticReplyGoesOutOnceAndIsNeverAnswered)
{
    Peer& a = AddPeer("127.0.0.14");
    Peer& b = AddPeer("127.0.0.15");
    ASSERT_NO_FATAL_FAILURE(Meet(a, b));

    // Both away: B answers A's message automatically; A must not answer B's automatic reply.
    b.Send("/reply 工作中，请勿打扰");
    b.Send("/status away");
    a.Send("/status away");
    ASSERT_TRUE(WaitForContacts(a, [&](const auto& records) { return HasContactWithStatus(records, b.Sign(), StatusAway); }));
    a.Send("/msg " + b.Address() + " are you there");
    ASSERT_GE(a.WaitForOutput("工作中，请勿打扰"), 0) << a.Output().toStdString();

    ASSERT_TRUE(WaitForMessages(b, [&](const auto& messages) { return messages.size() == 2; }));
    testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(1500)); // room for a wrong answer
    const auto bMessages = ReadMessages(b.UserFolder());
    EXPECT_EQ(CountWith(bMessages, a.Sign(), false), 1);
    EXPECT_EQ(CountWith(bMessages, a.Sign(), true), 1) << "the automatic reply, stored as sent";
    const auto aMessages = ReadMessages(a.UserFolder());
    EXPECT_EQ(CountWith(aMessages, b.Sign(), true), 1) << "A never answers the automatic reply";
    EXPECT_EQ(CountWith(aMessages, b.Sign(), false), 1);

    EXPECT_TRUE(a.Quit());
    EXPECT_TRUE(b.Quit());
}

TEST_F(EndToEnd, BlacklistedContactStaysBlockedAfterItRestarts)
{
    Peer& a = AddPeer("127.0.0.16");
    Peer& b = AddPeer("127.0.0.17");
    ASSERT_NO_FATAL_FAILURE(Meet(a, b));

    b.Send("/block " + a.Address());
    ASSERT_TRUE(WaitForContacts(b, [&](const auto& records) {
        return FindContactRecord(records, a.Sign()).GroupName() == BlacklistGroupName;
    }));
    a.Send("/msg " + b.Address() + " one");

    // A restarts: its announcement makes B fetch its information again.
    ASSERT_TRUE(a.Quit());
    ASSERT_TRUE(WaitForContacts(b, [&](const auto& records) { return HasContactWithStatus(records, a.Sign(), StatusOffline); }));
    Launch(a);
    ASSERT_TRUE(WaitForContacts(b, [&](const auto& records) { return HasContactWithStatus(records, a.Sign(), StatusOnline); }));
    const qsizetype from = a.Output().size();
    a.Send("/msg " + b.Address() + " two");
    ASSERT_GE(a.WaitForOutput("two", from), 0);
    testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(1500));

    EXPECT_EQ(FindContactRecord(ReadContacts(b.UserFolder()), a.Sign()).GroupName(), BlacklistGroupName);
    EXPECT_TRUE(ReadMessages(b.UserFolder()).isEmpty()) << "nothing from a blocked contact is stored";
    EXPECT_FALSE(b.Contains("one")) << b.Output().toStdString();
    EXPECT_FALSE(b.Contains(": two"));

    b.Send("/unblock " + a.Address());
    a.Send("/msg " + b.Address() + " three");
    EXPECT_GE(b.WaitForOutput("three"), 0);

    EXPECT_TRUE(a.Quit());
    EXPECT_TRUE(b.Quit());
}
