/*
 * Runs two RemoteSession objects against each other in one process: a requester whose screen is
 * shared and an assistant who views and controls it. Each Side owns a contact store, a fake
 * screen, fake input and a Wire. The Wire turns sent records into events and posts them to the
 * other side's session on the event loop, so tests make progress by waiting with waitFor. The
 * cases cover the accept handshake, update flow control, input and clipboard, the repeated first
 * refresh, every way of ending, peer loss and checks on incoming records.
 */
#include "remote/remote_session.h"

#include "codec/message_record.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/contact_store.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace telmir {

using testsupport::waitFor;

namespace {

// Stands in for the captured screen: it captures a fixed 64 × 48 area, reports the pointer at (3,
// 4), and counts starts, stops, ready calls and colour levels for the tests to compare.
class FakeScreen : public ScreenShare {
public:
    int starts = 0;
    int stops = 0;
    int ready = 0;
    std::vector<int> levels;
    ScreenRect startCapture() override
    {
        ++starts;
        return {0, 0, 64, 48};
    }
    void stopCapture() override { ++stops; }
    void setReady() override { ++ready; }
    void setColorLevel(int level) override { levels.push_back(level); }
    void pointer(int& x, int& y) const override
    {
        x = 3;
        y = 4;
    }
};

// Records each injected key and mouse event instead of acting on it.
class FakeInput : public InputInjector {
public:
    std::vector<std::pair<int, bool>> keys;
    std::vector<std::array<int, 4>> mouse;
    void injectKey(int virtualKey, bool down) override { keys.emplace_back(virtualKey, down); }
    void injectMouse(int flags, int wheel, int x, int y) override { mouse.push_back({flags, wheel, x, y}); }
};

struct Side;

// Delivers the core-port messages of one side to the other side's session, as the handler
// and the event bus would, and remembers their operations.
class Wire : public CoreSender {
public:
    // The Side whose session receives what this side sends; the fixture sets it before any session
    // opens.
    Side* to = nullptr;
    std::vector<Operation> sent;
    bool cut = false; // messages are lost
    void sendToAddress(const QString&, const QString&) override { }
    void sendToContact(const QString& record, const QString& sign) override;
};

// One end of a session with everything it needs. The session lives in the unique_ptr and is
// destroyed either by a test or by the deferred reset that follows closePage.
struct Side {
    QString own;
    QString peer;
    ContactStore users;
    Wire wire;
    FakeScreen screen;
    FakeInput input;
    std::vector<QString> notices;
    std::vector<QString> clipboard;
    bool closed = false;
    QObject alive; // deliveries to this side end with it
    std::unique_ptr<RemoteSession> session;

    // Both signs go into this side's own store as online contacts at 127.0.0.1. The session takes
    // the peer's nickname and status from there, and records must come from that address.
    Side(const QString& ownSign, const QString& peerSign) : own(ownSign), peer(peerSign)
    {
        for (const QString& sign : {own, peer}) {
            users.add(sign);
            users.modify(sign, [&](ContactRecord& record) {
                record.setNickName(sign == own ? "ME" : "PEER");
                record.setLanIp("127.0.0.1");
                record.setStatus(StatusOnline);
            });
        }
    }
    // Opens a session in the requester or assistant role, with hooks that record notices and
    // clipboard text. begin must succeed, but a failing ASSERT here ends only this helper, not the
    // calling test.
    void open(bool requester)
    {
        RemoteSession::Hooks hooks;
        hooks.notice = [this](const QString& text) { notices.push_back(text); };
        hooks.closePage = [this] {
            closed = true;
            // The reset is posted rather than done here because closePage is called from inside
            // the session. Using alive as the context ties the posted reset to this Side's
            // lifetime.
            QTimer::singleShot(0, &alive, [this] { session.reset(); }); // the chat window frees the pane
        };
        hooks.setClipboard = [this](const QString& text) { clipboard.push_back(text); };
        session = std::make_unique<RemoteSession>(users, wire, own, peer, requester, "127.0.0.1", hooks, &screen,
                                                  &input);
        ASSERT_TRUE(session->begin());
    }
};

// Logs the operation of every record and then, unless the wire is cut, posts the record as an
// event to the other side. The event code is found by offset from RemoteRequest, so the event
// codes must keep the same order as the operations. For example, an Accept arrives as
// evRemoteRequest plus Accept's distance from Request.
void Wire::sendToContact(const QString& record, const QString&)
{
    const MessageRecord read = MessageRecord::fromText(record);
    sent.push_back(Operation(read.operation()));
    if (cut)
        return;
    const int code = evRemoteRequest + (read.operation() - int(Operation::RemoteRequest));
    Side* side = to;
    // With alive as the context, the delivery is dropped if the receiving Side is gone. The
    // session check skips it if that side's session was already reset.
    QTimer::singleShot(0, &side->alive, [side, code, record] {
        if (side->session)
            side->session->handleEvent(Event {code, tcRemote, side->peer, record});
    });
}

class RemoteSessionTest : public ::testing::Test {
protected:
    Side requester {QStringLiteral("11111111111111111111111111111111"),
                    QStringLiteral("22222222222222222222222222222222")};
    Side assistant {QStringLiteral("22222222222222222222222222222222"),
                    QStringLiteral("11111111111111111111111111111111")};

