// The main window on a running engine: start-up, events, the contact and group commands
// that change the contact store, search, waiting messages, automatic away, the status menu
// and closing.
#include "codec/share.h"
#include "core/chat_session.h"
#include "core/contact_commands.h"
#include "core/contact_list_model.h"
#include "core/recent_contacts_model.h"
#include "core/event_codes.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "chat/chat_window.h"
#include "fake_hot_key_backend.h"
#include "mainwindow/desktop_front_end.h"
#include "mainwindow/main_window.h"
#include "mainwindow/message_boxes.h"
#include "store/chat_record.h"
#include "store/chat_store.h"
#include "store/contact_store.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::WaitFor;

namespace {

const QString SignA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString SignB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString SignC = QStringLiteral("cccccccccccccccccccccccccccccccc");
const QString Home = DefaultGroupName;

class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    TSettings savedSettings = Settings;
    QStringList savedSubnets = SubnetList;
    QString savedHome = HomeFolder;
    QString savedProgram = ProgramFolder;
    Tudpcore core;
    TDesktopLog hotKeyLog;
    TSysHotKey hotKeys{std::make_unique<TFakeBackend>(hotKeyLog)};
    std::unique_ptr<telmir::ChatSessions> sessions;
    std::unique_ptr<TMainForm> window;
    QStringList opened;   // chats the window opened
    QStringList asked;    // confirmation texts
    QStringList errors;   // error boxes
    bool answer = true;

    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        HomeFolder = home.path();
        ProgramFolder = QStringLiteral(TELMIR_BIN_DIR);
        InitShare("127.0.0.1");
        TCoreOptions options;
        options.BindAddress = "127.0.0.1";
        options.PortOverride = testsupport::FreeUdpPort();
        ASSERT_TRUE(core.Start(options));
        sessions = std::make_unique<telmir::ChatSessions>(core.Context());
        MessageBoxHooks.OkCancel = [this](const QString& text, const QString& caption) {
            asked.append(caption + "|" + text);
            return answer;
        };
        MessageBoxHooks.Error = [this](const QString& text, const QString& caption) {
            errors.append(caption + "|" + text);
        };
        MessageBoxHooks.Information = [this](const QString& text, const QString&) { errors.append(text); };
    }
    void TearDown() override
    {
        CloseAllTalkForms();
        Services.FrontEnd = nullptr;
        window.reset();
        sessions.reset();
        core.Shutdown();
        MessageBoxHooks = {};
        Settings = savedSettings;
        SubnetList = savedSubnets;
        HomeFolder = savedHome;
        ProgramFolder = savedProgram;
    }

    static void AddContact(const QString& sign, const QString& name, const QString& group,
                           const std::function<void(TContactRecord&)>& more = {})
    {
        Users().Add(sign);
        Users().Modify(sign, [&](TContactRecord& contact) {
            contact.SetNickName(name);
            contact.SetUserId(name.toLower());
            contact.SetGroupName(group);
            contact.SetLanIp("127.0.0.5");
            if (more)
                more(contact);
        });
    }
    // A message with the sign as the history holds it.
    static telmir::HistoryMessage Stored(const QString& sign, bool outgoing, bool read)
    {
        return telmir::HistoryMessage{sign, "hi", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), outgoing, read};
    }
    static QString Message(const QString& sign)
    {
        return QStringLiteral("<Request><function>1004</function><operation>20021</operation><usersign>%1</usersign>"
                              "<msgtext>hi</msgtext><dt>2024-01-02 03:04:05</dt></Request>")
            .arg(sign);
    }

    // The usual contacts: A in "Work", B in "work" (the same group, other case), C at home.
    void SeedAndOpen()
    {
        AddContact(SignA, "Alice", "Work", [](TContactRecord& c) { c.SetMemo("likes Tea"); });
        AddContact(SignB, "Bob", "work", [](TContactRecord& c) { c.SetSex(QStringLiteral("女")); });
        AddContact(SignC, "Carl", Home, [](TContactRecord& c) { c.SetPhone("555-0199"); });
        Chats().AddMessage(Stored(SignC, false, true));
        Chats().AddMessage(Stored(SignA, false, true));
        Chats().AddMessage(Stored(OwnSign, true, true));
        ASSERT_TRUE(Users().Save());
        ASSERT_TRUE(Chats().Save());
        Open();
    }
    void Open()
    {
        window = std::make_unique<TMainForm>(core, hotKeys, *sessions, [this](const QString& sign) {
            opened.append(sign);
            sessions->open(sign); // a chat without its window
        });
    }

    TIMTreeList* Tree() const { return window->ControlCenter().Ts_UserList; }
    telmir::ContactListModel& Contacts() const { return Tree()->Contacts(); }
    telmir::RecentContactsModel& Recent() const { return window->ControlCenter().Ts_NewlyUserList->Recent(); }
    QString Caption(const QString& group) const { return Tree()->GroupRow(group).data().toString(); }
    QStringList Members(const QString& group) const
    {
        QStringList names;
        for (const QString& sign : Tree()->ShownMembers(group))
            names.append(Contacts().contact(sign)->values.nickName);
        return names;
    }
    QString StoredGroup(const QString& sign) const
    {
        TContactRecord record;
        Users().Get(sign, record);
        return record.GroupName();
    }
    void Select(const QString& sign)
    {
        window->ControlCenter().ShowPage(0);
        Tree()->SelectContact(sign);
    }
    void SelectGroup(const QString& group)
    {
        window->ControlCenter().ShowPage(0);
        Tree()->SelectGroup(group);
    }
    int OwnStatus() const
    {
        TContactRecord own;
        Users().Get(OwnSign, own);
        return own.Status();
    }
};

