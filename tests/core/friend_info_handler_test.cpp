/*
 * Exercises FriendInfoHandler on probe, probe-answer, introduction, information-request and
 * information-answer messages, and tests ContactAdmission on its own. The handler reads a peer's
 * record from the base64 FirendInfor stream and refreshes known contacts. It adds a stranger only
 * when the admission object says it was asked for: a probe answer after its subnet was swept, or
 * an introduction after we answered that address's probe. Replies leave through the fixture's
 * sender and notices through its posted list. A hand-set clock drives the admission's rate limits
 * and how long it remembers solicitations.
 */
#include "core/contact_admission.h"
#include "core/friend_info_handler.h"
#include "protocol_fixture.h"

namespace telmir {

namespace {

// A 32-character sign absent from the fixture's store, used as the stranger in every test.
const QString NewSign = QStringLiteral("cccccccccccccccccccccccccccccccc");

// The own record of another peer, as its friend information carries it.
ContactRecord peerOwnRecord(const QString& sign, const QString& address)
{
    // UserId and lanIp both take the given address, so a message sent from that same address looks
    // consistent with the record it carries.
    ContactRecord record;
    record.setUserSign(sign);
    record.setUserId(address);
    record.setNickName("NEWPC");
    record.setGroupName(defaultGroupName);
    record.setStatus(StatusOnline);
    record.setLanIp(address);
    record.setMacText("00-11-22-33-44-55");
    return record;
}

class FriendTest : public ProtocolFixture {
protected:
    // A fresh handler per test over the fixture's context, so the store, sender, admission and
    // posted list it touches are the fixture's own.
    FriendInfoHandler model {context};
    std::vector<QString> errors;

    FriendTest()
    {
        model.onError = [this](int, const QString& text) { errors.push_back(text); };
    }

    QString infoRecord(Operation operation, const QString& sign, const QByteArray& info,
                       const QString& lanip = "127.0.0.8")
    {
        QString record = Message(Function::FriendInfo, operation, sign, lanip);
        setXmlStream(record, u"FirendInfor", info);
        return record;
    }
};

} // namespace

TEST_F(FriendTest, ProbeIsAnsweredWithOwnInformationToTheProber)
{
    model.analyze(parsed(Message(Function::FriendInfo, Operation::Probe, QString(), "127.0.0.44")));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].address, "127.0.0.44");
    EXPECT_EQ(sender.Operation(0), Operation::ProbeAnswer);
    QByteArray info;
    ASSERT_TRUE(getXmlStream(sender.sent[0].record, u"FirendInfor", info));
    EXPECT_EQ(info, Record(ownTestSign).friendInfoBytes());
}

TEST_F(FriendTest, ProbeAnswerAddsThePeerAndIntroducesUs)
{
    admission.subnetSwept("127.0.0");
    model.analyze(
        parsed(infoRecord(Operation::ProbeAnswer, NewSign, peerOwnRecord(NewSign, "127.0.0.8").friendInfoBytes())));
    const ContactRecord added = Record(NewSign);
    EXPECT_EQ(added.nickName(), "NEWPC");
    EXPECT_EQ(added.groupName(), defaultGroupName);
    EXPECT_EQ(added.status(), StatusOnline);
    EXPECT_EQ(added.lanIp(), "127.0.0.8");
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.Operation(0), Operation::Introduction);
    EXPECT_EQ(sender.sent[0].address, "127.0.0.8");
    // The order of the two posted notices is part of the expectation.
    EXPECT_EQ((postedSoFar()), (std::vector<std::pair<int, int>> {{1, 10003}, {0, 10001}}));
}

