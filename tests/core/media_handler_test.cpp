#include "core/event_codes.h"
#include "core/media_handler.h"
#include "protocol_fixture.h"

namespace telmir {
namespace {

class MediaHandlerTest : public ProtocolFixture {
protected:
    MediaHandler handler {context};
    std::vector<QString> errors;

    MediaHandlerTest()
    {
        handler.onError = [this](int, const QString& text) { errors.push_back(text); };
        events.subscribe(tcMedia, peerSign, [this](const Event& data) { posted.push_back(data); });
    }
    void receive(Operation operation, const QString& sign)
    {
        handler.analyze(parsed(Message(Function::Media, operation, sign)));
    }
};

TEST_F(MediaHandlerTest, RequestGoesToTheEngineAndAnswersToTheSessionOfTheSender)
{
    QString accept = Message(Function::Media, Operation::MediaAccept, peerSign);
    setXmlValue(accept, u"MediaPort", 4321);
    handler.analyze(parsed(accept));
    for (const Operation operation :
         {Operation::MediaRequest, Operation::MediaRefuse, Operation::MediaCancel, Operation::MediaStop})
        receive(operation, peerSign);
    EXPECT_EQ((postedSoFar()),
              (std::vector<std::pair<int, int>> {{tcMedia, evMediaAccepted},
                                                 {tcCore, evMediaRequest},
                                                 {tcMedia, evMediaRefused},
                                                 {tcMedia, evMediaCancelled},
                                                 {tcMedia, evMediaStopped}}));
    for (const Event& data : posted)
        EXPECT_EQ(data.key, peerSign);
    // the accept reaches the session whole: it reads the port from it
    EXPECT_EQ(MessageRecord::fromText(posted[0].text).integer(u"mediaport"), 4321);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(MediaHandlerTest, RequestsFromSelfStrangersAndTheBlacklistAreDropped)
{
    receive(Operation::MediaRequest, ownTestSign);
    receive(Operation::MediaRequest, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    users.modify(peerSign, [](ContactRecord& peer) { peer.setGroupName(blacklistGroupName); });
    receive(Operation::MediaRequest, peerSign);
    EXPECT_TRUE(postedSoFar().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(MediaHandlerTest, UnknownOperationIsReported)
{
    handler.analyze(parsed(Message(Function::Media, Operation::RemoteRequest, peerSign)));
    EXPECT_TRUE(postedSoFar().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("未知的操作动词"));
}

} // namespace
} // namespace telmir
