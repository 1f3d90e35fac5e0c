/*
 * Runs two media handlers against each other in one process to check a video chat session from
 * request to end. Each Side implements CoreSender by parsing an outgoing record and handing it
 * straight to the other side's MediaHandler. That handler posts the media event that makes the
 * receiver open its own MediaSession. The fixture links the two sides, opens A as initiator, lets
 * B accept, and pumps Qt events until both sessions run. Each test then ends the session one way
 * and checks what each side sent, which notice each showed, and that no session stays busy.
 */
#include "codec/message_record.h"
#include "core/contact_admission.h"
#include "core/core_sender.h"
#include "core/event_codes.h"
#include "core/handler_context.h"
#include "core/handler_values.h"
#include "core/media_handler.h"
#include "media/media_session.h"
#include "media/test_pattern.h"
#include "media/video_capture.h"
#include "store/contact_store.h"
#include "store/history_store.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace telmir {
namespace {

using testsupport::waitFor;

// One program of a video chat: its stores, its bus, its media handler and its capture. What it
// sends to the contact goes straight into the other side's handler, as the analyzer would
// hand it over.
struct Side : CoreSender {
    QString own;
    QString peer;
    // Set by the fixture once both sides exist; sendToContact dereferences it, so a Side must not
    // send before then.
    Side* other = nullptr;
    ContactStore users;
    HistoryStore chats;
    EventBus events;
    SharedHandlerValues values;
    ContactAdmission admission;
    HandlerContext context {users, chats, events, *this, values, admission};
    MediaHandler handler {context};
    VideoCapture capture;
    // Texts the session reports for its contact through the callback given in open, kept in order.
    std::vector<QString> notices;
    // Operation of every record sent to the peer, lost ones included; it is never cleared between
    // cases.
    std::vector<Operation> sent;
    bool unreachable = false; // records to the peer are lost
    std::unique_ptr<MediaSession> session;
    // Set by onClosed and cleared only by the tests themselves.
    bool closed = false;
    // Guards peerCounters, which the picture callback fills while the tests read it through
    // pictures().
    std::mutex mutex;
    std::vector<int> peerCounters; // frame numbers read from the peer's decoded pictures

    Side(const QString& ownSign, const QString& peerSign) : own(ownSign), peer(peerSign)
    {
        for (const QString& sign : {own, peer}) {
            users.add(sign);
            users.modify(sign, [&](ContactRecord& record) {
                record.setNickName(sign.left(4));
                record.setGroupName(defaultGroupName);
                record.setStatus(StatusOnline);
                record.setLanIp("127.0.0.1");
            });
        }
        // The handler reads its own sign from the shared values, so this snapshot must be set
        // before any record is analyzed.
        HandlerValues snapshot;
        snapshot.ownSign = own;
        values.set(snapshot);
        events.setStatus(true);
        // A media request from the peer opens this side's session as non-initiator; events keyed
        // to any other sign are ignored.
        events.subscribe(tcCore, {}, [this](const Event& data) {
            if (data.code == evMediaRequest && data.key == peer)
                open(false);
        });
    }
    ~Side() override { session.reset(); }

    // Records sent by bare address are discarded here.
    void sendToAddress(const QString&, const QString&) override { }
    // The record is parsed back as the analyzer would receive it, so the session's output is
    // checked in wire form. Delivery is synchronous, so the other side may answer before this call
    // returns.
    void sendToContact(const QString& record, const QString& sign) override
    {
        ASSERT_EQ(sign, peer);
        const MessageRecord parsed = MessageRecord::fromText(record);
        // Recorded before delivery, so records lost while unreachable still appear in sent.
        sent.push_back(Operation(parsed.operation()));
        EXPECT_EQ(parsed.text(u"UserSign"), own);
        if (!unreachable)
            other->handler.analyze(parsed);
    }

