#include "core/presence_model.h"
#include "protocol_fixture.h"

namespace {

class PresenceTest : public ProtocolFixture {
protected:
    TSystemModel model{context};
    std::vector<QString> errors;

    PresenceTest()
    {
        // Each error text is stored for the checks at the end of the tests.
        model.OnError = [this](int, const QString& text) { errors.push_back(text); };
    }

    // Creates a presence record with the status, a fixed Lastdt and the sending address.
    QString Presence(Operation operation, const QString& sign, const QString& status, const QString& lanip = "127.0.0.6")
    {
        QString record = Message(Function::Presence, operation, sign, lanip);
        SetXmlValue(record, u"Status", status);
        SetXmlValue(record, u"Lastdt", "2021-05-06 07:08:09");
        return record;
    }
};

} // namespace

TEST_F(PresenceTest, OnlineAnnouncementAnswersRequestsInformationAndNotifies)
{
    Settings.showupdownhint = true;
    values.Publish();
    // An upper-case sign still matches the stored contact.
    model.Analyze(Parsed(Presence(Operation::Online, PeerSign.toUpper(), "0")));

    const TContactRecord peer = Record(PeerSign);
    EXPECT_EQ(peer.Status(), StatusOnline);
    EXPECT_EQ(peer.LanIp(), "127.0.0.6") << "the address the datagram came from";
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(sender.Operation(0), Operation::OnlineAnswer);
    EXPECT_EQ(sender.sent[0].address, "127.0.0.6");
    // The answer sends the own record's time back, not the sender's.
    EXPECT_EQ(GetXmlValue(sender.sent[0].record, u"Lastdt"), "2020-01-02 03:04:05");
    EXPECT_EQ(sender.Operation(1), Operation::InfoRequest);
    EXPECT_EQ(GetXmlValue(sender.sent[1].record, u"function"), "1002");
    // Only the refresh and the hint are posted.
    EXPECT_EQ((Posted()), (std::vector<std::pair<int, int>>{{0, 10001}, {2, 10022}}));
    EXPECT_EQ(posted[1].Text, "用户 PC01(192.168.1.5) 上线了!");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PresenceTest, AnswerAndStatusChangeUpdateWithoutReplying)
{
    // Status "2" gives StatusInvisible. An answer is never answered.
    model.Analyze(Parsed(Presence(Operation::OnlineAnswer, PeerSign, "2")));
    EXPECT_EQ(Record(PeerSign).Status(), StatusInvisible);
    ASSERT_EQ(sender.sent.size(), 1u) << "only the information request";
    EXPECT_EQ(sender.Operation(0), Operation::InfoRequest);

    // The address comes from the datagram, and nothing is sent.
    model.Analyze(Parsed(Presence(Operation::StatusChange, PeerSign, "1", "127.0.0.7")));
    EXPECT_EQ(Record(PeerSign).Status(), StatusAway);
    EXPECT_EQ(Record(PeerSign).LanIp(), "127.0.0.7");
    EXPECT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ((Posted()), (std::vector<std::pair<int, int>>{{0, 10001}}))
        << "no hints while they are off; the two refreshes of one contact coalesce";
}

TEST_F(PresenceTest, OfflineKeepsTheAddress)
{
    Settings.showupdownhint = true;
    values.Publish();
    // The peer is set online first, so that going offline is a change.
    users.Modify(PeerSign, [](TContactRecord& peer) { peer.SetStatus(StatusOnline); });
    model.Analyze(Parsed(Presence(Operation::Offline, PeerSign, "", "127.0.0.9")));
    EXPECT_EQ(Record(PeerSign).Status(), StatusOffline);
    EXPECT_EQ(Record(PeerSign).LanIp(), "127.0.0.5");
    EXPECT_EQ((Posted()), (std::vector<std::pair<int, int>>{{0, 10001}, {2, 10022}}));
    EXPECT_EQ(posted[1].Text, "用户 PC01(192.168.1.5) 下线了!");
}

TEST_F(PresenceTest, RefusedAnnouncementsChangeNothing)
{
    const TContactRecord before = Record(PeerSign);
    const std::vector<QString> refused = {
        Presence(Operation::StatusChange, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "0"), // unknown sign
        Presence(Operation::Online, OwnTestSign, "0"),                               // the own datagram coming back
        Presence(Operation::StatusChange, PeerSign, "abc"),                         // status not a number
        Presence(Operation::StatusChange, PeerSign, ""),                            // status missing
        Message(Function::Presence, Operation::Online, QString()),                                // no sign at all
    };
    for (const QString& record : refused)
        model.Analyze(Parsed(record));
    // The whole record must equal the snapshot taken before.
    EXPECT_EQ(Record(PeerSign), before);
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_TRUE(Posted().empty());
    // Only the bad status values are reported. The other refused records are dropped without a
    // report.
    EXPECT_EQ(errors.size(), 2u) << "the two bad status values are reported";
}

TEST_F(PresenceTest, UnreadableAnnouncementTimeSkipsOnlyTheInformationRequest)
{
    QString record = Presence(Operation::Online, PeerSign, "0");
    SetXmlValue(record, u"Lastdt", "yesterday");
    // The model still answers, skips the information request and reports the time once.
    model.Analyze(Parsed(record));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.Operation(0), Operation::OnlineAnswer);
    EXPECT_EQ((Posted()), (std::vector<std::pair<int, int>>{{0, 10001}}));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(PresenceTest, UnknownOperationIsReported)
{
    // An operation number the model does not handle produces the fixed error text.
    model.Analyze(Parsed(Presence(Operation(20099), PeerSign, "0")));
    EXPECT_EQ(errors, std::vector<QString>{"未知的操作动词"});
}
