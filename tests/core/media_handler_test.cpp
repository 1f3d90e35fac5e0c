/*
 * Checks how MediaHandler routes media messages. An incoming request becomes an engine event,
 * while accepts, refusals, cancels and stops go to the media session keyed by the sender's sign.
 * Requests from ourselves, strangers or blacklisted peers are dropped. A second part starts a real
 * CoreEngine on a loopback UDP port. It checks that a request sent there reaches the registered
 * session opener, and that clearing the opener leaves request handling harmless.
 */
#include "core/core_engine.h"
#include "core/event_codes.h"
#include "core/media_handler.h"
#include "protocol_fixture.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace telmir {
namespace {

class MediaHandlerTest : public ProtocolFixture {
protected:
    MediaHandler handler {context};
    std::vector<QString> errors;

    MediaHandlerTest()
    {
        handler.onError = [this](int, const QString& text) { errors.push_back(text); };
        // Session events for peerSign are appended to posted as well, so postedSoFar lists engine
        // and session events in one ordered list.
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
    // The accept is analysed first, so it is posted[0], the entry whose text is read back below.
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
    // This third sender is a known contact, dropped only because of its group.
    users.modify(peerSign, [](ContactRecord& peer) { peer.setGroupName(blacklistGroupName); });
    receive(Operation::MediaRequest, peerSign);
    EXPECT_TRUE(postedSoFar().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(MediaHandlerTest, UnknownOperationIsReported)
{
    // RemoteRequest is not a media operation, so it is reported once through onError and posts
    // nothing.
    handler.analyze(parsed(Message(Function::Media, Operation::RemoteRequest, peerSign)));
    EXPECT_TRUE(postedSoFar().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("未知的操作动词"));
}

} // namespace
} // namespace telmir

namespace telmir {
namespace {

// The engine's part: a request that arrives on the core port reaches whoever opens media
// sessions, and nothing breaks once that opener has gone.
TEST(MediaRequestToEngine, ReachesTheRegisteredOpenerOnly)
{
    QTemporaryDir home;
    // Settings and homeFolder are global; they are saved here and restored at the end so later
    // tests see them unchanged.
    const Settings savedSettings = settings;
    const QString savedHome = homeFolder;
    // Configuration and home point into the temporary directory, so the engine's files land there.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    homeFolder = home.path();
    initShare("127.0.0.1");
    CoreEngine core;
    CoreOptions options;
    options.bindAddress = "127.0.0.1";
    // A free UDP port keeps the engine from binding a port already in use.
    options.portOverride = testsupport::freeUdpPort();
    ASSERT_TRUE(core.start(options));
    const QString peer = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    // Given the default group and a loopback address, the peer counts as a known, unblocked
    // contact.
    core.users().add(peer);
    core.users().modify(peer, [](ContactRecord& contact) {
        contact.setGroupName(defaultGroupName);
        contact.setLanIp("127.0.0.1");
    });

    QStringList opened;
    core.setSessionOpener(evMediaRequest, [&opened](const Event& data) { opened << data.key; });
    // sent to our own core port, as the peer would
    core.sendToAddress(MessageBuilder(Function::Media, Operation::MediaRequest).set(u"UserSign", peer).text(),
                       "127.0.0.1");
    // The request crosses the UDP socket and the event loop, so events are pumped until the opener
    // runs or waitFor gives up.
    EXPECT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::processEvents();
        return !opened.isEmpty();
    }));
    EXPECT_EQ(opened, QStringList {peer});

    // An empty opener clears the registration. A request passed straight to doCoreEvent must then
    // neither throw nor reach the old callback, so opened keeps its single entry.
    core.setSessionOpener(evMediaRequest, {});
    Event request;
    request.code = evMediaRequest;
    request.targetClass = tcCore;
    request.key = peer;
    EXPECT_NO_THROW(core.doCoreEvent(request));
    EXPECT_EQ(opened.size(), 1);

    // The engine is stopped before the globals it started with are restored.
    core.shutdown();
    settings = savedSettings;
    homeFolder = savedHome;
}

} // namespace
} // namespace telmir
