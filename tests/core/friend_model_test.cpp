/*
 * Exercises TFirendModel on probe, probe-answer, introduction, information-request and
 * information-answer messages, and tests TContactAdmission on its own. The model decodes a peer's
 * record from the base64 FirendInfor stream and refreshes contacts already in the store. It
 * creates a stranger only when the admission object says the message was solicited: a probe answer
 * from a swept subnet, or an introduction from an address whose probe we answered. Replies are
 * recorded by the fixture's sender and notices by Posted(). A clock set by hand drives the
 * admission's limits and its memory of solicitations.
 */
#include "core/contact_admission.h"
#include "core/friend_model.h"
#include "protocol_fixture.h"

namespace {

// A 32-character sign the fixture's store does not hold, standing for the stranger throughout.
const QString NewSign = QStringLiteral("cccccccccccccccccccccccccccccccc");

// The own record of another peer, as its friend information carries it.
TContactRecord PeerOwnRecord(const QString& sign, const QString& address)
{
    // Both UserId and LanIp take the given address, so a message sent from that address matches
    // the record inside it.
    TContactRecord record;
    record.SetUserSign(sign);
    record.SetUserId(address);
    record.SetNickName("NEWPC");
    record.SetGroupName(DefaultGroupName);
    record.SetStatus(StatusOnline);
    record.SetLanIp(address);
    record.SetMacText("00-11-22-33-44-55");
    return record;
}

class FriendTest : public ProtocolFixture {
protected:
    // Built fresh per test over the fixture's context, so store, sender, admission and posted
    // notices are the fixture's.
    TFirendModel model{context};
    std::vector<QString> errors;

    FriendTest()
    {
        model.OnError = [this](int, const QString& text) { errors.push_back(text); };
    }

    QString Info(Operation operation, const QString& sign, const QByteArray& info, const QString& lanip = "127.0.0.8")
    {
        QString record = Message(Function::FriendInfo, operation, sign, lanip);
        SetXmlStream(record, u"FirendInfor", info);
        return record;
    }
};

} // namespace

TEST_F(FriendTest, ProbeIsAnsweredWithOwnInformationToTheProber)
{
    model.Analyze(Parsed(Message(Function::FriendInfo, Operation::Probe, QString(), "127.0.0.44")));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].address, "127.0.0.44");
    EXPECT_EQ(sender.Operation(0), Operation::ProbeAnswer);
    QByteArray info;
    ASSERT_TRUE(GetXmlStream(sender.sent[0].record, u"FirendInfor", info));
    EXPECT_EQ(info, Record(OwnTestSign).FriendInfoBytes());
}

TEST_F(FriendTest, ProbeAnswerAddsThePeerAndIntroducesUs)
{
    admission.SubnetSwept("127.0.0");
    model.Analyze(Parsed(Info(Operation::ProbeAnswer, NewSign, PeerOwnRecord(NewSign, "127.0.0.8").FriendInfoBytes())));
    const TContactRecord added = Record(NewSign);
    EXPECT_EQ(added.NickName(), "NEWPC");
    EXPECT_EQ(added.GroupName(), DefaultGroupName);
    EXPECT_EQ(added.Status(), StatusOnline);
    EXPECT_EQ(added.LanIp(), "127.0.0.8");
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.Operation(0), Operation::Introduction);
    EXPECT_EQ(sender.sent[0].address, "127.0.0.8");
    // Both notices must be posted, in this order.
    EXPECT_EQ((Posted()), (std::vector<std::pair<int, int>>{{1, 10003}, {0, 10001}}));
}