TEST_F(MainWindowTest, StartUpShowsTheStoreInTheTreeAndTheHistoryInTheRecentList)
{
    SeedAndOpen();
    EXPECT_EQ(Contacts().groupNames(), QStringList({Home, "Work", BlacklistGroupName}));
    EXPECT_EQ(Members("Work"), QStringList({"Alice", "Bob"}));
    EXPECT_TRUE(Tree()->ContactRow(OwnSign).isValid()); // the user is listed too
    EXPECT_EQ(Tree()->ImageIndexOf(Tree()->ContactRow(SignB)), Tree()->Images.WomenOffline);
    EXPECT_TRUE(Tree()->IsGroupExpanded(Home));
    EXPECT_EQ(Recent().signs(), QStringList({SignA, SignC})); // most recent first, never the user
    EXPECT_EQ(hotKeyLog.calls.size(), 0u) << "no hot keys configured: nothing is grabbed";
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); })); // 10011 after start-up
}

TEST_F(MainWindowTest, ContactEventsRefreshTheTreeAndTheRecentList)
{
    SeedAndOpen();
    Users().Modify(SignB, [](TContactRecord& c) {
        c.SetStatus(StatusInvisible);
        c.SetVisibleWhenInvisible(true);
    });
    Events().PostToAll(evContactChanged, SignB.toUpper());
    ASSERT_TRUE(WaitFor([&] { return Caption("Work") == "Work [1/2]"; }));
    EXPECT_EQ(Members("Work"), QStringList({"Bob", "Alice"}));

    // A contact found by a sweep arrives with its group; a message puts it in the recent list.
    AddContact("dddddddddddddddddddddddddddddddd", "Dora", "Friends");
    Events().PostToMain(evContactFound, "dddddddddddddddddddddddddddddddd");
    Events().PostToMain(evRecentContact, "dddddddddddddddddddddddddddddddd");
    ASSERT_TRUE(WaitFor([&] { return Recent().rowCount() == 3; }));
    EXPECT_EQ(Contacts().groupNames(), QStringList({Home, "Work", "Friends", BlacklistGroupName}));

    Users().Modify(OwnSign, [](TContactRecord& own) { own.SetNickName("Me Myself"); });
    Events().PostToAll(evContactChanged, OwnSign);
    ASSERT_TRUE(WaitFor([&] {
        return window->ControlCenter().Lab_UserNickNameAndState->text() == QStringLiteral("Me Myself [在线]");
    }));
}

