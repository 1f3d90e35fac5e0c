#include "codec/share.h"
#include "codec/xml_record.h"
#include "core/event_codes.h"
#include "core/front_end.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "store/chat_store.h"
#include "store/contact_store.h"
#include "support/test_support.h"
#include "transport/udp_base.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

using testsupport::WaitFor;

namespace {

// A running engine on 127.0.0.1 with a private home and port, its user data loaded.
class CoreFixture : public ::testing::Test {
protected:
    QTemporaryDir home;
    // Initialized before SetUp runs, so these hold the globals as they were before the test.
    TSettings savedSettings = Settings;
    QStringList savedSubnets = SubnetList;
    QString savedHome = HomeFolder;
    quint16 port = testsupport::FreeUdpPort();
    Tudpcore core;

    void SetUp() override
    {
        // Points the configuration directory into the temporary home.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        // Set before Start, so the user data lands under the temporary home, as the file check in
        // the first test expects.
        HomeFolder = home.path();
        InitShare("127.0.0.1");
        TCoreOptions options;
        options.BindAddress = "127.0.0.1";
        options.PortOverride = port;
        ASSERT_TRUE(core.Start(options));
    }
    void TearDown() override
    {
        // The engine is stopped before the globals it reads are put back.
        core.Shutdown();
        Settings = savedSettings;
        SubnetList = savedSubnets;
        HomeFolder = savedHome;
    }

    // A contact that sends us a chat message.
    QString AddContact(const QString& sign = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")
    {
        Users().Add(sign);
        Users().Modify(sign, [](TContactRecord& contact) {
            contact.SetNickName("PEER");
            contact.SetGroupName(DefaultGroupName);
            contact.SetLanIp("127.0.0.1");
        });
        return sign;
    }
    static QString ChatMessage(const QString& sign, const QString& dt = "2024-01-02 03:04:05",
                               const QString& text = "hello")
    {
        QString record;
        SetXmlValue(record, u"function", 1004);
        SetXmlValue(record, u"operation", 20021);
        SetXmlValue(record, u"UserSign", sign);
        SetXmlValue(record, u"MsgText", text);
        SetXmlValue(record, u"dt", dt);
        return record;
    }
};

// Receives on one address of the core port and remembers the order of arrival.
struct Listener {
    TUDPBase endpoint;
    // Shared by every Listener and guarded by the mutex; each entry starts with the receiving
    // address.
    static inline std::mutex mutex;
    static inline std::vector<QString> arrivals; // "<address> <datagram>"

