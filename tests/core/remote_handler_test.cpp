/*
 * Checks how RemoteHandler routes the records of the remote assistance exchange: which ones it
 * turns into events, with which class and code, and which ones it drops. Besides the fixture's
 * subscriptions, it listens on tcRemote for the peer so that pane events reach `posted`.
 */
#include "core/remote_handler.h"
#include "protocol_fixture.h"

namespace telmir {

namespace {

class RemoteHandlerTest : public ProtocolFixture {
protected:
    RemoteHandler model {context};

    RemoteHandlerTest()
    {
        events.subscribe(tcRemote, peerSign, [this](const Event& data) { posted.push_back(data); });
    }
};

} // namespace

TEST_F(RemoteHandlerTest, RequestGoesToTheEngineAndAnswersToThePaneOfTheSender)
{
    struct Case {
        Operation operation;
        std::pair<int, int> event;
    };
    // A request goes to the engine under tcCore, and each answer goes to the peer's tcRemote pane
    // with its own code.
    const Case cases[] = {
        {Operation::RemoteRequest, {tcCore, 10081}},  {Operation::RemoteAccept, {tcRemote, 10082}},
        {Operation::RemoteRefuse, {tcRemote, 10083}}, {Operation::RemoteCancel, {tcRemote, 10084}},
        {Operation::RemoteStop, {tcRemote, 10085}},
    };
    for (const Case& c : cases) {
        // `posted` accumulates across iterations, so it is emptied before each case.
        posted.clear();
        // The sign is sent in upper case while the store holds it in lower case; the key check
        // below shows that the handler matches it regardless of case.
        QString record = Message(Function::RemoteAssistance, c.operation, peerSign.toUpper());
        setXmlValue(record, u"RemotePort", 4321);
        model.analyze(parsed(record));
        ASSERT_EQ(postedSoFar(), (std::vector<std::pair<int, int>> {c.event})) << int(c.operation);
        EXPECT_EQ(posted[0].key, peerSign) << "keyed by the stored sign";
        EXPECT_EQ(getXmlValue(posted[0].text, u"RemotePort"), "4321") << "the record travels with the event";
    }
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(RemoteHandlerTest, RequestsFromOwnUnknownOrBlacklistedSignsAndUnknownOperationsAreDropped)
{
    std::vector<QString> errors;
    model.onError = [&](int, const QString& text) { errors.push_back(text); };
    const QString stranger = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    // QString() makes Message omit UserSign, which covers a record with no sign at all.
    for (const QString& sign : {ownTestSign, stranger, QString()}) {
        model.analyze(parsed(Message(Function::RemoteAssistance, Operation::RemoteRequest, sign)));
        model.analyze(parsed(Message(Function::RemoteAssistance, Operation::RemoteAccept, sign)));
    }
    EXPECT_TRUE(postedSoFar().empty());

    users.modify(peerSign, [](ContactRecord& peer) { peer.setGroupName("黑名单"); });
    model.analyze(parsed(Message(Function::RemoteAssistance, Operation::RemoteRequest, peerSign)));
    EXPECT_TRUE(postedSoFar().empty()) << "a blacklisted contact cannot ask";
    // The drops above are silent: none of them reports through onError.
    EXPECT_TRUE(errors.empty());

    QString unknown = Message(Function::RemoteAssistance, Operation::RemoteRequest, peerSign);
    // Overwrites the operation with a value the handler does not know, the only input here that
    // reports an error.
    setXmlValue(unknown, u"operation", "20066");
    model.analyze(parsed(unknown));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("未知的操作动词"))) << errors[0].toStdString();
    EXPECT_TRUE(postedSoFar().empty());
}

} // namespace telmir