TEST_F(MainWindowTest, DeletingAGroupAsksAndMovesItsMembersHomeInStoreAndTree)
{
    SeedAndOpen();
    SelectGroup("Work");
    answer = false;
    window->Operations().deleteSelectedGroup();
    EXPECT_EQ(asked, QStringList({QStringLiteral("删除组|您确认要将组 Work 删除吗？")}));
    EXPECT_EQ(StoredGroup(SignA), QStringLiteral("Work"));
    EXPECT_TRUE(Contacts().groupExists("Work"));

    answer = true;
    window->Operations().deleteSelectedGroup();
    EXPECT_EQ(StoredGroup(SignA), Home);
    EXPECT_EQ(StoredGroup(SignB), Home); // "work": the same group in other letters
    EXPECT_FALSE(Contacts().groupExists("Work"));
    EXPECT_EQ(Members(Home).size(), 4);

    // System groups are not deleted.
    asked.clear();
    SelectGroup(BlacklistGroupName);
    window->Operations().deleteSelectedGroup();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(Contacts().groupExists(BlacklistGroupName));
}

TEST_F(MainWindowTest, RenamingAGroupRenamesItInTheStoreButNeverToTheSearchResults)
{
    SeedAndOpen();
    SelectGroup("Work");
    window->Operations().renameSelectedGroup();
    Tree()->FinishEdit(Tree()->currentIndex(), SearchResultsGroupName);
    EXPECT_EQ(errors, QStringList({QStringLiteral("错误|组 搜索结果 是系统默认组，请重新输入新的名称。")}));
    EXPECT_TRUE(Contacts().groupExists("Work"));
    EXPECT_EQ(StoredGroup(SignA), QStringLiteral("Work"));

    window->Operations().renameSelectedGroup();
    Tree()->FinishEdit(Tree()->currentIndex(), QStringLiteral("Office"));
    EXPECT_EQ(StoredGroup(SignA), QStringLiteral("Office"));
    EXPECT_EQ(StoredGroup(SignB), QStringLiteral("Office"));
    EXPECT_EQ(Caption("Office"), QStringLiteral("Office [0/2]"));
    EXPECT_EQ(Contacts().contact(SignA)->group, QStringLiteral("Office"));
}

TEST_F(MainWindowTest, MovingBlacklistingAndRenamingAContactWriteTheStore)
{
    SeedAndOpen();
    Select(SignC);
    EXPECT_EQ(ContactMenuRules(window->Operations().menuInput()).MoveTargets, QStringList({"Work"}));
    window->Operations().moveSelectedTo("Work");
    EXPECT_EQ(StoredGroup(SignC), QStringLiteral("Work"));
    EXPECT_EQ(Members("Work"), QStringList({"Alice", "Bob", "Carl"}));

    Select(SignC);
    EXPECT_EQ(ContactMenuRules(window->Operations().menuInput()).MoveBlackListCaption, QStringLiteral("移至黑名单"));
    window->Operations().toggleSelectedBlacklist();
    EXPECT_EQ(StoredGroup(SignC), BlacklistGroupName);
    EXPECT_EQ(Members(BlacklistGroupName), QStringList({"Carl"}));
    Select(SignC);
    EXPECT_EQ(ContactMenuRules(window->Operations().menuInput()).MoveBlackListCaption, QStringLiteral("移出黑名单"));
    window->Operations().toggleSelectedBlacklist();
    EXPECT_EQ(StoredGroup(SignC), Home);

    Select(SignC);
    window->Operations().toggleSelectedVisibility();
    TContactRecord carl;
    Users().Get(SignC, carl);
    EXPECT_TRUE(carl.VisibleWhenInvisible());

    Select(SignC);
    window->Operations().renameSelectedContact();
    Tree()->FinishEdit(Tree()->currentIndex(), QStringLiteral("Carlos"));
    Users().Get(SignC, carl);
    EXPECT_EQ(carl.NickName(), QStringLiteral("Carlos"));
}

TEST_F(MainWindowTest, AContactDraggedOntoAGroupMovesThereInStoreAndTree)
{
    SeedAndOpen();
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    Tree()->SetGroupExpanded(Home, true);
    std::unique_ptr<QMimeData> mime(Contacts().mimeData({Contacts().contactIndex(SignC)}));
    ASSERT_NE(mime, nullptr);
    const QPoint at = Tree()->visualRect(Tree()->GroupRow("Work")).center();
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree()->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree()->viewport(), &drop);
    EXPECT_EQ(StoredGroup(SignC), QStringLiteral("Work"));
    EXPECT_EQ(Members("Work"), QStringList({"Alice", "Bob", "Carl"}));
}