    RemoteSessionTest()
    {
        requester.wire.to = &assistant;
        assistant.wire.to = &requester;
    }
    // Cutting both wires first keeps the sessions' goodbye records from being posted while the
    // sides are torn down.
    ~RemoteSessionTest() override
    {
        requester.wire.cut = assistant.wire.cut = true;
        requester.session.reset();
        assistant.session.reset();
    }
    // Requester asks, assistant accepts, both run and the first update was asked for.
    void startRunning()
    {
        requester.open(true);
        assistant.open(false);
        assistant.session->accept();
        // Ready reaching 1 means the assistant's first refresh has arrived at the requester.
        ASSERT_TRUE(waitFor([&] { return requester.screen.ready >= 1 && assistant.session->running(); }));
    }
};

} // namespace

TEST_F(RemoteSessionTest, AcceptedSessionCarriesUpdatesInputAndClipboardOneWayEach)
{
    ScreenRect viewerScreen;
    std::vector<std::pair<QByteArray, ScreenUpdate>> updates;
    requester.open(true);
    EXPECT_EQ(requester.session->infoText(), " 远程协助等待对方确认！");
    assistant.open(false);
    EXPECT_EQ(assistant.session->infoText(), "好友 PEER 请求您进行远程协助，您确认接受吗？");
    QObject::connect(assistant.session.get(), &RemoteSession::viewerOpened,
                     [&](const ScreenRect& screen) { viewerScreen = screen; });
    QObject::connect(assistant.session.get(), &RemoteSession::updateReceived,
                     [&](const QByteArray& jpeg, const ScreenUpdate& update) { updates.emplace_back(jpeg, update); });
    assistant.session->accept();
    ASSERT_TRUE(waitFor([&] { return requester.screen.ready == 1; }))
        << "the viewer's refresh asks for the first update";
    // The requester sends Request and, after the assistant's accept, its own Accept; the assistant
    // sends only Accept. The viewer opens with the requester's 64 × 48 capture.
    EXPECT_EQ(requester.wire.sent, (std::vector {Operation::RemoteRequest, Operation::RemoteAccept}));
    EXPECT_EQ(assistant.wire.sent, (std::vector {Operation::RemoteAccept}));
    EXPECT_EQ(viewerScreen, (ScreenRect {0, 0, 64, 48}));
    EXPECT_EQ(requester.screen.starts, 1);
    EXPECT_TRUE(RemoteSession::sharingActive());
    EXPECT_EQ(requester.session->infoText(), "远程协助进行中...");

    // Only one update may be in flight, so the second send is refused while the megabyte is still
    // travelling. Each refusal and each completed delivery calls setReady, which takes the count
    // from 1 to 2 and then to 3.
    const QByteArray picture(1 << 20, 'j'); // a thousand chunks: still on its way at the next call
    ASSERT_TRUE(requester.session->sendUpdate(picture, {16, 0, 32, 16}, 9));
    EXPECT_FALSE(requester.session->sendUpdate("second", {0, 0, 16, 16})) << "one update in flight";
    EXPECT_EQ(requester.screen.ready, 2) << "a refused update makes the source ready at once";
    ASSERT_TRUE(waitFor([&] { return updates.size() == 1 && requester.screen.ready == 3; }));
    EXPECT_EQ(updates[0].first, picture);
    EXPECT_EQ(updates[0].second.rect, (ScreenRect {16, 0, 32, 16}));
    // The pointer position travels with the update, here x = 3 from the fake screen, together with
    // the cursor index passed to sendUpdate.
    EXPECT_EQ(updates[0].second.mouseLeft, 3);
    EXPECT_EQ(updates[0].second.cursorIndex, 9);

    assistant.session->sendControl(keyboardRecord(0x141, true)); // taken as one byte
    assistant.session->sendControl(mouseRecord(MouseLeftDown, 0, 20, 30));
    assistant.session->sendControl(setColorRecord(2));
    assistant.session->clipboardChanged("Text from the assistant");
    ASSERT_TRUE(waitFor([&] { return !requester.clipboard.empty(); }));
    EXPECT_EQ(requester.input.keys, (std::vector<std::pair<int, bool>> {{0x41, true}}));
    EXPECT_EQ(requester.input.mouse, (std::vector<std::array<int, 4>> {{MouseLeftDown, 0, 20, 30}}));
    EXPECT_EQ(requester.screen.levels, std::vector<int> {2});
    EXPECT_EQ(requester.clipboard, std::vector<QString> {"Text from the assistant"});

    // The received text is not echoed back (letters compared without case); the computer
    // looked at cannot drive the assistant's input or screen.
    requester.session->clipboardChanged("TEXT FROM THE ASSISTANT");
    requester.session->sendControl(keyboardRecord(0x42, true));
    requester.session->sendControl(mouseRecord(MouseRightDown, 0, 1, 1));
    requester.session->sendControl(refreshRecord());
    requester.session->clipboardChanged("Text from the requester");
    ASSERT_TRUE(waitFor([&] { return !assistant.clipboard.empty(); }));
    EXPECT_EQ(assistant.clipboard, std::vector<QString> {"Text from the requester"});
    // These empty lists and zero counts are the check that the requester's key, mouse and refresh
    // records had no effect on the assistant.
    EXPECT_TRUE(assistant.input.keys.empty());
    EXPECT_TRUE(assistant.input.mouse.empty());
    EXPECT_EQ(assistant.screen.ready, 0);
    EXPECT_EQ(assistant.screen.starts, 0);
}

