/*
 * Drives two in-process peers, A and B, through the life of a remote-assistance session and checks
 * the verdicts, notices, messages and sharing signals each side produces. Each Peer implements
 * CoreSender, so whatever its RemoteSessions sends is recorded and, unless the link is cut,
 * reposted onto the other peer's event bus. Requests go to the core topic, where the peer's engine
 * subscription calls offered(). Every other remote operation goes to the remote topic. The fixture
 * links the peers after both are built and cuts the link before destroying sessions, and tests use
 * waitFor wherever a message must cross a bus.
 */
#include "remote/remote_sessions.h"

#include "remote/fake_shared_desktop.h"

#include "codec/message_record.h"
#include "core/core_sender.h"
#include "core/event_codes.h"
#include "remote/remote_session.h"
#include "store/contact_store.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace telmir {

using testsupport::waitFor;

namespace {

const QString SignA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString SignB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString SignC = QStringLiteral("cccccccccccccccccccccccccccccccc"); // known to A only, never answers

// One computer: its stores, its bus (with the engine's opening of offered sessions) and its
// sessions. What it sends reaches the other peer's bus as the remote handler would post it.
struct Peer : CoreSender {
    QString own;
    ContactStore users;
    EventBus events;
    FakeScreen screen;
    FakeSharedDesktop* desktop = nullptr;
    std::unique_ptr<RemoteSessions> sessions;
    SubscriptionHandle engine;
    Peer* other = nullptr;
    // When set, sendToContact still records messages but stops forwarding them; teardown sets it
    // so sessions closed then do not reach the other peer.
    bool cut = false;
    // Every operation handed to sendToContact with its target sign, forwarded or not; tests
    // compare its tail or a slice of it.
    std::vector<std::pair<Operation, QString>> sent;
    std::vector<std::pair<QString, QString>> notices;
    // Each value emitted by sharingChanged, in order, so a test can check both the start and the
    // end of sharing.
    std::vector<bool> sharingChanges;

    Peer(const QString& ownSign, const QStringList& contacts) : own(ownSign)
    {
        // The own sign is added too, and every record is marked online on the loopback address
        // with a nickname made from its sign's first character.
        for (const QString& sign : QStringList {ownSign} + contacts) {
            users.add(sign);
            users.modify(sign, [&](ContactRecord& record) {
                record.setNickName(sign.left(1).toUpper());
                record.setLanIp("127.0.0.1");
                record.setStatus(StatusOnline);
            });
        }
        auto owned = std::make_unique<FakeSharedDesktop>(screen);
        // The raw pointer lets tests read the fake desktop's counters and flip screenHere after
        // ownership passes to RemoteSessions; it is valid only while sessions lives.
        desktop = owned.get();
        RemoteSessions::Hooks hooks;
        hooks.notice = [this](const QString& sign, const QString& text) { notices.emplace_back(sign, text); };
        sessions = std::make_unique<RemoteSessions>(RemoteSessions::Context {users, *this, events, own, "127.0.0.1"},
                                                    std::move(hooks), std::move(owned));
        QObject::connect(sessions.get(), &RemoteSessions::sharingChanged,
                         [this](bool sharing) { sharingChanges.push_back(sharing); });
        // Stands in for the engine: an evRemoteRequest on the core topic opens an offered session
        // keyed by the sender's sign. The handle is kept so the destructor can unsubscribe.
        engine = events.subscribe(tcCore, {}, [this](const Event& data) {
            if (data.code == evRemoteRequest)
                sessions->offered(data.key);
        });
        events.setStatus(true);
    }
    ~Peer() override { events.unsubscribe(engine); }

    void sendToAddress(const QString&, const QString&) override { }
    void sendToContact(const QString& record, const QString& sign) override
    {
        const MessageRecord read = MessageRecord::fromText(record);
        sent.emplace_back(Operation(read.operation()), sign);
        // Messages to C, to any sign other than the linked peer, or sent after the link is cut are
        // recorded but not delivered.
        if (cut || !other || sign != other->own)
            return;
        // The event code is the operation's offset from Operation::RemoteRequest added to
        // evRemoteRequest, so the two sequences must stay in the same order; the operation one
        // past RemoteRequest becomes evRemoteRequest + 1.
        const int code = evRemoteRequest + (read.operation() - int(Operation::RemoteRequest));
        // Only the request goes to the other peer's core, where its engine subscription picks it
        // up; the rest go straight to the remote topic.
        if (code == evRemoteRequest)
            other->events.postToCore(code, own, record);
        else
            other->events.post(tcRemote, code, own, record);
    }
    RemoteSession* with(const QString& sign) const { return sessions->find(sign); }
};

class RemoteSessionsTest : public ::testing::Test {
protected:
    // A knows B and C, while B knows only A, so only A can address C.
    Peer a {SignA, {SignB, SignC}};
    Peer b {SignB, {SignA}};

