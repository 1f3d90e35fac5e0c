/*
 * Starts separate peer processes, each on its own loopback address but all on one shared port. It
 * drives them through console commands and checks what each has written to its contact store. The
 * tests cover finding contacts by a sweep, the spread of status changes, exit and return, and the
 * offline state after a restart. They also cover refusing a second copy or a taken port.
 */
#include "e2e_fixture.h"

namespace telmir {

TEST_F(EndToEnd, SweepFindsTheOthersAndPresenceFollows)
{
    Peer& a = addPeer("127.0.0.2");
    Peer& b = addPeer("127.0.0.3");
    Peer& c = addPeer("127.0.0.4");
    for (Peer* peer : {&a, &b, &c})
        launch(*peer);

    a.send("/sweep");
    // Three records: a's own plus one for each other peer.
    ASSERT_TRUE(waitForContacts(a, [](const QList<ContactRecord>& records) { return records.size() == 3; }))
        << a.output().toStdString();
    EXPECT_GE(a.waitForOutput(QStringLiteral("Sweep finished: 2 contact(s) answered.")), 0) << a.output().toStdString();
    for (Peer* other : {&b, &c}) {
        // b and c each hold only their own record and one for a, the peer that probed them.
        ASSERT_TRUE(waitForContacts(*other, [](const QList<ContactRecord>& records) { return records.size() == 2; }));
        const auto mine = readContacts(a.userFolder());
        const ContactRecord seenByA = findContactRecord(mine, other->signOf());
        EXPECT_EQ(seenByA.groupName(), defaultGroupName);
        EXPECT_EQ(seenByA.status(), StatusOnline);
        EXPECT_EQ(seenByA.lanIp(), other->address());
        const ContactRecord seenByOther = findContactRecord(readContacts(other->userFolder()), a.signOf());
        EXPECT_EQ(seenByOther.groupName(), defaultGroupName);
        EXPECT_EQ(seenByOther.status(), StatusOnline);
        EXPECT_EQ(seenByOther.lanIp(), a.address());
    }
    EXPECT_EQ(readContacts(a.userFolder()).front().userSign(), a.signOf()) << "the own record stays first";
    // An empty sign from findContactRecord means b holds no record of c.
    EXPECT_EQ(findContactRecord(readContacts(b.userFolder()), c.signOf()).userSign(), "")
        << "only the sweeper learns of both others";

    // status changes (20005) reach the contacts.
    c.send("/status away");
    EXPECT_TRUE(
        waitForContacts(a, [&](const auto& records) { return hasContactWithStatus(records, c.signOf(), StatusAway); }));
    b.send("/status invisible");
    EXPECT_TRUE(waitForContacts(
        a, [&](const auto& records) { return hasContactWithStatus(records, b.signOf(), StatusInvisible); }));

    // An orderly exit (20004) marks the peer offline and keeps its address.
    ASSERT_TRUE(b.quit());
    EXPECT_TRUE(waitForContacts(
        a, [&](const auto& records) { return hasContactWithStatus(records, b.signOf(), StatusOffline); }));
    EXPECT_EQ(findContactRecord(readContacts(a.userFolder()), b.signOf()).lanIp(), b.address());

    // Coming back (20002): A answers (20003) and both sides show each other online.
    const QString bSign = b.signOf();
    ASSERT_TRUE(b.start());
    ASSERT_GE(b.waitForOutput("Type /help"), 0);
    EXPECT_TRUE(
        waitForContacts(a, [&](const auto& records) { return hasContactWithStatus(records, bSign, StatusOnline); }));
    EXPECT_TRUE(waitForContacts(b, [&](const auto& records) {
        return hasContactWithStatus(records, a.signOf(), StatusOnline);
    })) << "the answer 20003 brings the announcer's view up to date";
    // b restarts with the same home and address, so a still knows it by the same sign.
    EXPECT_EQ(b.signOf(), bSign) << "same address, same sign";

    for (Peer* peer : {&a, &b, &c})
        EXPECT_TRUE(peer->quit()) << peer->output().toStdString();
}

TEST_F(EndToEnd, AfterARestartEveryContactIsOfflineUntilItAnnounces)
{
    Peer& a = addPeer("127.0.0.5");
    Peer& b = addPeer("127.0.0.6");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));

    // B dies without announcing anything, then A restarts: A must not trust the stored status.
    b.process().kill();
    b.waitForExit();
    ASSERT_TRUE(a.quit());
    launch(a);
    // Output before this point is skipped, so only the listing that /contacts prints is searched.
    const qsizetype from = a.output().size();
    a.send("/contacts");
    // b is listed by its address with the offline status, although nothing told a that b went
    // away.
    EXPECT_GE(a.waitForOutput(QString("下线  %1").arg(b.address()), from), 0) << a.output().toStdString();
    EXPECT_TRUE(a.quit());
}

TEST_F(EndToEnd, OneCopyPerAddressAndSideBySideOnOnePort)
{
    Peer& a = addPeer("127.0.0.7");
    Peer& b = addPeer("127.0.0.8");
    launch(a);
    // Another address on the same port starts side by side.
    launch(b); // same port, another address

    // A second copy for an address that is already running, with a home of its own.
    Peer second("127.0.0.7", port, homes.path() + "/second");
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.process().waitForFinished(20000));
    EXPECT_NE(second.process().exitCode(), 0);
    EXPECT_TRUE(second.contains("already running")) << second.output().toStdString();
    // The second copy exits before it creates any user data.
    EXPECT_FALSE(QFileInfo::exists(homes.path() + "/second/UserData")) << "it ends before touching anything";

    // A port that another program holds ends the start with the failure text.
    Peer blocked("127.0.0.9", port, homes.path() + "/blocked");
    UdpEndpoint holder;
    ASSERT_TRUE(holder.open("127.0.0.9", port));
    ASSERT_TRUE(blocked.start());
    ASSERT_TRUE(blocked.process().waitForFinished(20000));
    EXPECT_NE(blocked.process().exitCode(), 0);
    EXPECT_TRUE(blocked.contains("应用程序无法启动，初始化失败。")) << blocked.output().toStdString();

    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

} // namespace telmir