TEST_F(MainWindowTest, SearchFindsCaseSensitiveSubstringsButNeverTheUser)
{
    SeedAndOpen();
    TSearchEdit* box = window->ControlCenter().Ed_SearchKey;
    auto search = [&](const QString& key) {
        box->setText(key);
        emit box->textEdited(key);
        window->Operations().search();
    };
    search(QString());
    EXPECT_FALSE(Contacts().groupExists(SearchResultsGroupName));

    search(QStringLiteral("Tea"));
    EXPECT_EQ(Members(SearchResultsGroupName), QStringList({"Alice"}));
    EXPECT_TRUE(Tree()->IsGroupExpanded(SearchResultsGroupName));
    EXPECT_FALSE(Tree()->IsGroupExpanded(Home));
    EXPECT_EQ(Contacts().groupNames().last(), SearchResultsGroupName);

    search(QStringLiteral("tea")); // letter case counts
    EXPECT_TRUE(Members(SearchResultsGroupName).isEmpty());
    search(QStringLiteral("0199"));
    EXPECT_EQ(Members(SearchResultsGroupName), QStringList({"Carl"}));

    Users().Modify(OwnSign, [](TContactRecord& own) { own.SetSigning("only mine"); });
    search(QStringLiteral("only mine"));
    EXPECT_TRUE(Contacts().groupExists(SearchResultsGroupName));
    EXPECT_TRUE(Members(SearchResultsGroupName).isEmpty());

    // A click into the tree while the results are folded away ends the search.
    Tree()->SetGroupExpanded(SearchResultsGroupName, false);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 400), QPointF(5, 400), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Tree()->viewport(), &press); // below the last row
    EXPECT_FALSE(Contacts().groupExists(SearchResultsGroupName));
    EXPECT_TRUE(box->ShowsPlaceholder());
}

TEST_F(MainWindowTest, DeletingAContactAsksThenRemovesItFromStoreTreeAndResults)
{
    SeedAndOpen();
    TSearchEdit* box = window->ControlCenter().Ed_SearchKey;
    box->setText(QStringLiteral("a"));
    emit box->textEdited(box->text());
    window->Operations().search();
    ASSERT_TRUE(Members(SearchResultsGroupName).contains("Carl"));

    Select(SignC);
    answer = false;
    window->Operations().deleteSelectedContact();
    EXPECT_TRUE(Users().Exists(SignC));
    answer = true;
    window->Operations().deleteSelectedContact();
    EXPECT_EQ(asked.last(), QStringLiteral("删除联系人|您确认要将联系人 Carl(%1) 删除吗？").arg(SignC));
    EXPECT_FALSE(Users().Exists(SignC));
    EXPECT_EQ(Contacts().contact(SignC), nullptr);
    EXPECT_FALSE(Members(SearchResultsGroupName).contains("Carl"));
    EXPECT_EQ(Recent().signs(), QStringList({SignA}));
}