    // Linking happens here because each peer needs the other's address, which exists only once
    // both members are constructed.
    RemoteSessionsTest()
    {
        a.other = &b;
        b.other = &a;
    }
    ~RemoteSessionsTest() override
    {
        // Cutting first means the stops produced while sessions are destroyed are only recorded;
        // A's sessions go before B's.
        a.cut = b.cut = true;
        a.sessions.reset();
        b.sessions.reset();
    }
    // A asks B, B accepts: A shares its screen with B.
    void shareAWithB()
    {
        ASSERT_EQ(a.sessions->request(SignB), RemoteVerdict::Start);
        // B's session exists only once A's request has crossed B's bus, so it is awaited before B
        // can accept.
        ASSERT_TRUE(waitFor([&] { return b.with(SignA) != nullptr; }));
        b.with(SignA)->accept();
        // A counts as sharing only after B's accept has come back across A's bus, so both sides
        // are awaited.
        ASSERT_TRUE(waitFor([&] { return a.sessions->sharing() && b.with(SignA)->running(); }));
    }
};

} // namespace

TEST_F(RemoteSessionsTest, ARequestOpensOneSessionEachSideAndTheAnswerStartsSharing)
{
    shareAWithB();
    EXPECT_TRUE(a.with(SignB)->requester());
    EXPECT_FALSE(b.with(SignA)->requester());
    EXPECT_EQ(a.screen.starts, 1);
    EXPECT_EQ(a.desktop->deliveries, 1) << "the screen's updates go to the sharing session";
    EXPECT_EQ(b.desktop->deliveries, 0);
    EXPECT_EQ(a.sharingChanges, std::vector<bool> {true});
    EXPECT_TRUE(b.sharingChanges.empty()) << "the assistant shares nothing";
    // A second request to the same contact is refused while the first session lives.
    EXPECT_EQ(a.sessions->request(SignB), RemoteVerdict::Busy) << "one session per contact";

    // Closing from B's side: the stop crosses to A, which ends its session, stops the screen and
    // reports sharing false.
    b.sessions->close(SignA);
    ASSERT_TRUE(waitFor([&] { return a.sessions->empty(); }));
    EXPECT_EQ(a.sharingChanges, (std::vector<bool> {true, false}));
    EXPECT_EQ(a.screen.stops, 1);
    EXPECT_EQ(b.sent.back().first, Operation::RemoteStop);
    // Called on the class rather than on a session, so this also checks that nothing in the
    // process is left sharing.
    EXPECT_FALSE(RemoteSession::sharingActive());
}