// The request for the first update is one datagram: while no update comes (here the sharing
// side sends none, as if the request was lost) it goes again, and once one came it stops.
TEST_F(RemoteSessionTest, TheFirstRequestIsRepeatedUntilAnUpdateArrives)
{
    startRunning();
    std::vector<ScreenUpdate> updates;
    QObject::connect(assistant.session.get(), &RemoteSession::updateReceived,
                     [&](const QByteArray&, const ScreenUpdate& update) { updates.push_back(update); });
    // No update is sent before this point, so a second ready within five seconds can only come
    // from a repeated refresh.
    ASSERT_TRUE(waitFor([&] { return requester.screen.ready >= 2; }, std::chrono::seconds(5)))
        << "no update came: asked again";
    ASSERT_TRUE(requester.session->sendUpdate("jpeg", {0, 0, 16, 16}));
    ASSERT_TRUE(waitFor([&] { return updates.size() == 1; }));
    const int ready = requester.screen.ready;
    // The predicate never holds, so this simply waits one repeat interval plus 500 ms, giving any
    // further refresh time to show.
    waitFor([] { return false; }, std::chrono::milliseconds(RemoteSession::FirstUpdateRepeatMs + 500));
    EXPECT_EQ(requester.screen.ready, ready) << "an update came: not asked again";
}

TEST_F(RemoteSessionTest, EachEndNotifiesBothSidesOnce)
{
    struct Case {
        const char* name;
        bool running;
        std::function<void(Side& requester, Side& assistant)> end;
        const char* requesterNotice;
        const char* assistantNotice;
    };
    // Before running, the requester dropping its session cancels, and the assistant dropping its
    // session refuses. Once running, the assistant ends with an empty control record, and the
    // requester ends by dropping its session.
    const Case cases[] = {
        {"requester cancels", false, [](Side& r, Side&) { r.session.reset(); }, "您取消了远程协助！",
         "对方取消了远程协助！"},
        {"assistant refuses", false, [](Side&, Side& a) { a.session.reset(); }, "对方拒绝了您的远程协助！",
         "您拒绝了远程协助！"},
        {"assistant closes the viewer", true, [](Side&, Side& a) { a.session->sendControl({}); },
         "对方停止了远程协助！", "您停止了远程协助！"},
        {"requester stops", true, [](Side& r, Side&) { r.session.reset(); }, "您停止了远程协助！",
         "对方停止了远程协助！"},
    };
    // The sides are reused across cases, so notices are cleared but the screen counters keep
    // adding up. Equal starts and stops therefore means every capture started so far was stopped.
    for (const Case& c : cases) {
        requester.notices.clear();
        assistant.notices.clear();
        if (c.running) {
            startRunning();
        } else {
            requester.open(true);
            assistant.open(false);
        }
        c.end(requester, assistant);
        // The case destroys one session; the other session goes through its own closePage hook,
        // which resets it on the next turn of the event loop.
        ASSERT_TRUE(waitFor([&] { return !requester.session && !assistant.session; })) << c.name;
        EXPECT_EQ(requester.notices, std::vector<QString> {c.requesterNotice}) << c.name;
        EXPECT_EQ(assistant.notices, std::vector<QString> {c.assistantNotice}) << c.name;
        EXPECT_FALSE(RemoteSession::sharingActive()) << c.name;
        EXPECT_EQ(requester.screen.starts, requester.screen.stops) << c.name;
    }
}