TEST_F(MainWindowTest, ASweepShowsThatItRunsAndThenHowManyContactsAnswered)
{
    SeedAndOpen();
    SubnetList = {QStringLiteral("127.0.0")}; // the probes stay on this machine
    window->Operations().sweep().setAnswerWait(300);
    TFrame_ControlCenter* center = &window->ControlCenter();
    EXPECT_TRUE(center->SweepStatusText().isEmpty());
    EXPECT_FALSE(center->SweepBusy());

    // The refresh picture of the bottom bar starts it.
    const QPointF inside(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, inside, inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, inside, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(center->Image_Search, &press);
    QApplication::sendEvent(center->Image_Search, &release);
    EXPECT_TRUE(center->SweepBusy());
    EXPECT_EQ(center->SweepStatusText(), QStringLiteral("正在搜索联系人..."));

    Events().PostToMain(evContactFound, SignA); // an answer arrives
    ASSERT_TRUE(WaitFor([&] { return center->SweepStatusText() == QStringLiteral("正在搜索联系人... 已找到 1 个"); }));
    ASSERT_TRUE(WaitFor([&] { return !center->SweepBusy(); }));
    EXPECT_EQ(center->SweepStatusText(), QStringLiteral("搜索完毕，找到 1 个联系人"));
}

TEST_F(MainWindowTest, WaitingMessagesAnimateTheTrayOneContactAtATime)
{
    SeedAndOpen();
    Events().PostToMain(evMessageWaiting, SignA);
    Events().PostToMain(evMessageWaiting, SignA);
    Events().PostToMain(evMessageWaiting, SignB);
    ASSERT_TRUE(WaitFor([&] { return sessions->waiting().size() == 2; }));
    EXPECT_EQ(sessions->waiting(), QStringList({SignA, SignB}));

    window->FlashStatusTimeTimer();
    EXPECT_TRUE(window->Tray().signalling());
    EXPECT_EQ(window->Tray().signalledSign(), SignA);
    EXPECT_TRUE(Contacts().contact(SignA)->values.flashing);

    // Another contact's chat opens; the signalling goes on.
    Select(SignC);
    window->Operations().openSelectedChat();
    EXPECT_EQ(opened, QStringList({SignC}));
    EXPECT_TRUE(window->Tray().signalling());

    // The signalled contact's chat opens from the tree: the animation stops.
    Select(SignA);
    window->Operations().openSelectedChat();
    EXPECT_EQ(opened, QStringList({SignC, SignA}));
    EXPECT_FALSE(window->Tray().signalling());
    EXPECT_FALSE(Contacts().contact(SignA)->values.flashing);
    EXPECT_EQ(sessions->waiting(), QStringList({SignB}));

    // The next one starts on the next tick and opens from the tray.
    window->FlashStatusTimeTimer();
    EXPECT_EQ(window->Tray().signalledSign(), SignB);
    window->Tray().openPending();
    EXPECT_EQ(opened.last(), SignB);
    EXPECT_TRUE(sessions->waiting().isEmpty());
    EXPECT_FALSE(window->Tray().signalling());
    EXPECT_EQ(window->Tray().icon().ShownIcon(), 0);
}

TEST_F(MainWindowTest, AWaitingContactThatIsDeletedWaitsNoLonger)
{
    SeedAndOpen();
    Events().PostToMain(evMessageWaiting, SignC);
    Events().PostToMain(evMessageWaiting, SignA);
    ASSERT_TRUE(WaitFor([&] { return sessions->waiting().size() == 2; }));
    Select(SignC);
    window->Operations().deleteSelectedContact();
    window->FlashStatusTimeTimer();
    EXPECT_EQ(window->Tray().signalledSign(), SignA);
}

TEST_F(MainWindowTest, AutomaticAwayFollowsIdlenessOnlyFromOnline)
{
    SeedAndOpen();
    Settings.allow_auto_status = true;
    Settings.status_outtime = 1;
    Settings.auto_status = StatusAway;
    long long idle = 0;
    window->Status().setIdleSource([&] { return idle; });

    window->FlashStatusTimeTimer();
    EXPECT_EQ(OwnStatus(), StatusOnline);
    idle = 61 * 1000;
    window->FlashStatusTimeTimer();
    EXPECT_EQ(OwnStatus(), StatusAway);
    EXPECT_EQ(window->ControlCenter().Lab_UserNickNameAndState->text().right(4), QStringLiteral("[离开]"));
    idle = 100;
    window->FlashStatusTimeTimer();
    EXPECT_EQ(OwnStatus(), StatusOnline);

    window->Status().choose(StatusInvisible);
    idle = 61 * 1000;
    window->FlashStatusTimeTimer();
    idle = 0;
    window->FlashStatusTimeTimer();
    EXPECT_EQ(OwnStatus(), StatusInvisible);
}

TEST_F(MainWindowTest, TheStatusMenuOffersTheRepliesAndKeepsTheFirstWhileAway)
{
    AutoReplyList = {QStringLiteral("first reply"), QStringLiteral("second reply")};
    SeedAndOpen();
    window->Menus().prepareStatusMenu();
    QStringList captions;
    for (QAction* item : window->Menus().awayMenu()->actions())
        captions.append(item->text());
    EXPECT_EQ(captions, QStringList({"second reply", "first reply", "无回复消息..."}));

    window->Status().choose(StatusAway, QStringLiteral("first reply"));
    EXPECT_EQ(OwnStatus(), StatusAway);
    EXPECT_EQ(Settings.revertmsg, QStringLiteral("first reply"));
    EXPECT_TRUE(window->Menus().awayMenu()->menuAction()->isChecked());
    window->Status().choose(StatusAway, QStringLiteral("second reply"));
    EXPECT_EQ(Settings.revertmsg, QStringLiteral("first reply"));

    window->Status().choose(StatusOffline);
    EXPECT_EQ(OwnStatus(), StatusOffline);
    EXPECT_TRUE(window->Menus().statusItem(StatusOffline)->isChecked());
    EXPECT_EQ(window->Tray().icon().Hint(), QStringLiteral("Telmir 2012 - 127.0.0.1(下线)"));
    AutoReplyList.clear();
}

TEST_F(MainWindowTest, TheStatusMenuOpensRightAlignedAtThePointer)
{
    SeedAndOpen();
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    const QRect screen = window->screen()->availableGeometry();
    const QPoint pointer(screen.left() + screen.width() * 3 / 4, screen.top() + screen.height() / 4);
    QCursor::setPos(pointer);
    ASSERT_EQ(QCursor::pos(), pointer);
    TClickLabel* label = window->ControlCenter().Lab_UserNickNameAndState;
    const QPointF inside(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, inside, inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, inside, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QApplication::sendEvent(label, &release);
    ASSERT_TRUE(WaitFor([&] { return window->Menus().statusMenu()->isVisible(); }));
    const QRect menu = window->Menus().statusMenu()->geometry();
    EXPECT_EQ(menu.top(), pointer.y());
    EXPECT_EQ(menu.left() + menu.width(), pointer.x()) << "the menu's right edge at the pointer";
    window->Menus().statusMenu()->hide();
}

TEST_F(MainWindowTest, ClosingHidesToTheTrayOrEndsAfterSaving)
{
    SeedAndOpen();
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    Settings.closetomin = true;
    window->move(300, 40);
    window->close();
    if (TTrayIcon::Available())
        EXPECT_FALSE(window->isVisible());
    else
        EXPECT_TRUE(window->isMinimized()) << "with no tray to come back from, it only minimises";
    EXPECT_EQ(Settings.mainfrm_left, 0) << "nothing saved: the program goes on";

    window->ShowMainWindow();
    window->Exit();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Settings.mainfrm_left, window->x());
    EXPECT_EQ(Settings.mainfrm_top, window->y());
    const QString userSettings = UserFolder() + "/userconfig.xml";
    QFile::remove(userSettings);
    core.Shutdown(); // the program ends its engine after the window
    EXPECT_TRUE(QFileInfo::exists(userSettings));
}

TEST_F(MainWindowTest, ClipboardChangesAreNewsForEveryPane)
{
    SeedAndOpen();
    int clipboardEvents = 0;
    auto pane = Events().Subscribe(tcRemote, SignA, [&](const TEventData& data) {
        clipboardEvents += data.Code == evClipboardChanged;
    });
    QApplication::clipboard()->setText(QStringLiteral("copied"));
    EXPECT_TRUE(WaitFor([&] { return clipboardEvents == 1; }));
    Events().Unsubscribe(pane);
}

TEST_F(MainWindowTest, TheBossKeyHidesAndShowsTheWindow)
{
    SeedAndOpen();
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    Events().PostToMain(evBossKey);
    ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); }));
    Events().PostToMain(evBossKey);
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
}

