// Remote assistance on the desktop, from the chat window to the wire: a real engine on
// 127.0.0.1 and, as the contact, a bare session on 127.0.0.7 that talks to it over the core
// port and its own channel.
#include "chat/chat_window.h"
#include "chat/chat_window_hooks.h"
#include "codec/message_record.h"
#include "codec/share.h"
#include "codec/wire_text.h"
#include "core/chat_session.h"
#include "core/core_sender.h"
#include "core/event_codes.h"
#include "core/hotkey_values.h"
#include "core/service_registry.h"
#include "fake_hot_key_backend.h"
#include "mainwindow/desktop_front_end.h"
#include "mainwindow/desktop_hot_keys.h"
#include "remote/fake_shared_desktop.h"
#include "remote/remote_session.h"
#include "remote/remote_sessions.h"
#include "remoteview/desktop_remote.h"
#include "remoteview/remote_pane.h"
#include "running_engine.h"
#include "support/qstring_printer.h"
#include "widgets/click_label.h"

#include <QPointer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telmir {

using testsupport::waitFor;

namespace {

const QString FarSign = QStringLiteral("fafafafafafafafafafafafafafafafa");
const QString FarAddress = QStringLiteral("127.0.0.7");

// The contact: its own store and one session, reached through a UDP socket on its address
// at the engine's core port, as a peer on another computer would be.
class FarPeer : public CoreSender {
public:
    // The contact's own view of both users, so its session can resolve names and addresses.
    ContactStore users;
    FakeScreen screen;
    std::unique_ptr<RemoteSession> session;
    std::vector<int> received; // operations from the engine
    std::vector<QString> notices;
    bool viewerOpened = false;

    // Both users are added to the far store with their addresses. The socket is bound to the
    // contact's address at the engine's core port, so datagrams the engine sends to the contact's
    // LAN IP arrive here.
    FarPeer(quint16 corePort) : corePort_(corePort)
    {
        for (const QString& sign : {FarSign, ownSign}) {
            users.add(sign);
            users.modify(sign, [&](ContactRecord& c) {
                c.setNickName(sign == FarSign ? "FAR" : "ME");
                c.setLanIp(sign == FarSign ? FarAddress : QStringLiteral("127.0.0.1"));
                c.setStatus(StatusOnline);
            });
        }
        // Non-blocking, so pump returns once the socket is drained.
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in address = at(FarAddress, corePort_);
        // Binding to a second loopback address can fail, and the fixture asserts on it.
        bound_ = ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~FarPeer() override
    {
        session.reset();
        ::close(socket_);
    }
    bool bound() const { return bound_; }

    // The requester passes its screen to share; the assistant's session gets none.
    void open(bool requester)
    {
        RemoteSession::Hooks hooks;
        hooks.notice = [this](const QString& text) { notices.push_back(text); };
        session = std::make_unique<RemoteSession>(users, *this, FarSign, ownSign, requester, FarAddress, hooks,
                                                  requester ? &screen : nullptr);
        QObject::connect(session.get(), &RemoteSession::viewerOpened, [this] { viewerOpened = true; });
        session->begin();
    }
    // Reads what the engine sent and hands the session its answers, as the remote handler
    // and the bus would; a request opens the assistant's session.
    void pump()
    {
        // 65536 bytes holds any UDP datagram.
        char buffer[65536];
        for (;;) {
            const ssize_t length = ::recv(socket_, buffer, sizeof buffer, 0);
            // Nothing waiting (recv gives -1 on a non-blocking socket) or an error ends the pump.
            if (length <= 0)
                return;
            const QString text = decodeWireText(buffer, length);
            const MessageRecord record = MessageRecord::fromText(text);
            // Only remote-assistance records matter; anything else the engine sends is skipped.
            if (record.function() != int(Function::RemoteAssistance))
                continue;
            received.push_back(record.operation());
            // Maps an operation to its event by offset from the request, so RemoteRequest gives
            // evRemoteRequest and the operation after it gives evRemoteRequest + 1. This relies on
            // both sequences having the same order.
            const int code = evRemoteRequest + (record.operation() - int(Operation::RemoteRequest));
            // A request with no session open makes this side the assistant.
            if (code == evRemoteRequest && !session)
                open(false);
            else if (session)
                session->handleEvent(Event {code, tcRemote, ownSign, text});
        }
    }
    // Pumps first, then searches everything ever received, so once true it stays true.
    bool got(Operation operation)
    {
        pump();
        return std::find(received.begin(), received.end(), int(operation)) != received.end();
    }

    // Address-only sends are dropped; the engine is reached through sendToContact.
    void sendToAddress(const QString&, const QString&) override { }
    void sendToContact(const QString& record, const QString&) override
    {
        const QByteArray datagram = encodeWireText(record);
        sockaddr_in engine = at(QStringLiteral("127.0.0.1"), corePort_);
        ::sendto(socket_, datagram.constData(), std::size_t(datagram.size()), 0, reinterpret_cast<sockaddr*>(&engine),
                 sizeof engine);
    }

private:
    // An IPv4 address with the port in network byte order.
    static sockaddr_in at(const QString& host, quint16 port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
        return address;
    }
    quint16 corePort_;
    int socket_ = -1;
    bool bound_ = false;
};

class DesktopRemoteTest : public RunningEngine {
protected:
    std::unique_ptr<ChatSessions> chats;
    std::unique_ptr<DesktopFrontEnd> frontEnd;
    FakeScreen screen; // this computer's
    std::unique_ptr<DesktopRemote> remote;
    std::unique_ptr<FarPeer> far;