TEST_F(FriendTest, OwnAnswerAddsNothingAndIntroducesNobody)
{
    const int before = users.count();
    model.analyze(
        parsed(infoRecord(Operation::ProbeAnswer, ownTestSign, Record(ownTestSign).friendInfoBytes(), "127.0.0.1")));
    EXPECT_EQ(users.count(), before);
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(FriendTest, BadFriendInformationIsRefused)
{
    // The oversized copy adds 300 bytes past the record; the handler is expected to cut it to 1052
    // bytes and still apply it. The undersized copy keeps 20 bytes, too few to hold the
    // 32-character sign.
    QByteArray oversized = peerOwnRecord(NewSign, "127.0.0.8").friendInfoBytes() + QByteArray(300, 'x');
    QByteArray undersized = peerOwnRecord(NewSign, "127.0.0.8").friendInfoBytes().left(20); // sign cut short
    struct Case {
        const char* name;
        QString record;
        bool added;
    };
    // The third case wraps peerSign's record in a message signed by NewSign. It must neither add
    // NewSign nor overwrite the peer.
    const std::vector<Case> cases = {
        {"oversized: cut to 1052 bytes and applied", infoRecord(Operation::Introduction, NewSign, oversized), true},
        {"undersized: the sign is incomplete", infoRecord(Operation::Introduction, NewSign, undersized), false},
        {"another user's information",
         infoRecord(Operation::Introduction, NewSign, peerOwnRecord(peerSign, "127.0.0.8").friendInfoBytes()), false},
        {"no friend information", Message(Function::FriendInfo, Operation::Introduction, NewSign), false},
        {"not base64 at all",
         [] {
             QString record = Message(Function::FriendInfo, Operation::Introduction, NewSign);
             setXmlValue(record, u"FirendInfor", "!!!!");
             return record;
         }(),
         false},
    };
    admission.answerProbe("127.0.0.8");
    for (const Case& c : cases) {
        // Removed each round so a case that adds NewSign cannot make a later case look added.
        users.remove(NewSign);
        const ContactRecord peerBefore = Record(peerSign);
        model.analyze(parsed(c.record));
        EXPECT_EQ(users.exists(NewSign), c.added) << c.name;
        // The peer's record must stay unchanged in every case, including the one whose payload is
        // the peer's own information.
        EXPECT_EQ(Record(peerSign), peerBefore) << c.name;
        if (c.added) {
            EXPECT_EQ(Record(NewSign).lanIp(), "127.0.0.8") << c.name;
        }
    }
}

TEST_F(FriendTest, InformationAnswerRefreshesKnownContactsAndKeepsTheirGroup)
{
    // Moving the peer into the blacklist group first shows that a refresh keeps the stored group
    // rather than taking the answer's defaultGroupName.
    users.modify(peerSign, [](ContactRecord& peer) { peer.setGroupName(blacklistGroupName); });
    ContactRecord peerOwn = peerOwnRecord(peerSign, "127.0.0.9");
    peerOwn.setNickName("RENAMED");
    model.analyze(parsed(infoRecord(Operation::InfoAnswer, peerSign, peerOwn.friendInfoBytes())));
    EXPECT_EQ(Record(peerSign).nickName(), "RENAMED");
    EXPECT_EQ(Record(peerSign).groupName(), blacklistGroupName) << "a blocked contact stays blocked";
    // Heard from; changed; and online now (it was offline): its waiting messages may go.
    EXPECT_EQ((postedSoFar()), (std::vector<std::pair<int, int>> {{2, 10025}, {0, 10001}, {2, 10024}}));
    // The same answer again (the minute's probe): heard from, but no news.
    posted.clear();
    // The same bytes a second time: only the first notice repeats, since nothing changed and the
    // peer is already online.
    model.analyze(parsed(infoRecord(Operation::InfoAnswer, peerSign, peerOwn.friendInfoBytes())));
    EXPECT_EQ((postedSoFar()), (std::vector<std::pair<int, int>> {{2, 10025}}));

    // A sign not in the store is ignored even though it carries a well-formed record.
    model.analyze(
        parsed(infoRecord(Operation::InfoAnswer, NewSign, peerOwnRecord(NewSign, "127.0.0.8").friendInfoBytes())));
    EXPECT_FALSE(users.exists(NewSign)) << "answers never create contacts";
}

TEST_F(FriendTest, InformationRequestIsAnsweredOnlyForKnownContacts)
{
    // NewSign is not in the store, so its request gets no reply; peerSign's request gets an
    // InfoAnswer sent to 127.0.0.5.
    model.analyze(parsed(Message(Function::FriendInfo, Operation::InfoRequest, NewSign)));
    EXPECT_TRUE(sender.sent.empty());
    model.analyze(parsed(Message(Function::FriendInfo, Operation::InfoRequest, peerSign)));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.Operation(0), Operation::InfoAnswer);
    EXPECT_EQ(sender.sent[0].address, "127.0.0.5");
}