    Listener(const QString& address, quint16 port)
    {
        endpoint.OnReceive = [address](const char* buffer, std::uint16_t length, const TPeerAddress&) {
            std::lock_guard lock(mutex);
            arrivals.push_back(address + " " + QString::fromUtf8(buffer, length));
        };
        // gtest's ASSERT macros cannot be used in a constructor, so a failed open is only
        // reported.
        EXPECT_TRUE(endpoint.Open(address, port)) << address.toStdString();
    }
    static std::vector<QString> Arrivals()
    {
        std::lock_guard lock(mutex);
        return arrivals;
    }
};

class RecordingFrontEnd : public TFrontEnd {
public:
    QStringList opened;
    void ShowChatWindow(const QString& sign) override { opened << sign; }
};

} // namespace

TEST_F(CoreFixture, StartAddsTheOwnSubnetOnceAndCreatesTheOwnRecord)
{
    EXPECT_EQ(SubnetList.count("127.0.0"), 1);
    AddOwnSubnet(LocalAddress);
    EXPECT_EQ(SubnetList.count("127.0.0"), 1);
    TContactRecord own;
    ASSERT_TRUE(Users().Get(OwnSign, own));
    EXPECT_EQ(own.UserId(), "127.0.0.1");
    EXPECT_EQ(own.GroupName(), DefaultGroupName);
    EXPECT_EQ(QFileInfo(home.path() + "/UserData/127.0.0.1/UserDB.dat").size(), 23 + 1160);
}

TEST_F(CoreFixture, SecondEngineOnTheSamePortFailsToStart)
{
    Tudpcore second;
    TCoreOptions options;
    options.BindAddress = "127.0.0.1";
    options.PortOverride = port;
    EXPECT_FALSE(second.Start(options));
}

TEST_F(CoreFixture, SweepProbesSubnetsLastEntryFirstAndNeverHostsZeroOr255)
{
    Listener::arrivals.clear();
    std::vector<std::unique_ptr<Listener>> listeners;
    // Hosts 0 and 255 of 127.0.2 get listeners only to show that nothing reaches them.
    for (const char* address : {"127.0.2.0", "127.0.2.1", "127.0.2.254", "127.0.2.255", "127.0.1.1", "127.0.1.2"})
        listeners.push_back(std::make_unique<Listener>(address, port));
    SubnetList = QStringList{"127.0.1", "127.0.2"};
    core.SweepSubnets();
    // Waits for the four expected probes, then flushes the outgoing queue so that any extra
    // datagram has arrived before the list is compared.
    ASSERT_TRUE(WaitFor([] { return Listener::Arrivals().size() >= 4; }, std::chrono::seconds(30)));
    ASSERT_TRUE(core.FlushOutgoing(std::chrono::seconds(30)));
    const QString probe = "<?xml version=\"1.0\"?><Request><function>1002</function><operation>20032</operation></Request>";
    // 127.0.2, the last entry, is probed before 127.0.1, and within a subnet .1 comes before .254.
    EXPECT_EQ(Listener::Arrivals(), (std::vector<QString>{"127.0.2.1 " + probe, "127.0.2.254 " + probe,
                                                          "127.0.1.1 " + probe, "127.0.1.2 " + probe}));
}

TEST_F(CoreFixture, RecordsBeyondOneDatagramAreNotSent)
{
    Listener::arrivals.clear();
    Listener listener("127.0.3.1", port);
    const QString shell = "<?xml version=\"1.0\"?><Request><x></x></Request>";
    const auto recordOfSize = [&](int bytes) {
        QString record;
        // Filling the value with `bytes` minus the shell's length gives a record of exactly
        // `bytes` ASCII bytes.
        SetXmlValue(record, u"x", QString(bytes - int(shell.size()), 'a'));
        return record;
    };
    core.SendToAddress(recordOfSize(Tudpcore::MaxDatagram + 1), "127.0.3.1");
    core.SendToAddress(recordOfSize(Tudpcore::MaxDatagram), "127.0.3.1");
    ASSERT_TRUE(WaitFor([] { return !Listener::Arrivals().empty(); }));
    // An always-false condition just waits 200 ms, long enough for an oversized record to have
    // arrived had it been sent.
    WaitFor([] { return false; }, std::chrono::milliseconds(200));
    const auto arrivals = Listener::Arrivals();
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].toUtf8().size(), QByteArray("127.0.3.1 ").size() + Tudpcore::MaxDatagram);
}