TEST_F(FriendTest, OwnAnswerAddsNothingAndIntroducesNobody)
{
    const int before = users.Count();
    model.Analyze(Parsed(Info(Operation::ProbeAnswer, OwnTestSign, Record(OwnTestSign).FriendInfoBytes(), "127.0.0.1")));
    EXPECT_EQ(users.Count(), before);
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(FriendTest, BadFriendInformationIsRefused)
{
    // The oversized copy has 300 extra bytes and is expected to be cut to 1052 bytes and applied.
    // The undersized copy keeps only 20 bytes, short of the 32-character sign.
    QByteArray oversized = PeerOwnRecord(NewSign, "127.0.0.8").FriendInfoBytes() + QByteArray(300, 'x');
    QByteArray undersized = PeerOwnRecord(NewSign, "127.0.0.8").FriendInfoBytes().left(20); // sign cut short
    struct Case {
        const char* name;
        QString record;
        bool added;
    };
    // The third case puts PeerSign's record under a NewSign header. It must neither create NewSign
    // nor change the existing peer.
    const std::vector<Case> cases = {
        {"oversized: cut to 1052 bytes and applied", Info(Operation::Introduction, NewSign, oversized), true},
        {"undersized: the sign is incomplete", Info(Operation::Introduction, NewSign, undersized), false},
        {"another user's information", Info(Operation::Introduction, NewSign, PeerOwnRecord(PeerSign, "127.0.0.8").FriendInfoBytes()), false},
        {"no friend information", Message(Function::FriendInfo, Operation::Introduction, NewSign), false},
        {"not base64 at all", [] {
             QString record = Message(Function::FriendInfo, Operation::Introduction, NewSign);
             SetXmlValue(record, u"FirendInfor", "!!!!");
             return record;
         }(), false},
    };
    admission.AnswerProbe("127.0.0.8");
    for (const Case& c : cases) {
        // Deleted every round so an earlier successful case cannot leave NewSign behind for the
        // next.
        users.Delete(NewSign);
        const TContactRecord peerBefore = Record(PeerSign);
        model.Analyze(Parsed(c.record));
        EXPECT_EQ(users.Exists(NewSign), c.added) << c.name;
        // The peer's record must survive every case untouched, including the one whose payload is
        // its own information.
        EXPECT_EQ(Record(PeerSign), peerBefore) << c.name;
        if (c.added) {
            EXPECT_EQ(Record(NewSign).LanIp(), "127.0.0.8") << c.name;
        }
    }
}

TEST_F(FriendTest, InformationAnswerRefreshesKnownContactsAndKeepsTheirGroup)
{
    // The peer is blacklisted first; a refresh must keep that stored group instead of taking the
    // DefaultGroupName in the answer.
    users.Modify(PeerSign, [](TContactRecord& peer) { peer.SetGroupName(BlacklistGroupName); });
    TContactRecord peerOwn = PeerOwnRecord(PeerSign, "127.0.0.9");
    peerOwn.SetNickName("RENAMED");
    model.Analyze(Parsed(Info(Operation::InfoAnswer, PeerSign, peerOwn.FriendInfoBytes())));
    EXPECT_EQ(Record(PeerSign).NickName(), "RENAMED");
    EXPECT_EQ(Record(PeerSign).GroupName(), BlacklistGroupName) << "a blocked contact stays blocked";
    // A single notice is posted for the refreshed contact.
    EXPECT_EQ((Posted()), (std::vector<std::pair<int, int>>{{0, 10001}}));

    // An answer whose sign the store lacks is ignored, however well formed its record.
    model.Analyze(Parsed(Info(Operation::InfoAnswer, NewSign, PeerOwnRecord(NewSign, "127.0.0.8").FriendInfoBytes())));
    EXPECT_FALSE(users.Exists(NewSign)) << "answers never create contacts";
}

TEST_F(FriendTest, InformationRequestIsAnsweredOnlyForKnownContacts)
{
    // NewSign is unknown and gets no reply; PeerSign's request gets an InfoAnswer addressed to
    // 127.0.0.5.
    model.Analyze(Parsed(Message(Function::FriendInfo, Operation::InfoRequest, NewSign)));
    EXPECT_TRUE(sender.sent.empty());
    model.Analyze(Parsed(Message(Function::FriendInfo, Operation::InfoRequest, PeerSign)));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.Operation(0), Operation::InfoAnswer);
    EXPECT_EQ(sender.sent[0].address, "127.0.0.5");
}

