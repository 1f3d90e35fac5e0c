#include "e2e_fixture.h"

TEST_F(EndToEnd, SweepFindsTheOthersAndPresenceFollows)
{
    Peer& a = AddPeer("127.0.0.2");
    Peer& b = AddPeer("127.0.0.3");
    Peer& c = AddPeer("127.0.0.4");
    for (Peer* peer : {&a, &b, &c})
        Launch(*peer);

    a.Send("/sweep");
    ASSERT_TRUE(WaitForContacts(a, [](const QList<TContactRecord>& records) { return records.size() == 3; }))
        << a.Output().toStdString();
    EXPECT_GE(a.WaitForOutput(QStringLiteral("Sweep finished: 2 contact(s) answered.")), 0) << a.Output().toStdString();
    for (Peer* other : {&b, &c}) {
        ASSERT_TRUE(WaitForContacts(*other, [](const QList<TContactRecord>& records) { return records.size() == 2; }));
        const auto mine = ReadContacts(a.UserFolder());
        const TContactRecord seenByA = FindContactRecord(mine, other->Sign());
        EXPECT_EQ(seenByA.GroupName(), DefaultGroupName);
        EXPECT_EQ(seenByA.Status(), StatusOnline);
        EXPECT_EQ(seenByA.LanIp(), other->Address());
        const TContactRecord seenByOther = FindContactRecord(ReadContacts(other->UserFolder()), a.Sign());
        EXPECT_EQ(seenByOther.GroupName(), DefaultGroupName);
        EXPECT_EQ(seenByOther.Status(), StatusOnline);
        EXPECT_EQ(seenByOther.LanIp(), a.Address());
    }
    EXPECT_EQ(ReadContacts(a.UserFolder()).front().UserSign(), a.Sign()) << "the own record stays first";
    EXPECT_EQ(FindContactRecord(ReadContacts(b.UserFolder()), c.Sign()).UserSign(), "")
        << "only the sweeper learns of both others";

    // Status changes (20005) reach the contacts.
    c.Send("/status away");
    EXPECT_TRUE(WaitForContacts(a, [&](const auto& records) { return HasContactWithStatus(records, c.Sign(), StatusAway); }));
    b.Send("/status invisible");
    EXPECT_TRUE(WaitForContacts(a, [&](const auto& records) { return HasContactWithStatus(records, b.Sign(), StatusInvisible); }));

    // An orderly exit (20004) marks the peer offline and keeps its address.
    ASSERT_TRUE(b.Quit());
    EXPECT_TRUE(WaitForContacts(a, [&](const auto& records) { return HasContactWithStatus(records, b.Sign(), StatusOffline); }));
    EXPECT_EQ(FindContactRecord(ReadContacts(a.UserFolder()), b.Sign()).LanIp(), b.Address());

    // Coming back (20002): A answers (20003) and both sides show each other online.
    const QString bSign = b.Sign();
    ASSERT_TRUE(b.Start());
    ASSERT_GE(b.WaitForOutput("Type /help"), 0);
    EXPECT_TRUE(WaitForContacts(a, [&](const auto& records) { return HasContactWithStatus(records, bSign, StatusOnline); }));
    EXPECT_TRUE(WaitForContacts(b, [&](const auto& records) { return HasContactWithStatus(records, a.Sign(), StatusOnline); }))
        << "the answer 20003 brings the announcer's view up to date";
    EXPECT_EQ(b.Sign(), bSign) << "same address, same sign";

    for (Peer* peer : {&a, &b, &c})
        EXPECT_TRUE(peer->Quit()) << peer->Output().toStdString();
}

TEST_F(EndToEnd, AfterARestartEveryContactIsOfflineUntilItAnnounces)
{
    Peer& a = AddPeer("127.0.0.5");
    Peer& b = AddPeer("127.0.0.6");
    ASSERT_NO_FATAL_FAILURE(Meet(a, b));

    // B dies without announcing anything, then A restarts: A must not trust the stored status.
    b.Process().kill();
    b.WaitForExit();
    ASSERT_TRUE(a.Quit());
    Launch(a);
    const qsizetype from = a.Output().size();
    a.Send("/contacts");
    EXPECT_GE(a.WaitForOutput(QString("下线  %1").arg(b.Address()), from), 0) << a.Output().toStdString();
    EXPECT_TRUE(a.Quit());
}

TEST_F(EndToEnd, OneCopyPerAddressAndSideBySideOnOnePort)
{
    Peer& a = AddPeer("127.0.0.7");
    Peer& b = AddPeer("127.0.0.8");
    Launch(a);
    Launch(b); // same port, another address

    Peer second("127.0.0.7", port, homes.path() + "/second");
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(second.Process().waitForFinished(20000));
    EXPECT_NE(second.Process().exitCode(), 0);
    EXPECT_TRUE(second.Contains("already running")) << second.Output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(homes.path() + "/second/UserData")) << "it ends before touching anything";

    // A port that another program holds ends the start with the failure text.
    Peer blocked("127.0.0.9", port, homes.path() + "/blocked");
    TUDPBase holder;
    ASSERT_TRUE(holder.Open("127.0.0.9", port));
    ASSERT_TRUE(blocked.Start());
    ASSERT_TRUE(blocked.Process().waitForFinished(20000));
    EXPECT_NE(blocked.Process().exitCode(), 0);
    EXPECT_TRUE(blocked.Contains("应用程序无法启动，初始化失败。")) << blocked.Output().toStdString();

    EXPECT_TRUE(a.Quit());
    EXPECT_TRUE(b.Quit());
}