TEST_F(RemoteSessionTest, PeerGoneOfflineOrSilentEndsTheSessionWithoutTellingIt)
{
    startRunning();
    // Only the assistant's own store learns that the peer is offline; the contact-changed event
    // makes the session check it.
    assistant.users.modify(assistant.peer, [](ContactRecord& peer) { peer.setStatus(StatusOffline); });
    assistant.session->handleEvent(Event {evContactChanged, tcAll, assistant.peer, {}});
    EXPECT_EQ(assistant.notices, std::vector<QString> {"对方下线了，强行中止远程协助！"});
    // The last operation sent is still the accept, so no stop record reaches the offline peer, and
    // the requester can end only by its channel timing out.
    EXPECT_EQ(assistant.wire.sent.back(), Operation::RemoteAccept) << "nothing sent to an offline peer";
    EXPECT_TRUE(assistant.closed);

    // The requester hears nothing more: the channel's keep-alive gives up.
    ASSERT_TRUE(waitFor([&] { return !requester.session; }, std::chrono::seconds(40)));
    EXPECT_EQ(requester.notices, std::vector<QString> {"远程协助通道超时断开！"});
    EXPECT_EQ(requester.wire.sent.back(), Operation::RemoteAccept);
    EXPECT_FALSE(RemoteSession::sharingActive());
}

// No channel before it is needed, records only from the contact's address, and a screen no
// display has ends the session.
TEST_F(RemoteSessionTest, AnAssistantOpensNoChannelBeforeItAcceptsAndTakesOnlyItsContactsRecords)
{
    requester.wire.cut = true; // the requester is played by hand here
    assistant.open(false);
    EXPECT_EQ(assistant.session->localPort(), 0) << "a waiting request costs no socket";
    // Builds a record as the requester would send it: from the peer's sign at the given address,
    // with remote port 4000 and an optional ScreenRect stream.
    const auto from = [&](Operation operation, const QString& address, const QByteArray& screen = {}) {
        MessageBuilder record(Function::RemoteAssistance, operation);
        record.set(u"UserSign", assistant.peer).set(u"Lanip", address).set(u"RemotePort", 4000);
        if (!screen.isEmpty())
            record.setStream(u"ScreenRect", screen);
        return record.text();
    };
    assistant.session->handleEvent(
        Event {evRemoteCancelled, tcRemote, assistant.peer, from(Operation::RemoteCancel, "127.0.0.9")});
    EXPECT_EQ(assistant.session->state(), RemoteSession::State::Waiting) << "not from the contact's address";
    // Accepting is what opens the local socket, which gives a nonzero port.
    assistant.session->accept();
    EXPECT_GT(assistant.session->localPort(), 0);

    // This accept comes from the right address but announces 20000 × 20000, which is not a
    // plausible screen. The assistant therefore refuses, posts a notice and closes.
    assistant.session->handleEvent(
        Event {evRemoteAccepted, tcRemote, assistant.peer,
               from(Operation::RemoteAccept, "127.0.0.1", encodeScreenRect({0, 0, 20000, 20000}))});
    EXPECT_EQ(assistant.notices, std::vector<QString> {"对方的屏幕尺寸无效，远程协助中止！"});
    EXPECT_EQ(assistant.wire.sent, (std::vector {Operation::RemoteAccept, Operation::RemoteRefuse}));
    EXPECT_TRUE(assistant.closed);
    // The check holds whether or not the deferred reset from closePage has run yet.
    EXPECT_FALSE(assistant.session && assistant.session->running());
}

} // namespace telmir