TEST_F(MainWindowTest, AnIncomingMessageWaitsInTheTrayOrOpensItsChat)
{
    AddContact(SignA, "Alice", Home);
    AddContact(SignB, "Bob", Home);
    ASSERT_TRUE(Users().Save());
    TDesktopFrontEnd frontEnd(*sessions);
    Services.FrontEnd = &frontEnd;
    window = std::make_unique<TMainForm>(core, hotKeys, *sessions, [&](const QString& sign) { frontEnd.ShowChatWindow(sign); });
    frontEnd.SetMainWindow(window.get());
    auto unread = [](const QString& sign) {
        int count = 0;
        for (const TChatRecord& record : Chats().MessagesWith(sign))
            count += !record.Read();
        return count;
    };

    // A received message is stored unread, then its event reaches the engine.
    auto receive = [](const QString& sign) {
        TEventData event;
        event.Code = evChatMessage;
        event.TargetClass = tcCore;
        event.Key = sign;
        event.Text = Message(sign);
        event.MessageHandle = Chats().Append(Stored(sign, false, false));
        Events().Post(event);
    };
    // No chat open and no pop-up: the message waits, the tray signals it, a click opens it.
    receive(SignA);
    ASSERT_TRUE(WaitFor([&] { return sessions->waiting() == QStringList({SignA}); }));
    EXPECT_EQ(unread(SignA), 1);
    EXPECT_EQ(FindTalkForm(SignA), nullptr);
    window->FlashStatusTimeTimer();
    window->Tray().openPending();
    EXPECT_NE(FindTalkForm(SignA), nullptr);
    EXPECT_EQ(unread(SignA), 0);
    EXPECT_FALSE(window->Tray().signalling());

    // With pop-ups on the chat opens at once and nothing waits.
    Settings.newmsgpopup = true;
    receive(SignB);
    ASSERT_TRUE(WaitFor([&] { return FindTalkForm(SignB) != nullptr; }));
    EXPECT_EQ(unread(SignB), 0);
    EXPECT_TRUE(sessions->waiting().isEmpty());

    CloseAllTalkForms();
    frontEnd.SetMainWindow(nullptr);
    Services.FrontEnd = nullptr;
}

