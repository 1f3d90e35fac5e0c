#include "codec/share.h"
#include "codec/message_record.h"
#include "codec/xml_record.h"
#include "core/event_codes.h"
#include "core/front_end.h"
#include "core/presence_handler.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "store/history_store.h"
#include "store/contact_store.h"
#include "support/test_support.h"
#include "transport/udp_endpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <linux/sockios.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/time.h>

namespace telmir {

using testsupport::waitFor;

namespace {

// A running engine on 127.0.0.1 with a private home and port, its user data loaded.
class CoreFixture : public ::testing::Test {
protected:
    // Deleted together with the fixture, so each test starts with empty user data.
    QTemporaryDir home;
    // Copied when the fixture is constructed, before SetUp changes any global; TearDown writes
    // these three back.
    Settings savedSettings = settings;
    QStringList savedSubnets = subnetList;
    QString savedHome = homeFolder;
    // Picked at construction, so SetUp and any second engine in a test use the same port.
    quint16 port = testsupport::freeUdpPort();
    CoreEngine core;

    void SetUp() override
    {
        // Keeps XDG configuration lookups inside the temporary directory instead of the real
        // user's.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        homeFolder = home.path();
        initShare("127.0.0.1");
        CoreOptions options;
        options.bindAddress = "127.0.0.1";
        options.portOverride = port;
        // A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(core.start(options));
    }
    void TearDown() override
    {
        // The engine is stopped first, so the globals are restored only after it has stopped.
        core.shutdown();
        settings = savedSettings;
        subnetList = savedSubnets;
        homeFolder = savedHome;
    }

    // A contact that sends us a chat message.
    QString addContact(const QString& sign = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")
    {
        users().add(sign);
        users().modify(sign, [](ContactRecord& contact) {
            contact.setNickName("PEER");
            contact.setGroupName(defaultGroupName);
            contact.setLanIp("127.0.0.1");
        });
        return sign;
    }
    static QString chatMessage(const QString& sign, const QString& dt = "2024-01-02 03:04:05",
                               const QString& text = "hello")
    {
        // Builds a chat record one field at a time; the default date must parse, and the default
        // sign belongs to addContact's contact.
        QString record;
        setXmlValue(record, u"function", 1004);
        setXmlValue(record, u"operation", 20021);
        setXmlValue(record, u"UserSign", sign);
        setXmlValue(record, u"MsgText", text);
        setXmlValue(record, u"dt", dt);
        return record;
    }
};

// Receives on one address of the core port and remembers the order of arrival.
struct Listener {
    UdpEndpoint endpoint;
    // Static because arrivals is shared by every listener, whichever receive thread records into
    // it.
    static inline std::mutex mutex;
    // "<address> <datagram>" with the kernel's receive time: each listener has its own receive
    // thread, so the order the threads record in is not the order the datagrams arrived in.
    static inline std::vector<std::pair<std::int64_t, QString>> arrivals;

