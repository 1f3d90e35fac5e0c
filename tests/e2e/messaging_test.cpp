/*
 * End-to-end tests of chat messages between two launched peers, driven through console commands.
 * Each test checks both the console output and the history and contacts that each peer stores in
 * its user folder. A message to a closed chat is stored unread, and /open shows it once. A message
 * to an open chat is shown at once and stored read. An automatic reply goes out once and is never
 * answered. A blocked contact stays blocked after it restarts. Storage is polled with
 * waitForMessages or waitForContacts, since writes may lag behind the output.
 */
#include "e2e_fixture.h"

namespace telmir {

namespace {

// Counts the stored messages that carry the given sign and go in the given direction: outgoing
// true counts messages sent to that contact, false counts messages received from it.
int countWith(const QList<HistoryRecord>& messages, const QString& sign, bool outgoing)
{
    return int(std::count_if(messages.begin(), messages.end(), [&](const HistoryRecord& message) {
        return message.hasSign(sign) && message.outgoing() == outgoing;
    }));
}

} // namespace

TEST_F(EndToEnd, MessagesAreShownAndStoredOnBothSides)
{
    Peer& a = addPeer("127.0.0.12");
    Peer& b = addPeer("127.0.0.13");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));

    // To a closed chat: stored unread, announced as waiting.
    a.send("/msg " + b.signOf().left(8) + " hello <b> & you");
    // The "(unread" tail marks a message that arrived while its chat was closed, and the markup
    // characters must come through as plain text.
    ASSERT_GE(b.waitForOutput("hello <b> & you   (unread"), 0) << b.output().toStdString();
    // Waiting here for one stored record lets the reads below see the message.
    ASSERT_TRUE(waitForMessages(b, [](const auto& messages) { return messages.size() == 1; }));
    HistoryRecord received = readMessages(b.userFolder()).front();
    EXPECT_EQ(received.text(), "hello <b> & you");
    EXPECT_FALSE(received.outgoing());
    EXPECT_FALSE(received.read());
    EXPECT_TRUE(received.hasSign(a.signOf()));
    HistoryRecord sent = readMessages(a.userFolder()).front();
    EXPECT_EQ(sent.text(), "hello <b> & you");
    EXPECT_TRUE(sent.outgoing());
    EXPECT_TRUE(sent.read());

    // Opening the chat of the contact that waits shows the message once and marks it read.
    qsizetype from = b.output().size();
    // Without an argument, /open picks the contact whose message waits.
    b.send("/open");
    ASSERT_GE(b.waitForOutput("hello <b> & you", from), 0);
    EXPECT_TRUE(waitForMessages(b, [](const auto& messages) { return messages.front().read(); }));
    // Output is measured from here, so the check below covers both the empty /open and the /open
    // by address.
    from = b.output().size();
    b.send("/open");
    ASSERT_GE(b.waitForOutput("No message waits.", from), 0);
    b.send("/open " + a.address()); // by name: the same chat, nothing new to show
    ASSERT_GE(b.waitForOutput("is open.", from), 0);
    EXPECT_FALSE(b.contains("hello <b> & you", from));

    // To an open chat: shown at once, stored read.
    from = b.output().size();
    a.send("/msg " + b.address() + " second one");
    ASSERT_GE(b.waitForOutput("second one", from), 0);
    // b's chat with a is open now, so the unread tail must be missing.
    EXPECT_FALSE(b.contains("second one   (unread", from));
    ASSERT_TRUE(waitForMessages(b, [](const auto& messages) { return messages.size() == 2; }));
    EXPECT_TRUE(readMessages(b.userFolder()).back().read());

    // And the other way round.
    b.send("/msg " + a.address() + " 你好");
    ASSERT_GE(a.waitForOutput("你好"), 0);
    EXPECT_TRUE(waitForMessages(a, [&](const auto& messages) { return countWith(messages, b.signOf(), false) == 1; }));

    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

TEST_F(EndToEnd, AutomaticReplyGoesOutOnceAndIsNeverAnswered)
{
    Peer& a = addPeer("127.0.0.14");
    Peer& b = addPeer("127.0.0.15");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));

    // Both away: B answers A's message automatically; A must not answer B's automatic reply.
    b.send("/reply 工作中，请勿打扰");
    b.send("/status away");
    a.send("/status away");
    // The message is sent only once a sees b as away, so it reaches b while b is away.
    ASSERT_TRUE(
        waitForContacts(a, [&](const auto& records) { return hasContactWithStatus(records, b.signOf(), StatusAway); }));
    a.send("/msg " + b.address() + " are you there");
    ASSERT_GE(a.waitForOutput("工作中，请勿打扰"), 0) << a.output().toStdString();

    ASSERT_TRUE(waitForMessages(b, [&](const auto& messages) { return messages.size() == 2; }));
    // The predicate is never true, so this just waits the full 1.5 s before counting.
    testsupport::waitFor([] { return false; }, std::chrono::milliseconds(1500)); // room for a wrong answer
    const auto bMessages = readMessages(b.userFolder());
    EXPECT_EQ(countWith(bMessages, a.signOf(), false), 1);
    EXPECT_EQ(countWith(bMessages, a.signOf(), true), 1) << "the automatic reply, stored as sent";
    const auto aMessages = readMessages(a.userFolder());
    // If a had answered the automatic reply, it would hold two sent messages here.
    EXPECT_EQ(countWith(aMessages, b.signOf(), true), 1) << "A never answers the automatic reply";
    EXPECT_EQ(countWith(aMessages, b.signOf(), false), 1);

    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

TEST_F(EndToEnd, BlacklistedContactStaysBlockedAfterItRestarts)
{
    Peer& a = addPeer("127.0.0.16");
    Peer& b = addPeer("127.0.0.17");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));

    b.send("/block " + a.address());
    ASSERT_TRUE(waitForContacts(b, [&](const auto& records) {
        return findContactRecord(records, a.signOf()).groupName() == blacklistGroupName;
    }));
    // This message is sent while a is blocked; the checks below show it was neither printed nor
    // stored by b.
    a.send("/msg " + b.address() + " one");

    // A restarts: its announcement makes B fetch its information again.
    ASSERT_TRUE(a.quit());
    ASSERT_TRUE(waitForContacts(
        b, [&](const auto& records) { return hasContactWithStatus(records, a.signOf(), StatusOffline); }));
    launch(a);
    // The test waits until b sees a online again, so b has handled the restart announcement before
    // message two.
    ASSERT_TRUE(waitForContacts(
        b, [&](const auto& records) { return hasContactWithStatus(records, a.signOf(), StatusOnline); }));
    const qsizetype from = a.output().size();
    a.send("/msg " + b.address() + " two");
    ASSERT_GE(a.waitForOutput("two", from), 0);
    // Gives a blocked message time to arrive before the checks.
    testsupport::waitFor([] { return false; }, std::chrono::milliseconds(1500));

    EXPECT_EQ(findContactRecord(readContacts(b.userFolder()), a.signOf()).groupName(), blacklistGroupName);
    EXPECT_TRUE(readMessages(b.userFolder()).isEmpty()) << "nothing from a blocked contact is stored";
    EXPECT_FALSE(b.contains("one")) << b.output().toStdString();
    EXPECT_FALSE(b.contains(": two"));

    b.send("/unblock " + a.address());
    a.send("/msg " + b.address() + " three");
    // Once a is unblocked, its messages reach b again.
    EXPECT_GE(b.waitForOutput("three"), 0);

    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

} // namespace telmir