TEST(MainWindowPosition, StartsWhereItWasButAlwaysOnTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize size(280, 620);
    EXPECT_EQ(TMainForm::StartPosition({0, 0}, size, screen), QPoint(1280 - 280 - 10, 10));
    EXPECT_EQ(TMainForm::StartPosition({-50, 3000}, size, screen), QPoint(1280 - 280 - 10, 800 - 620));
    EXPECT_EQ(TMainForm::StartPosition({100, 50}, size, screen), QPoint(100, 50));
    EXPECT_EQ(TMainForm::StartPosition({5000, 20}, size, screen), QPoint(1280 - 280 - 10, 20));
    EXPECT_EQ(TMainForm::ClampedToScreen({1200, -40}, size, screen), QPoint(1000, 0));
    EXPECT_EQ(TMainForm::ClampedToScreen({-30, 3000}, size, screen), QPoint(0, 180));
}

TEST(ContactMenuRules, WhatTheMenuShowsFollowsTheSelection)
{
    TContactMenuInput input;
    input.Groups = {Home, "Work", "Family", BlacklistGroupName, SearchResultsGroupName};

    input.SelectedGroup = "Work"; // an ordinary group on the tree page
    TContactMenuState state = ContactMenuRules(input);
    EXPECT_TRUE(state.AddGroup.Visible && state.DelGroup.Visible && state.DelGroup.Enabled);
    EXPECT_TRUE(state.OnDownHint.Visible && state.FindUser.Visible);
    EXPECT_FALSE(state.SendMsg.Visible || state.DelUser.Visible || state.MoveUser.Visible);

    input.SelectedGroup = BlacklistGroupName;
    state = ContactMenuRules(input);
    EXPECT_TRUE(state.DelGroup.Visible);
    EXPECT_FALSE(state.DelGroup.Enabled || state.ReNameGroup.Enabled);

    input.SelectedGroup.clear();
    input.ContactSelected = true;
    input.ContactGroup = "Work";
    input.VisibleWhenInvisible = true;
    state = ContactMenuRules(input);
    EXPECT_FALSE(state.AddGroup.Visible || state.OnlyOnline.Visible || state.MoveNewly.Visible);
    EXPECT_TRUE(state.SendMsg.Visible && state.DelUser.Visible && state.ReNameUser.Visible && state.MoveUser.Visible);
    EXPECT_TRUE(state.ShowHide.Visible && state.ShowHide.Checked);
    EXPECT_EQ(state.MoveTargets, QStringList({"Family", Home}));

    input.Page = 1; // the recent list
    state = ContactMenuRules(input);
    EXPECT_TRUE(state.MoveNewly.Visible && state.SendMsg.Visible && state.HistoryMsg.Visible);
    EXPECT_FALSE(state.DelUser.Visible || state.ShowHide.Visible || state.ReNameUser.Visible);
    input.ContactSelected = false;
    state = ContactMenuRules(input);
    EXPECT_FALSE(state.AddGroup.Visible || state.SendMsg.Visible || state.MoveNewly.Visible);

    input = {};
    input.ContactSelected = true;
    input.Groups = {Home, BlacklistGroupName};
    EXPECT_FALSE(ContactMenuRules(input).MoveUser.Visible); // two groups only
}

} // namespace