    Listener(const QString& address, quint16 port)
    {
        // Runs on this listener's receive thread; SIOCGSTAMP reads the kernel's receive time of
        // the last datagram on the socket.
        endpoint.onReceive = [this, address](const char* buffer, std::uint16_t length, const PeerAddress&) {
            timeval received {};
            ::ioctl(endpoint.socket(), SIOCGSTAMP, &received);
            std::lock_guard lock(mutex);
            // Stored in microseconds, for example 2 s and 5 µs become 2000005, so one integer
            // comparison orders arrivals.
            arrivals.emplace_back(std::int64_t(received.tv_sec) * 1000000 + received.tv_usec,
                                  address + " " + QString::fromUtf8(buffer, length));
        };
        // Non-fatal because a constructor cannot use a fatal assertion; the address names the
        // listener that failed to bind.
        EXPECT_TRUE(endpoint.open(address, port)) << address.toStdString();
    }
    // In the order the datagrams arrived.
    static std::vector<QString> arrivalsSoFar()
    {
        std::lock_guard lock(mutex);
        // Sorting a copy leaves the recorded list in thread order; stable_sort keeps equal
        // timestamps in that order.
        auto ordered = arrivals;
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<QString> texts;
        for (const auto& arrival : ordered)
            texts.push_back(arrival.second);
        return texts;
    }
};

// Records the chat windows the engine asks to open and the sounds it plays, and shows nothing.
class RecordingFrontEnd : public FrontEnd {
public:
    QStringList opened;
    QStringList played;
    void showChatWindow(const QString& sign) override { opened << sign; }
    // Only the file name is kept, so expectations do not depend on the temporary path.
    void playSound(const QString& file) override { played << QFileInfo(file).fileName(); }
};

} // namespace

TEST_F(CoreFixture, StartAddsTheOwnSubnetOnceAndCreatesTheOwnRecord)
{
    EXPECT_EQ(subnetList.count("127.0.0"), 1);
    // A second call for the same address must not add a duplicate entry.
    addOwnSubnet(localAddress);
    EXPECT_EQ(subnetList.count("127.0.0"), 1);
    ContactRecord own;
    ASSERT_TRUE(users().get(ownSign, own));
    EXPECT_EQ(own.userId(), "127.0.0.1");
    EXPECT_EQ(own.groupName(), defaultGroupName);
    // The own record is written to disk by the time start returns.
    EXPECT_EQ(QFileInfo(home.path() + "/UserData/127.0.0.1/UserDB.dat").size(), 23 + 1160);
}

TEST_F(CoreFixture, SecondEngineOnTheSamePortFailsToStart)
{
    CoreEngine second;
    CoreOptions options;
    options.bindAddress = "127.0.0.1";
    options.portOverride = port;
    // The fixture's engine already holds this address and port, so binding fails.
    EXPECT_FALSE(second.start(options));
}

TEST_F(CoreFixture, SweepProbesSubnetsLastEntryFirstAndNeverHostsZeroOr255)
{
    Listener::arrivals.clear();
    std::vector<std::unique_ptr<Listener>> listeners;
    for (const char* address : {"127.0.2.0", "127.0.2.1", "127.0.2.254", "127.0.2.255", "127.0.1.1", "127.0.1.2"})
        listeners.push_back(std::make_unique<Listener>(address, port));
    subnetList = QStringList {"127.0.1", "127.0.2"};
    core.sweepSubnets();
    // Thirty seconds because the sweep covers every host of both subnets, not just the four
    // listened to.
    ASSERT_TRUE(waitFor([] { return Listener::arrivalsSoFar().size() >= 4; }, std::chrono::seconds(30)));
    // Lets everything still queued go out before the list is compared, so a late probe would be
    // caught.
    ASSERT_TRUE(core.flushOutgoing(std::chrono::seconds(30)));
    const QString probe =
        "<?xml version=\"1.0\"?><Request><function>1002</function><operation>20032</operation></Request>";
    // The later list entry, 127.0.2, comes first, and exactly four arrivals means hosts 0 and 255
    // received nothing.
    EXPECT_EQ(Listener::arrivalsSoFar(),
              (std::vector<QString> {"127.0.2.1 " + probe, "127.0.2.254 " + probe, "127.0.1.1 " + probe,
                                     "127.0.1.2 " + probe}));
}

TEST_F(CoreFixture, RecordsBeyondOneDatagramAreNotSent)
{
    Listener::arrivals.clear();
    Listener listener("127.0.3.1", port);
    // The text setXmlValue builds around one field x; padding with bytes minus its length gives a
    // record of exactly that size.
    const QString shell = "<?xml version=\"1.0\"?><Request><x></x></Request>";
    const auto recordOfSize = [&](int bytes) {
        QString record;
        setXmlValue(record, u"x", QString(bytes - int(shell.size()), 'a'));
        return record;
    };
    // One byte over the limit: this record must not be sent.
    core.sendToAddress(recordOfSize(CoreEngine::MaxDatagram + 1), "127.0.3.1");
    core.sendToAddress(recordOfSize(CoreEngine::MaxDatagram), "127.0.3.1");
    ASSERT_TRUE(waitFor([] { return !Listener::arrivalsSoFar().empty(); }));
    // Waits a further 200 ms so the oversized record would have arrived if it had been sent.
    waitFor([] { return false; }, std::chrono::milliseconds(200));
    const auto arrivals = Listener::arrivalsSoFar();
    ASSERT_EQ(arrivals.size(), 1u);
    // Each arrival is "address datagram", so this is the prefix plus exactly MaxDatagram bytes of
    // ASCII.
    EXPECT_EQ(arrivals[0].toUtf8().size(), QByteArray("127.0.3.1 ").size() + CoreEngine::MaxDatagram);
}

TEST_F(CoreFixture, ReceivedMessageIsStoredThenShownByTheChatRule)
{
    RecordingFrontEnd frontEnd;
    services.frontEnd = &frontEnd;
    const QString sign = addContact();
    // Class 1 marks a main-window notice and class 3 a chat-window message.
    std::vector<std::pair<int, QString>> seen; // class, message text
    auto main = events().subscribe(tcMain, {}, [&](const Event& data) {
        if (data.code == evMessageWaiting)
            seen.emplace_back(1, getXmlValue(data.text, u"MsgText"));
    });
    auto chat = events().subscribe(tcChat, sign, [&](const Event& data) {
        if (data.code == evChatMessage)
            seen.emplace_back(3, getXmlValue(data.text, u"MsgText"));
    });
    // The engine's own address is a contact's: what it sends comes back through the analyzer.
    // Each message is shown before the next one changes the situation.
    core.sendToAddress(chatMessage(sign, "2024-01-02 03:04:05", "closed"), "127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return seen.size() == 1; }));
    // A nonzero chat window means the chat is open, so the next message goes to the chat, not the
    // main window.
    users().modify(sign, [](ContactRecord& contact) { contact.setChatWindow(7); });
    core.sendToAddress(chatMessage(sign, "2024-01-02 03:04:05", "open"), "127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    users().modify(sign, [](ContactRecord& contact) { contact.setChatWindow(0); });
    // Chat closed and pop-ups on: the engine asks the front end to open the chat, and neither
    // window gets an event.
    settings.newmsgpopup = true;
    core.sendToAddress(chatMessage(sign, "2024-01-02 03:04:05", "pop-up"), "127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return !frontEnd.opened.isEmpty(); }));
    core.sendToAddress(chatMessage("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), "127.0.0.1"); // a stranger's
    // Gives the stranger's message time to be handled, so a wrongly stored record would be
    // counted.
    waitFor([] { return false; }, std::chrono::milliseconds(300));

    EXPECT_EQ(seen, (std::vector<std::pair<int, QString>> {{1, "closed"}, {3, "open"}}));
    EXPECT_EQ(frontEnd.opened, QStringList {sign});
    const QList<HistoryRecord> stored = chats().allRecords();
    // Records are closed, open and pop-up, in arrival order.
    ASSERT_EQ(stored.size(), 3) << "the stranger's message is not stored";
    EXPECT_FALSE(stored[0].read());
    EXPECT_TRUE(stored[1].read());
    EXPECT_FALSE(stored[2].read()) << "the chat that opens shows and marks it";
    // The handlers capture locals and frontEnd lives on the stack, so both must be unhooked before
    // they go out of scope.
    events().unsubscribe(main);
    events().unsubscribe(chat);
    services.frontEnd = nullptr;
}

TEST_F(CoreFixture, AlertSoundsPlayWhenSoundsAreOnAndTheFileExists)
{
    RecordingFrontEnd frontEnd;
    services.frontEnd = &frontEnd;
    const QString sign = addContact();
    // Empty files suffice, because the test checks only that a file exists, not what it contains.
    for (const char* name : {"msg.wav", "sys.wav", "online.wav"}) {
        QFile file(home.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    settings.clientMsgWave = home.path() + "/msg.wav";
    settings.systemMsgWave = home.path() + "/sys.wav";
    settings.newFirendWave = home.path() + "/online.wav";
    // Each message is shown (and its sound chosen) when the engine's event runs, after storing.
    int shown = 0;
    // Adding the comparison counts each message-waiting event once.
    auto main = events().subscribe(tcMain, {}, [&](const Event& data) { shown += data.code == evMessageWaiting; });
    const auto shownCount = [&](int count) { return waitFor([&] { return shown == count; }); };

    // With sounds off the message is still shown, but nothing is played.
    settings.allowPlaywave = false;
    core.sendToAddress(chatMessage(sign, "2024-01-02 03:04:05", "quiet"), "127.0.0.1");
    ASSERT_TRUE(shownCount(1));
    settings.allowPlaywave = true;
    core.sendToAddress(chatMessage(sign, "2024-01-02 03:04:06", "loud"), "127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return frontEnd.played.size() == 1; }));
    // A notice text plays the system sound, sys.wav.
    core.sendToAddress(MessageBuilder(Function::Message, Operation::NoticeText).set(u"msgtext", "维护通知").text(),
                       "127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return frontEnd.played.size() == 2; }));
    // Offline to online plays; a second online announcement of a present contact does not.
    ContactRecord peer;
    ASSERT_TRUE(users().get(sign, peer));
    peer.setStatus(StatusOnline);
    core.sendToAddress(presenceRecord(Operation::Online, peer), "127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return frontEnd.played.size() == 3; }));
    // The contact is already online, so this announcement adds no sound.
    core.sendToAddress(presenceRecord(Operation::Online, peer), "127.0.0.1");
    settings.clientMsgWave = home.path() + "/missing.wav";
    core.sendToAddress(chatMessage(sign, "2024-01-02 03:04:07", "no file"), "127.0.0.1");
    // Three notices (quiet, loud, no file) means the last message has been handled, so its missing
    // file is what kept it silent.
    ASSERT_TRUE(shownCount(3));
    waitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(frontEnd.played, (QStringList {"msg.wav", "sys.wav", "online.wav"}));
    events().unsubscribe(main);
    services.frontEnd = nullptr;
}

// The chat may open or close between storing a message (analyzer) and showing it (here).
TEST_F(CoreFixture, ChatOpenedOrClosedMeanwhileNeitherLosesNorRepeatsAMessage)
{
    const QString sign = addContact();
    // storedRead and shownMeanwhile set up the history record; chatNow is the chat window when the
    // event runs; the rest are expectations.
    struct Case {
        const char* name;
        bool storedRead;     // the chat was open when it arrived
        bool shownMeanwhile; // the opening chat showed it with the unread ones
        std::uint32_t chatNow;
        bool shownInChat;
        bool waiting;
        bool readAfter;
    };
    // Example, closed meanwhile: stored as read, chat now 0, so the main window gets a notice and
    // the record becomes unread again.
    const std::vector<Case> cases = {
        {"open then and now: shown", true, false, 7, true, false, true},
        {"closed meanwhile: unread again and waiting", true, false, 0, false, true, false},
        {"opened meanwhile, not yet shown: shown and read", false, false, 7, true, false, true},
        {"opened meanwhile and shown there: not again", false, true, 7, false, false, true},
        {"closed then and now: waiting", false, false, 0, false, true, false},
    };
    for (const Case& c : cases) {
        int inChat = 0, waiting = 0;
        auto main = events().subscribe(tcMain, {},
                                       [&](const Event& data) { waiting += data.code == evMessageWaiting; });
        auto chat = events().subscribe(tcChat, sign, [&](const Event& data) { inChat += data.code == evChatMessage; });
        // Written straight into the history, without the network; a zero handle means the append
        // failed.
        const std::uint32_t handle = chats().append(
            telmir::HistoryMessage {sign, "hello", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), false, c.storedRead});
        ASSERT_NE(handle, 0u);
        // The opening chat has already shown this message and marked it read.
        if (c.shownMeanwhile)
            chats().setRead(handle, true);
        users().modify(sign, [&](ContactRecord& contact) { contact.setChatWindow(c.chatNow); });
        // The event the store step posts to the core class, with the handle and the read flag it
        // stored.
        Event event;
        event.code = evChatMessage;
        event.targetClass = tcCore;
        event.key = sign;
        event.text = chatMessage(sign);
        event.messageHandle = handle;
        event.messageRead = c.storedRead;
        core.doCoreEvent(event);
        // Runs the window handlers now, so the counters are final before they are checked.
        events().deliverAll();
        HistoryRecord stored;
        ASSERT_TRUE(chats().get(handle, stored));
        EXPECT_EQ(inChat, c.shownInChat ? 1 : 0) << c.name;
        EXPECT_EQ(waiting, c.waiting ? 1 : 0) << c.name;
        EXPECT_EQ(stored.read(), c.readAfter) << c.name;
        events().unsubscribe(main);
        events().unsubscribe(chat);
    }
}

TEST_F(CoreFixture, MessageWithAnUnreadableTimeIsKeptWithItsArrivalTime)
{
    const QString sign = addContact();
    // One second of slack before the send, for the comparison with the stored time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    core.sendToAddress(chatMessage(sign, "not a time"), "127.0.0.1");
    ASSERT_TRUE(waitFor([] { return chats().count() == 1; }));
    const QList<HistoryRecord> stored = chats().allRecords();
    EXPECT_EQ(stored[0].text(), "hello");
    EXPECT_GE(stored[0].time(), before);
    // The unreadable value is logged as it arrived.
    EXPECT_TRUE(logSnapshot().join('\n').contains("not a time"));
}

TEST_F(CoreFixture, SendingAChatMessageStoresItAsSentAndRead)
{
    const QString sign = addContact();
    QString sent;
    // A text of only whitespace is refused.
    EXPECT_FALSE(core.sendChatMessage(sign, "  \n "));
    // A sign with no contact record is refused.
    EXPECT_FALSE(core.sendChatMessage("cccccccccccccccccccccccccccccccc", "to nobody"));
    ASSERT_TRUE(core.sendChatMessage(sign, QString(2000, 'x'), &sent));
    // The 2000 characters are cut to 1968 in the sent record.
    EXPECT_EQ(getXmlValue(sent, u"MsgText").size(), 1968);
    EXPECT_EQ(getXmlValue(sent, u"fontname"), settings.font.name);
    const QList<HistoryRecord> stored = chats().allRecords();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].outgoing());
    EXPECT_TRUE(stored[0].read());
}

} // namespace telmir