TEST_F(FriendTest, StrangersBecomeContactsOnlyWhenAsked)
{
    const QByteArray info = PeerOwnRecord(NewSign, "127.0.0.8").FriendInfoBytes();
    // Nothing swept and no probe answered yet, so the stranger's introduction and probe answer are
    // both refused and nothing is sent.
    model.Analyze(Parsed(Info(Operation::Introduction, NewSign, info)));
    model.Analyze(Parsed(Info(Operation::ProbeAnswer, NewSign, info)));
    EXPECT_FALSE(users.Exists(NewSign)) << "nobody probed it and it answered no probe of ours";
    EXPECT_TRUE(sender.sent.empty());

    TContactRecord peerOwn = PeerOwnRecord(PeerSign, "127.0.0.9");
    peerOwn.SetNickName("RENAMED");
    model.Analyze(Parsed(Info(Operation::Introduction, PeerSign, peerOwn.FriendInfoBytes(), "127.0.0.9")));
    EXPECT_EQ(Record(PeerSign).NickName(), "RENAMED") << "a known contact may always refresh itself";

    model.Analyze(Parsed(Message(Function::FriendInfo, Operation::Probe, QString(), "127.0.0.8")));
    model.Analyze(Parsed(Info(Operation::Introduction, NewSign, info, "127.0.0.7")));
    EXPECT_FALSE(users.Exists(NewSign)) << "we answered the probe of another address";
    model.Analyze(Parsed(Info(Operation::Introduction, NewSign, info)));
    EXPECT_TRUE(users.Exists(NewSign)) << "its probe was answered";
}

namespace {

// The admission reads FakeNow through Now(), so time moves only when the test moves it.
TContactAdmission::Clock::time_point FakeNow;
TContactAdmission::Clock::time_point Now() { return FakeNow; }

} // namespace

TEST(ContactAdmission, NewContactsAreBoundedPerSecondAndInAll)
{
    FakeNow = TContactAdmission::Clock::time_point(std::chrono::hours(1));
    TContactAdmission admission;
    // The clock is installed before the first admission call, so no timestamp comes from the real
    // clock.
    admission.SetClock(&Now);
    // Returns how many of tries attempts admit a contact while the store holds storeCount entries,
    // all from one address.
    const auto admitted = [&](int tries, std::size_t storeCount) {
        int count = 0;
        for (int i = 0; i < tries; ++i)
            count += admission.AdmitNewContact(storeCount, "127.0.0.8");
        return count;
    };
    // 1000 attempts at one instant admit exactly NewContactBurst. After one more second, 1000
    // attempts admit exactly NewContactsPerSecond.
    EXPECT_EQ(admitted(1000, 10), int(TContactAdmission::NewContactBurst)) << "a burst";
    FakeNow += std::chrono::seconds(1);
    EXPECT_EQ(admitted(1000, 10), int(TContactAdmission::NewContactsPerSecond)) << "then the rate";
    FakeNow += std::chrono::seconds(10);
    // Even after ten seconds of waiting, a store already holding MaxContacts admits none.
    EXPECT_EQ(admitted(1, TContactAdmission::MaxContacts), 0) << "a full store takes nobody";

    admission.AnswerProbe("127.0.0.8");
    admission.SubnetSwept("127.0.1");
    FakeNow += TContactAdmission::Memory - std::chrono::seconds(1);
    EXPECT_TRUE(admission.IntroductionSolicited("127.0.0.8"));
    EXPECT_TRUE(admission.ProbeAnswerSolicited("127.0.1.77"));
    EXPECT_FALSE(admission.ProbeAnswerSolicited("127.0.2.77"));
    FakeNow += std::chrono::seconds(2);
    EXPECT_FALSE(admission.IntroductionSolicited("127.0.0.8")) << "only lately";
    EXPECT_FALSE(admission.ProbeAnswerSolicited("127.0.1.77"));
}