TEST_F(FriendTest, StrangersBecomeContactsOnlyWhenAsked)
{
    const QByteArray info = peerOwnRecord(NewSign, "127.0.0.8").friendInfoBytes();
    // No subnet was swept and no probe answered in this test, so the stranger's introduction and
    // its probe answer are both refused, and nothing is sent back.
    model.analyze(parsed(infoRecord(Operation::Introduction, NewSign, info)));
    model.analyze(parsed(infoRecord(Operation::ProbeAnswer, NewSign, info)));
    EXPECT_FALSE(users.exists(NewSign)) << "nobody probed it and it answered no probe of ours";
    EXPECT_TRUE(sender.sent.empty());

    ContactRecord peerOwn = peerOwnRecord(peerSign, "127.0.0.9");
    peerOwn.setNickName("RENAMED");
    model.analyze(parsed(infoRecord(Operation::Introduction, peerSign, peerOwn.friendInfoBytes(), "127.0.0.9")));
    EXPECT_EQ(Record(peerSign).nickName(), "RENAMED") << "a known contact may always refresh itself";

    model.analyze(parsed(Message(Function::FriendInfo, Operation::Probe, QString(), "127.0.0.8")));
    model.analyze(parsed(infoRecord(Operation::Introduction, NewSign, info, "127.0.0.7")));
    EXPECT_FALSE(users.exists(NewSign)) << "we answered the probe of another address";
    model.analyze(parsed(infoRecord(Operation::Introduction, NewSign, info)));
    EXPECT_TRUE(users.exists(NewSign)) << "its probe was answered";
}

namespace {

// A clock moved by hand: the admission reads fakeNow through now(), so the test steps time
// exactly.
ContactAdmission::Clock::time_point fakeNow;
ContactAdmission::Clock::time_point now() { return fakeNow; }

} // namespace

TEST(ContactAdmission, NewContactsAreBoundedPerSecondAndInAll)
{
    fakeNow = ContactAdmission::Clock::time_point(std::chrono::hours(1));
    ContactAdmission admission;
    // The clock is installed before any admission call, so every timestamp it uses comes from
    // fakeNow.
    admission.setClock(&now);
    // Counts how many of tries calls admit a new contact while the store holds storeCount entries,
    // all from one address.
    const auto admitted = [&](int tries, std::size_t storeCount) {
        int count = 0;
        for (int i = 0; i < tries; ++i)
            count += admission.admitNewContact(storeCount, "127.0.0.8");
        return count;
    };
    // 1000 tries at one instant admit exactly NewContactBurst. One second later, the same 1000
    // tries admit exactly NewContactsPerSecond.
    EXPECT_EQ(admitted(1000, 10), int(ContactAdmission::NewContactBurst)) << "a burst";
    fakeNow += std::chrono::seconds(1);
    EXPECT_EQ(admitted(1000, 10), int(ContactAdmission::NewContactsPerSecond)) << "then the rate";
    fakeNow += std::chrono::seconds(10);
    // Ten more seconds pass, yet a store already at MaxContacts admits nobody.
    EXPECT_EQ(admitted(1, ContactAdmission::MaxContacts), 0) << "a full store takes nobody";

    admission.answerProbe("127.0.0.8");
    admission.subnetSwept("127.0.1");
    fakeNow += ContactAdmission::Memory - std::chrono::seconds(1);
    EXPECT_TRUE(admission.introductionSolicited("127.0.0.8"));
    EXPECT_TRUE(admission.probeAnswerSolicited("127.0.1.77"));
    EXPECT_FALSE(admission.probeAnswerSolicited("127.0.2.77"));
    fakeNow += std::chrono::seconds(2);
    EXPECT_FALSE(admission.introductionSolicited("127.0.0.8")) << "only lately";
    EXPECT_FALSE(admission.probeAnswerSolicited("127.0.1.77"));
}

} // namespace telmir
