#include "e2e_fixture.h"

#include <QFile>

namespace telmir {

namespace {

int countText(const QList<HistoryRecord>& messages, const QString& text, bool outgoing)
{
    return int(std::count_if(messages.begin(), messages.end(), [&](const HistoryRecord& message) {
        return message.text() == text && message.outgoing() == outgoing;
    }));
}

qsizetype indexOfText(const QList<HistoryRecord>& messages, const QString& text)
{
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (messages[i].text() == text)
            return i;
    return -1;
}

} // namespace

// Messages written to a contact whose program is closed wait, marked, across a restart of the
// sender; when the contact starts and announces itself they arrive once and in order, and the
// mark goes.
TEST_F(EndToEnd, MessagesToAnOfflineContactWaitAndArriveOnceInOrder)
{
    Peer& a = addPeer("127.0.0.71");
    Peer& b = addPeer("127.0.0.72");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    ASSERT_TRUE(waitForContacts(a, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, b.signOf(), StatusOnline);
    }));
    const QString bSign = b.signOf();
    ASSERT_TRUE(b.quit());
    ASSERT_TRUE(waitForContacts(
        a, [&](const QList<ContactRecord>& records) { return hasContactWithStatus(records, bSign, StatusOffline); }));

    const QStringList texts {"first while away", "second while away", "third while away"};
    for (const QString& text : texts.mid(0, 2)) {
        const qsizetype from = a.output().size();
        a.send("/msg " + b.address() + " " + text);
        ASSERT_GE(a.waitForOutput("未送达", from), 0) << a.output().toStdString();
    }
    a.send("/outbox");
    ASSERT_GE(a.waitForOutput("2 message(s) wait to be sent:"), 0) << a.output().toStdString();

    // Resending to a contact that is really gone only asks it: nothing is sent blindly and lost.
    const qsizetype asked = a.output().size();
    a.send("/resend " + b.address());
    ASSERT_GE(a.waitForOutput("is shown offline: it was asked", asked), 0) << a.output().toStdString();
    a.send("/outbox");
    ASSERT_GE(a.waitForOutput("2 message(s) wait to be sent:", asked), 0) << a.output().toStdString();

    // The sender restarts: its messages still wait, the third joins them.
    ASSERT_TRUE(a.quit());
    ASSERT_NO_FATAL_FAILURE(launch(a));
    a.send("/msg " + b.address() + " " + texts[2]);
    a.send("/outbox");
    ASSERT_GE(a.waitForOutput("3 message(s) wait to be sent:"), 0) << a.output().toStdString();

    // The contact starts and announces itself: everything arrives, in the order written.
    const qsizetype before = a.output().size();
    ASSERT_NO_FATAL_FAILURE(launch(b));
    ASSERT_GE(a.waitForOutput("* 3 waiting message(s) sent to", before), 0) << a.output().toStdString();
    ASSERT_TRUE(waitForMessages(b, [&](const QList<HistoryRecord>& messages) {
        return std::all_of(texts.begin(), texts.end(),
                           [&](const QString& text) { return countText(messages, text, false) >= 1; });
    })) << b.output().toStdString();
    const QList<HistoryRecord> received = readMessages(b.userFolder());
    EXPECT_LT(indexOfText(received, texts[0]), indexOfText(received, texts[1]));
    EXPECT_LT(indexOfText(received, texts[1]), indexOfText(received, texts[2]));
    a.send("/outbox");
    ASSERT_GE(a.waitForOutput("No message waits to be sent.", before), 0);

    // More announcements (a status change, a restart of the contact) send nothing twice.
    b.send("/status away");
    b.send("/status online");
    ASSERT_TRUE(b.quit());
    ASSERT_NO_FATAL_FAILURE(launch(b));
    ASSERT_TRUE(waitForContacts(
        a, [&](const QList<ContactRecord>& records) { return hasContactWithStatus(records, bSign, StatusOnline); }));
    a.send("/msg " + b.address() + " after all that");
    ASSERT_TRUE(waitForMessages(
        b, [&](const QList<HistoryRecord>& messages) { return countText(messages, "after all that", false) == 1; }));
    for (const QString& text : texts)
        EXPECT_EQ(countText(readMessages(b.userFolder()), text, false), 1) << text.toStdString();
    // The sender's history holds each once, as sent, and nothing waits in its file.
    for (const QString& text : texts)
        EXPECT_EQ(countText(readMessages(a.userFolder()), text, true), 1) << text.toStdString();
    QFile outbox(a.userFolder() + "/outbox.json");
    ASSERT_TRUE(outbox.open(QIODevice::ReadOnly));
    EXPECT_FALSE(outbox.readAll().contains("while away"));
}

} // namespace telmir
