#include "core/presence_handler.h"
#include "protocol_fixture.h"

namespace telmir {

namespace {

class PresenceTest : public ProtocolFixture {
protected:
    PresenceHandler model {context};
    std::vector<QString> errors;

    PresenceTest()
    {
        // Every reported error text is kept, so tests can count errors or compare their texts.
        model.onError = [this](int, const QString& text) { errors.push_back(text); };
    }

    // Builds a presence record with a status, a fixed Lastdt time and the sending address.
    QString Presence(Operation operation, const QString& sign, const QString& status,
                     const QString& lanip = "127.0.0.6")
    {
        QString record = Message(Function::Presence, operation, sign, lanip);
        setXmlValue(record, u"Status", status);
        setXmlValue(record, u"Lastdt", "2021-05-06 07:08:09");
        return record;
    }
};

} // namespace

TEST_F(PresenceTest, OnlineAnnouncementAnswersRequestsInformationAndNotifies)
{
    settings.showupdownhint = true;
    values.publish();
    // The sign is sent in upper case and still finds the contact, so signs match regardless of
    // letter case.
    model.analyze(parsed(Presence(Operation::Online, peerSign.toUpper(), "0")));

    const ContactRecord peer = Record(peerSign);
    EXPECT_EQ(peer.status(), StatusOnline);
    // The address is taken from the datagram, not from the record already stored.
    EXPECT_EQ(peer.lanIp(), "127.0.0.6") << "the address the datagram came from";
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(sender.Operation(0), Operation::OnlineAnswer);
    EXPECT_EQ(sender.sent[0].address, "127.0.0.6");
    // The answer carries the own record's time, not the 2021 time from the incoming record.
    EXPECT_EQ(getXmlValue(sender.sent[0].record, u"Lastdt"), "2020-01-02 03:04:05");
    EXPECT_EQ(sender.Operation(1), Operation::InfoRequest);
    EXPECT_EQ(getXmlValue(sender.sent[1].record, u"function"), "1002");
    // Heard from (the presence watch), announced (its waiting messages go), refreshed, the
    // engine's alert sound for a contact coming online, then the hint.
    EXPECT_EQ((postedSoFar()),
              (std::vector<std::pair<int, int>> {{2, 10025}, {2, 10024}, {0, 10001}, {2, 10023}, {2, 10022}}));
    EXPECT_EQ(posted[4].text, "用户 PC01(192.168.1.5) 上线了!");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PresenceTest, AnswerAndStatusChangeUpdateWithoutReplying)
{
    // Status "2" becomes StatusInvisible. Nothing is sent back in answer to an answer.
    model.analyze(parsed(Presence(Operation::OnlineAnswer, peerSign, "2")));
    EXPECT_EQ(Record(peerSign).status(), StatusInvisible);
    // Only the information request goes out.
    ASSERT_EQ(sender.sent.size(), 1u) << "only the information request";
    EXPECT_EQ(sender.Operation(0), Operation::InfoRequest);

    // A status change takes the new address and sends nothing.
    model.analyze(parsed(Presence(Operation::StatusChange, peerSign, "1", "127.0.0.7")));
    EXPECT_EQ(Record(peerSign).status(), StatusAway);
    EXPECT_EQ(Record(peerSign).lanIp(), "127.0.0.7");
    EXPECT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ((postedSoFar()), (std::vector<std::pair<int, int>> {{2, 10025}, {0, 10001}, {2, 10023}, {2, 10024}}))
        << "no hints while they are off; the refreshes of one contact coalesce; one coming online; "
           "waiting messages go only once it is away, not while invisible";
}

TEST_F(PresenceTest, OfflineKeepsTheAddress)
{
    settings.showupdownhint = true;
    values.publish();
    // The peer starts online, so that the Offline record has something to change.
    users.modify(peerSign, [](ContactRecord& peer) { peer.setStatus(StatusOnline); });
    model.analyze(parsed(Presence(Operation::Offline, peerSign, "", "127.0.0.9")));
    EXPECT_EQ(Record(peerSign).status(), StatusOffline);
    EXPECT_EQ(Record(peerSign).lanIp(), "127.0.0.5");
    EXPECT_EQ((postedSoFar()), (std::vector<std::pair<int, int>> {{0, 10001}, {2, 10022}}));
    EXPECT_EQ(posted[1].text, "用户 PC01(192.168.1.5) 下线了!");
}

TEST_F(PresenceTest, RefusedAnnouncementsChangeNothing)
{
    const ContactRecord before = Record(peerSign);
    const std::vector<QString> refused = {
        Presence(Operation::StatusChange, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "0"), // unknown sign
        Presence(Operation::Online, ownTestSign, "0"),                              // the own datagram coming back
        Presence(Operation::StatusChange, peerSign, "abc"),                         // status not a number
        Presence(Operation::StatusChange, peerSign, ""),                            // status missing
        Message(Function::Presence, Operation::Online, QString()),                  // no sign at all
    };
    for (const QString& record : refused)
        model.analyze(parsed(record));
    // The whole record is compared, so any field changed by a refused record would show.
    EXPECT_EQ(Record(peerSign), before);
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_TRUE(postedSoFar().empty());
    // Unknown, own and missing signs are dropped without a report. Only the two status values are
    // reported.
    EXPECT_EQ(errors.size(), 2u) << "the two bad status values are reported";
}

TEST_F(PresenceTest, UnreadableAnnouncementTimeSkipsOnlyTheInformationRequest)
{
    QString record = Presence(Operation::Online, peerSign, "0");
    setXmlValue(record, u"Lastdt", "yesterday");
    // An unreadable time is reported once, the answer is still sent, and the information request
    // is skipped.
    model.analyze(parsed(record));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.Operation(0), Operation::OnlineAnswer);
    // showupdownhint is not set in this test, and the list ends before any hint.
    EXPECT_EQ((postedSoFar()), (std::vector<std::pair<int, int>> {{2, 10025}, {2, 10024}, {0, 10001}, {2, 10023}}));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(PresenceTest, UnknownOperationIsReported)
{
    // 20099 is not one of the handled operations. It is reported with one fixed error text.
    model.analyze(parsed(Presence(Operation(20099), peerSign, "0")));
    EXPECT_EQ(errors, std::vector<QString> {"未知的操作动词"});
}

} // namespace telmir