    void SetUp() override
    {
        RunningEngine::SetUp();
        // The engine must know the contact and its address to route datagrams to the far socket.
        core.users().add(FarSign);
        core.users().modify(FarSign, [](ContactRecord& c) {
            c.setNickName("FAR");
            c.setGroupName(defaultGroupName);
            c.setLanIp(FarAddress);
            c.setStatus(StatusOnline);
        });
        // The wiring order matters: chats, then the front end that shows them, then its
        // registration, then the remote side sharing this computer's fake screen.
        chats = std::make_unique<ChatSessions>(core.handlerContext());
        frontEnd = std::make_unique<DesktopFrontEnd>(*chats);
        frontEnd->setCore(&core);
        services.frontEnd = frontEnd.get();
        remote = std::make_unique<DesktopRemote>(core, *chats, nullptr, std::make_unique<FakeSharedDesktop>(screen));
        frontEnd->setRemote(remote.get());
        far = std::make_unique<FarPeer>(core.corePort());
        ASSERT_TRUE(far->bound());
    }
    void TearDown() override
    {
        // Torn down in reverse. The peer goes first so nothing more arrives, and the talk forms
        // close before the remote side and the front end they use.
        far.reset();
        closeAllTalkForms();
        frontEnd->setRemote(nullptr);
        remote.reset();
        services.frontEnd = nullptr;
        frontEnd.reset();
        chats.reset();
        RunningEngine::TearDown();
    }
    RemotePane* pane() const
    {
        // Null when no chat window is open for the contact or it holds no pane.
        ChatWindowFrame* window = findTalkForm(FarSign);
        return window ? window->findChild<RemotePane*>() : nullptr;
    }
    static void click(QWidget* parent, const QString& caption)
    {
        // Emits clicked on every label whose text or tooltip matches, as a user's click would.
        for (ClickLabel* label : parent->findChildren<ClickLabel*>())
            if (label->text() == caption || label->toolTip() == caption)
                emit label->clicked();
    }
};

} // namespace

TEST_F(DesktopRemoteTest, ARequestShowsThePaneAcceptOpensTheViewerAndStopClosesBoth)
{
    // The contact asks for assistance; this side is the one offered help.
    far->open(true);
    ASSERT_TRUE(waitFor([&] { return pane() != nullptr; })) << "the request opens the chat with its pane";
    EXPECT_TRUE(pane()->acceptShown());
    EXPECT_EQ(pane()->infoText(), "好友 FAR 请求您进行远程协助，您确认接受吗？");

    click(pane(), "接受");
    // The engine's accept has reached the peer and its session is running.
    ASSERT_TRUE(waitFor([&] { return far->got(Operation::RemoteAccept) && far->session->running(); }));
    ASSERT_TRUE(waitFor([&] { return pane()->viewer() && pane()->viewer()->isVisible(); }));
    // A QPointer, to see whether the viewer is destroyed with its pane.
    QPointer<RemoteViewer> viewer = pane()->viewer();
    EXPECT_EQ(viewer->windowTitle(), "FAR 远程协助中");
    // The contact's screen started once, since the contact is the one sharing.
    EXPECT_EQ(far->screen.starts, 1);
    EXPECT_FALSE(remote->sessions().sharing()) << "the assistant shares nothing";

    click(pane(), "取消");
    // The stop went out on the wire and the pane closed.
    ASSERT_TRUE(waitFor([&] { return far->got(Operation::RemoteStop) && !pane(); }));
    EXPECT_TRUE(viewer.isNull()) << "the viewer goes with its pane";
    EXPECT_TRUE(remote->sessions().empty());
    ASSERT_TRUE(waitFor([&] { return !far->notices.empty(); }));
    EXPECT_EQ(far->notices, std::vector<QString> {"对方停止了远程协助！"});
}

TEST_F(DesktopRemoteTest, TheChatButtonAsksAndTheStopKeyEndsTheSharing)
{
    DesktopLog log;
    auto owned = std::make_unique<FakeBackend>(log);
    // The raw pointer is kept before ownership moves into keys, so presses can be faked later.
    FakeBackend* backend = owned.get();
    GlobalHotKeys keys(std::move(owned));
    keys.setActive(true);
    // Routes each pressed key to the desktop's hot-key handler.
    keys.onHotKey = [&](int index) { sysHotKeyHotKey(keys, index); };
    settings.remotestopkey = 16384 + 32768 + 83; // Ctrl+Alt+S
    registerHotKeys(keys);
    // The stop key is registered only while this computer shares its screen.
    followRemoteSharing(keys, remote->sessions());
    ASSERT_EQ(keys.count(), 2) << "not registered while nothing is shared";

    ChatWindow* window = openTalkForm(FarSign, *chats);
    ASSERT_NE(window, nullptr);
    // This side asks the contact; the pane then offers only cancelling.
    click(window, "远程协助对方");
    ASSERT_TRUE(waitFor([&] { return far->got(Operation::RemoteRequest) && far->session; }));
    ASSERT_NE(pane(), nullptr);
    EXPECT_EQ(pane()->closeCaption(), "取消");
    EXPECT_FALSE(pane()->acceptShown());

    // The contact accepts, so this side becomes the one that shares.
    far->session->accept();
    ASSERT_TRUE(waitFor([&] {
        far->pump();
        return far->viewerOpened && remote->sessions().sharing();
    }));
    EXPECT_EQ(screen.starts, 1);
    ASSERT_EQ(keys.count(), 3);
    HotKeyItem item;
    // The third item, index 2, is the stop key added for the sharing.
    keys.getItem(2, item);
    EXPECT_EQ(item.name, remoteStopHotKeyName);
    EXPECT_EQ(item.modifiers, hkCtrl | hkAlt);
    EXPECT_EQ(log.registered.count(2), 1u);

    // Fakes a press of the stop key.
    backend->pressed(2);
    ASSERT_TRUE(waitFor([&] { return far->got(Operation::RemoteStop) && !pane(); }));
    EXPECT_FALSE(remote->sessions().sharing());
    EXPECT_EQ(screen.stops, 1);
    EXPECT_EQ(keys.count(), 2) << "the stop key is let go with the sharing";
    EXPECT_EQ(log.registered.count(2), 0u);
}

} // namespace telmir