TEST_F(CoreFixture, ReceivedMessageIsStoredThenShownByTheChatRule)
{
    RecordingFrontEnd frontEnd;
    Services.FrontEnd = &frontEnd;
    const QString sign = AddContact();
    std::vector<std::pair<int, QString>> seen; // class, message text
    auto main = Events().Subscribe(tcMain, {}, [&](const TEventData& data) {
        if (data.Code == evMessageWaiting)
            seen.emplace_back(1, GetXmlValue(data.Text, u"MsgText"));
    });
    auto chat = Events().Subscribe(tcChat, sign, [&](const TEventData& data) {
        if (data.Code == evChatMessage)
            seen.emplace_back(3, GetXmlValue(data.Text, u"MsgText"));
    });
    // The engine's own address is a contact's: what it sends comes back through the analyzer.
    // Each message is shown before the next one changes the situation.
    core.SendToAddress(ChatMessage(sign, "2024-01-02 03:04:05", "closed"), "127.0.0.1");
    // Each message is waited for before the contact changes, so it is handled under the state
    // meant for it.
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 1; }));
    Users().Modify(sign, [](TContactRecord& contact) { contact.SetChatWindow(7); });
    core.SendToAddress(ChatMessage(sign, "2024-01-02 03:04:05", "open"), "127.0.0.1");
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }));
    Users().Modify(sign, [](TContactRecord& contact) { contact.SetChatWindow(0); });
    // With the chat closed and pop-ups on, the message opens the chat window through the front end
    // rather than raising the waiting event.
    Settings.newmsgpopup = true;
    core.SendToAddress(ChatMessage(sign, "2024-01-02 03:04:05", "pop-up"), "127.0.0.1");
    ASSERT_TRUE(WaitFor([&] { return !frontEnd.opened.isEmpty(); }));
    core.SendToAddress(ChatMessage("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), "127.0.0.1"); // a stranger's
    // Waits 300 ms so the stranger's message has been handled before the checks.
    WaitFor([] { return false; }, std::chrono::milliseconds(300));

    EXPECT_EQ(seen, (std::vector<std::pair<int, QString>>{{1, "closed"}, {3, "open"}}));
    EXPECT_EQ(frontEnd.opened, QStringList{sign});
    const QList<TChatRecord> stored = Chats().AllRecords();
    ASSERT_EQ(stored.size(), 3) << "the stranger's message is not stored";
    EXPECT_FALSE(stored[0].Read());
    EXPECT_TRUE(stored[1].Read());
    EXPECT_FALSE(stored[2].Read()) << "the chat that opens shows and marks it";
    Events().Unsubscribe(main);
    Events().Unsubscribe(chat);
    // frontEnd is local, so the global service must not keep pointing at it.
    Services.FrontEnd = nullptr;
}

// The chat may open or close between storing a message (analyzer) and showing it (here).
TEST_F(CoreFixture, ChatOpenedOrClosedMeanwhileNeitherLosesNorRepeatsAMessage)
{
    const QString sign = AddContact();
    struct Case {
        const char* name;
        bool storedRead;     // the chat was open when it arrived
        bool shownMeanwhile; // the opening chat showed it with the unread ones
        std::uint32_t chatNow;
        bool shownInChat;
        bool waiting;
        bool readAfter;
    };
    // For example, in the second case the message was stored read while the chat was open and the
    // window is now 0. So no chat event is raised, one waiting event is, and the stored message
    // becomes unread again.
    const std::vector<Case> cases = {
        {"open then and now: shown", true, false, 7, true, false, true},
        {"closed meanwhile: unread again and waiting", true, false, 0, false, true, false},
        {"opened meanwhile, not yet shown: shown and read", false, false, 7, true, false, true},
        {"opened meanwhile and shown there: not again", false, true, 7, false, false, true},
        {"closed then and now: waiting", false, false, 0, false, true, false},
    };
    for (const Case& c : cases) {
        int inChat = 0, waiting = 0;
        auto main = Events().Subscribe(tcMain, {}, [&](const TEventData& data) { waiting += data.Code == evMessageWaiting; });
        auto chat = Events().Subscribe(tcChat, sign, [&](const TEventData& data) { inChat += data.Code == evChatMessage; });
        // Stores the message as the analyzer would, with the read flag it had at arrival.
        const std::uint32_t handle = Chats().Append(
            telmir::HistoryMessage{sign, "hello", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), false, c.storedRead});
        ASSERT_NE(handle, 0u);
        if (c.shownMeanwhile)
            Chats().SetRead(handle, true);
        Users().Modify(sign, [&](TContactRecord& contact) { contact.SetChatWindow(c.chatNow); });
        TEventData event;
        event.Code = evChatMessage;
        event.TargetClass = tcCore;
        event.Key = sign;
        event.Text = ChatMessage(sign);
        event.MessageHandle = handle;
        event.MessageRead = c.storedRead;
        // Hands the event straight to the engine with the handle and the read flag from storing
        // time, which the engine weighs against the contact's chat window now.
        core.DoCoreEvent(event);
        Events().DeliverAll();
        TChatRecord stored;
        ASSERT_TRUE(Chats().Get(handle, stored));
        EXPECT_EQ(inChat, c.shownInChat ? 1 : 0) << c.name;
        EXPECT_EQ(waiting, c.waiting ? 1 : 0) << c.name;
        EXPECT_EQ(stored.Read(), c.readAfter) << c.name;
        Events().Unsubscribe(main);
        Events().Unsubscribe(chat);
    }
}

TEST_F(CoreFixture, MessageWithAnUnreadableTimeIsKeptWithItsArrivalTime)
{
    const QString sign = AddContact();
    // One second earlier, so a time stamp kept to the second still does not compare as before.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    core.SendToAddress(ChatMessage(sign, "not a time"), "127.0.0.1");
    ASSERT_TRUE(WaitFor([] { return Chats().Count() == 1; }));
    const QList<TChatRecord> stored = Chats().AllRecords();
    EXPECT_EQ(stored[0].Text(), "hello");
    EXPECT_GE(stored[0].Time(), before);
    EXPECT_TRUE(LogSnapshot().join('\n').contains("not a time"));
}

TEST_F(CoreFixture, SendingAChatMessageStoresItAsSentAndRead)
{
    const QString sign = AddContact();
    QString sent;
    // Text of only white space is refused, as is a sign with no contact record.
    EXPECT_FALSE(core.SendChatMessage(sign, "  \n "));
    EXPECT_FALSE(core.SendChatMessage("cccccccccccccccccccccccccccccccc", "to nobody"));
    ASSERT_TRUE(core.SendChatMessage(sign, QString(2000, 'x'), &sent));
    EXPECT_EQ(GetXmlValue(sent, u"MsgText").size(), 1968);
    EXPECT_EQ(GetXmlValue(sent, u"fontname"), Settings.Font.Name);
    const QList<TChatRecord> stored = Chats().AllRecords();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].Outgoing());
    EXPECT_TRUE(stored[0].Read());
}