TEST_F(RemoteSessionsTest, ThisScreenGoesToOneSessionAndAnOfferWhileSharingIsRefused)
{
    // Each case prepares A, acts once toward C, and gives the expected verdict, the single notice
    // A shows for C, and the one message A sends C, if any.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<RemoteVerdict()> act;
        RemoteVerdict verdict;
        const char* notice; // to C
        std::optional<Operation> sentToC;
    };
    const Case cases[] = {
        {"a request while another waits",
         [&] {
             a.sessions->request(SignB);
             waitFor([&] { return b.with(SignA) != nullptr; }); // as the request arrives, not before
         },
         [&] { return a.sessions->request(SignC); }, RemoteVerdict::Busy, " 远程协助正在使用中", std::nullopt},
        {"a request while sharing", [&] { shareAWithB(); }, [&] { return a.sessions->request(SignC); },
         RemoteVerdict::Busy, " 远程协助正在使用中", std::nullopt},
        {"an offer while sharing", [&] { shareAWithB(); }, [&] { return a.sessions->offered(SignC); },
         RemoteVerdict::Busy, "远程协助正在使用中!", Operation::RemoteRefuse},
        {"a request to an offline contact",
         [&] { a.users.modify(SignC, [](ContactRecord& c) { c.setStatus(StatusOffline); }); },
         [&] { return a.sessions->request(SignC); }, RemoteVerdict::Offline, " 对方已经下线远程协助无法回应",
         std::nullopt},
        {"a request without a screen", [&] { a.desktop->screenHere = false; },
         [&] { return a.sessions->request(SignC); }, RemoteVerdict::NoScreen,
         "这台电脑没有可共享的 X11 桌面，无法请求远程协助。", std::nullopt},
    };
    // The cases share one fixture and run in order, so each ends by closing A's session with B,
    // bringing C back online and restoring the screen.
    for (const Case& c : cases) {
        c.setUp();
        // Notices are cleared and the sent count taken after setUp, so only what act produces is
        // compared.
        a.notices.clear();
        const std::size_t sentBefore = a.sent.size();
        EXPECT_EQ(c.act(), c.verdict) << c.name;
        // A refused request or offer never leaves a session for C.
        EXPECT_EQ(a.with(SignC), nullptr) << c.name;
        EXPECT_EQ(a.notices, (std::vector<std::pair<QString, QString>> {{SignC, c.notice}})) << c.name;
        std::vector<std::pair<Operation, QString>> expected;
        if (c.sentToC)
            expected.emplace_back(*c.sentToC, SignC);
        // Slices the messages sent since the snapshot; only the refused offer sends anything, a
        // refusal to C.
        EXPECT_EQ(std::vector(a.sent.begin() + std::ptrdiff_t(sentBefore), a.sent.end()), expected) << c.name;

        // In the cases whose setUp never reached B, B has no session with A and the wait is met at
        // once.
        a.sessions->close(SignB);
        ASSERT_TRUE(waitFor([&] { return !b.with(SignA); })) << c.name;
        a.users.modify(SignC, [](ContactRecord& contact) { contact.setStatus(StatusOnline); });
        a.desktop->screenHere = true;
    }
    // Once every case has been undone, a request to C starts.
    EXPECT_EQ(a.sessions->request(SignC), RemoteVerdict::Start) << "free again";
}

TEST_F(RemoteSessionsTest, AContactGoingOfflineEndsItsSessionWithoutTellingIt)
{
    shareAWithB();
    // Only B's store changes; the evContactChanged event posted next is what B's sessions react
    // to.
    b.users.modify(SignA, [](ContactRecord& c) { c.setStatus(StatusOffline); });
    b.events.postToAll(evContactChanged, SignA);
    ASSERT_TRUE(waitFor([&] { return b.sessions->empty(); }));
    EXPECT_EQ(b.notices, (std::vector<std::pair<QString, QString>> {{SignA, "对方下线了，强行中止远程协助！"}}));
    // B's last message is still its accept, so ending the session sent no stop to the offline A.
    EXPECT_EQ(b.sent.back().first, Operation::RemoteAccept) << "nothing sent to an offline peer";

    // Another contact's change leaves A's session alone.
    a.events.postToAll(evContactChanged, SignC);
    // Delivers the posted change before the check, so the assertion sees its effect.
    a.events.deliverAll();
    EXPECT_NE(a.with(SignB), nullptr);
}

TEST_F(RemoteSessionsTest, TheStopKeyEndsTheSharingSessionOnly)
{
    a.events.postToAll(evRemoteStopKey);
    a.events.deliverAll();
    // With no sharing session the stop key does nothing and A sends no message.
    EXPECT_TRUE(a.sent.empty()) << "nothing shared: the key does nothing";

    ASSERT_EQ(a.sessions->offered(SignC), RemoteVerdict::Start); // A may help C while it shares
    shareAWithB();
    a.events.postToAll(evRemoteStopKey);
    // The key ends only the sharing session with B, on both sides; the offered session with C,
    // where A assists, survives.
    ASSERT_TRUE(waitFor([&] { return !a.with(SignB) && !b.with(SignA); }));
    EXPECT_NE(a.with(SignC), nullptr);
    EXPECT_EQ(a.sent.back(), std::make_pair(Operation::RemoteStop, SignB));
    EXPECT_EQ(b.notices.back().second, "对方停止了远程协助！");
    EXPECT_EQ(a.sharingChanges, (std::vector<bool> {true, false}));
    // Once nothing is shared, stopSharing reports false.
    EXPECT_FALSE(a.sessions->stopSharing());
}

} // namespace telmir