    void open(bool initiator)
    {
        MediaServices services {users,
                                events,
                                *this,
                                capture,
                                own,
                                QStringLiteral("127.0.0.1"),
                                [this](const QString& sign, const QString& text) {
                                    // Every notice must concern this side's own contact.
                                    EXPECT_EQ(sign, peer);
                                    notices.push_back(text);
                                }};
        session = std::make_unique<MediaSession>(services, peer, initiator);
        // Dropping the session makes state() report Ended and lets a later open start a fresh one,
        // which the repeated cases rely on.
        session->onClosed = [this] {
            closed = true;
            session.reset();
        };
        session->onPeerPicture = [this](const QImage& picture) {
            std::lock_guard lock(mutex);
            // A picture whose counter cannot be read is stored as -1, which the ordering checks
            // then catch.
            peerCounters.push_back(TestPattern::readCounter(picture).value_or(-1));
        };
    }
    std::size_t pictures()
    {
        std::lock_guard lock(mutex);
        return peerCounters.size();
    }
    // With no session the side counts as Ended, so a closed side and one never opened look the
    // same.
    MediaSession::State state() const { return session ? session->state() : MediaSession::State::Ended; }
};

class MediaSessionTest : public ::testing::Test {
protected:
    // b's own sign is a's peer, and the other way round.
    Side a {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"};
    Side b {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};

    MediaSessionTest()
    {
        a.other = &b;
        b.other = &a;
    }
    ~MediaSessionTest() override
    {
        // while both sides can still hear the answers
        a.session.reset();
        // a's session goes first so its closing record still reaches b's handler. Left to member
        // destruction, b would be torn down before a.
        b.session.reset();
    }

    // Events queued on the Qt loop are delivered only while processEvents runs, so each poll pumps
    // them before testing the condition.
    static bool settle(const std::function<bool()>& condition)
    {
        return waitFor([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }

    // A asks, B's side opens.
    void requestFromA()
    {
        // A's request reaches B's handler at once through sendToContact, but B opens its session
        // from a bus event, hence the wait.
        a.open(true);
        ASSERT_TRUE(settle([&] { return b.session != nullptr; }));
        EXPECT_EQ(a.state(), MediaSession::State::Waiting);
        EXPECT_EQ(b.state(), MediaSession::State::Waiting);
    }
    void run()
    {
        requestFromA();
        acceptOnB();
    }
    void acceptOnB()
    {
        b.session->accept();
        // The pointer checks come first because a side that closes resets its session.
        ASSERT_TRUE(settle([&] { return a.session && a.session->running() && b.session && b.session->running(); }));
    }
};

TEST_F(MediaSessionTest, BothSidesDecodeTheOtherAndAStopEndsBoth)
{
    run();
    // A's list holds its request followed by an accept of its own, while B sends only its accept.
    EXPECT_EQ(a.sent, (std::vector<Operation> {Operation::MediaRequest, Operation::MediaAccept}));
    EXPECT_EQ(b.sent, (std::vector<Operation> {Operation::MediaAccept}));
    // Ten decoded pictures on each side show video flowing both ways.
    ASSERT_TRUE(settle([&] { return a.pictures() >= 10 && b.pictures() >= 10; }));
    for (Side* side : {&a, &b}) {
        std::lock_guard lock(side->mutex);
        const std::vector<int>& counters = side->peerCounters;
        // Strictly growing counters mean each side sees the other's frames in order with no
        // repeats; gaps are allowed.
        for (std::size_t i = 1; i < counters.size(); ++i)
            EXPECT_GT(counters[i], counters[i - 1]) << "picture " << i;
        // -1 would mean the first picture's counter could not be read.
        EXPECT_GE(counters.front(), 0);
    }
    const MediaSession::Statistics stats = a.session->statistics();
    EXPECT_GT(stats.sent, 0u);
    EXPECT_GT(stats.received, 0u);
    EXPECT_TRUE(a.capture.running());

    b.session->close(); // B stops
    ASSERT_TRUE(settle([&] { return a.closed && b.closed; }));
    // B, the side that stopped, sends MediaStop as its last record.
    EXPECT_EQ(b.sent.back(), Operation::MediaStop);
    EXPECT_EQ(b.notices, std::vector<QString> {medianotice::YouStopped});
    EXPECT_EQ(a.notices, std::vector<QString> {medianotice::PeerStopped});
    EXPECT_EQ(a.sent.size(), 2u); // an ended session does not answer
    EXPECT_FALSE(a.capture.running());
    EXPECT_FALSE(b.capture.running());
    // busy() is asked of the class, so false means neither side's session still holds it.
    EXPECT_FALSE(MediaSession::busy());
}

TEST_F(MediaSessionTest, EachEndTellsBothSides)
{
    struct Case {
        const char* what;
        bool accepted;      // B accepted before the end
        bool aEnds;         // A closes (else B)
        Operation answer;   // what the closing side sends
        QString closerText; // the notice on the closing side
        QString peerText;   // the notice on the other side
    };
    const std::vector<Case> cases = {
        {"receiver refuses", false, false, Operation::MediaRefuse, medianotice::YouRefused, medianotice::PeerRefused},
        {"initiator cancels", false, true, Operation::MediaCancel, medianotice::YouCancelled,
         medianotice::PeerCancelled},
        {"initiator stops", true, true, Operation::MediaStop, medianotice::YouStopped, medianotice::PeerStopped},
    };
    // The sides are reused across cases. Notices and closed flags are reset here, but sent keeps
    // growing, so only its last entry is compared.
    for (const Case& c : cases) {
        a.notices.clear();
        b.notices.clear();
        a.closed = b.closed = false;
        requestFromA();
        // Without an accept, the close happens while both are still Waiting, which decides between
        // refuse or cancel and stop.
        if (c.accepted)
            acceptOnB();
        Side& closer = c.aEnds ? a : b;
        Side& peer = c.aEnds ? b : a;
        closer.session->close();
        ASSERT_TRUE(settle([&] { return a.closed && b.closed; })) << c.what;
        EXPECT_EQ(closer.sent.back(), c.answer) << c.what;
        EXPECT_EQ(closer.notices, std::vector<QString> {c.closerText}) << c.what;
        EXPECT_EQ(peer.notices, std::vector<QString> {c.peerText}) << c.what;
        EXPECT_FALSE(MediaSession::busy()) << c.what;
    }
    // the refused receiver never started the capture, so the initiator's own start was its first
    EXPECT_EQ(a.capture.startCount(), 0);
}

TEST_F(MediaSessionTest, PeerGoingOfflineEndsTheSessionWithoutAnswer)
{
    run();
    const std::size_t sentBefore = a.sent.size();
    // Only A's copy of the contact goes offline, and only A's bus hears of it; B gets nothing.
    a.users.modify(a.peer, [](ContactRecord& record) { record.setStatus(StatusOffline); });
    a.events.postToAll(evContactChanged, a.peer);
    ASSERT_TRUE(settle([&] { return a.closed; }));
    EXPECT_EQ(a.notices, std::vector<QString> {medianotice::PeerWentOffline});
    // A sends nothing to a contact it now sees as offline.
    EXPECT_EQ(a.sent.size(), sentBefore);
    EXPECT_FALSE(b.closed); // B learns of it by its own presence news or the channel timing out
}

TEST_F(MediaSessionTest, AVanishedPeerEndsTheSessionWhenTheChannelTimesOut)
{
    run();
    b.unreachable = true; // its stop never arrives, and its channel goes quiet
    // With unreachable set, B's closing record is lost, so A can only notice through the channel
    // going quiet.
    b.session.reset();
    // The channel timeout is long, so this wait gets 60 seconds instead of the default.
    ASSERT_TRUE(waitFor(
        [&] {
            QCoreApplication::processEvents();
            return a.closed;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(a.notices, std::vector<QString> {medianotice::ChannelLost});
    EXPECT_EQ(a.sent.size(), 2u); // the channel is gone: no stop is sent either
}

// A request costs no socket before it is answered, and records of the contact from another
// address count for nothing.
TEST_F(MediaSessionTest, AWaitingRequestHasNoChannelAndHearsOnlyItsContactsAddress)
{
    requestFromA();
    // Zero ports while Waiting show that no socket is open before the answer.
    EXPECT_EQ(a.session->channelPort(), 0);
    EXPECT_EQ(b.session->channelPort(), 0);
    MessageRecord forged = MessageRecord::fromText(
        MessageBuilder(Function::Media, Operation::MediaRefuse).set(u"UserSign", b.own).text());
    ASSERT_TRUE(forged.setText(u"Lanip", "127.0.0.99"));
    // Fed straight into A's handler, so nothing passes through sendToContact or lands in b.sent.
    a.handler.analyze(forged);
    // The condition never holds; the call only spends 300 ms so that any event the forged record
    // caused has arrived.
    waitFor([] { return false; }, std::chrono::milliseconds(300)); // the event is delivered
    EXPECT_EQ(a.state(), MediaSession::State::Waiting);
    EXPECT_TRUE(a.notices.empty());
    acceptOnB();
    EXPECT_GT(a.session->channelPort(), 0);
    EXPECT_GT(b.session->channelPort(), 0);
}

TEST_F(MediaSessionTest, NotSendingVideoStopsThePeersPictureButNotThePreview)
{
    run();
    ASSERT_TRUE(settle([&] { return b.pictures() >= 3; }));
    a.session->setSendVideo(false);
    QCoreApplication::processEvents();
    // Snapshot taken right after video sending is switched off.
    const std::uint64_t sent = a.session->statistics().sent;
    const QImage preview = a.session->lastOwnPicture();
    // The local preview keeps changing, so capture goes on for A's own picture.
    ASSERT_TRUE(settle([&] { return a.session->lastOwnPicture() != preview; }));
    // Ten captured frames beyond the sent count would have been sent by now had sending continued.
    ASSERT_TRUE(settle([&] { return a.capture.framesCaptured() > 10 + sent; }));
    EXPECT_LE(a.session->statistics().sent, sent + 1); // one may have been on its way
}

} // namespace
} // namespace telmir
