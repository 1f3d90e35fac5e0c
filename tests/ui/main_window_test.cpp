// The main window on a running engine: start-up, events, the contact and group commands
// that change the contact store, search, waiting messages, automatic away, the status menu
// and closing.
#include "codec/share.h"
#include "core/chat_session.h"
#include "core/contact_commands.h"
#include "core/contact_list_model.h"
#include "core/recent_contacts_model.h"
#include "core/event_codes.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "chat/chat_window.h"
#include "chat/chat_window_hooks.h"
#include "chat/rich_text_view.h"
#include "chat/work_area.h"
#include "codec/message_record.h"
#include "codec/protocol_numbers.h"
#include "fake_hot_key_backend.h"
#include "mainwindow/desktop_front_end.h"
#include "mainwindow/main_window.h"
#include "mainwindow/message_box_hooks.h"
#include "store/history_record.h"
#include "store/history_store.h"
#include "store/contact_store.h"
#include "transport/udp_endpoint.h"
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
#include <QTimer>
#include <mutex>
#include <gtest/gtest.h>

namespace telmir {

using testsupport::waitFor;

namespace {

// Three 32-character signs, given to Alice, Bob and Carl by seedAndOpen.
const QString SignA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString SignB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString SignC = QStringLiteral("cccccccccccccccccccccccccccccccc");
// Home is the default group, where contacts end up when their group is deleted or when they leave
// the blacklist.
const QString Home = defaultGroupName;

// Runs a real CoreEngine on a loopback address and a free UDP port, with the hot keys on a
// FakeBackend that logs to hotKeyLog. Message boxes go through messageBoxHooks into asked and
// errors.
class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    // These copies are made as the fixture is built, before any test changes the globals, and
    // TearDown writes them back.
    Settings savedSettings = settings;
    QStringList savedSubnets = subnetList;
    QString savedHome = homeFolder;
    QString savedProgram = programFolder;
    CoreEngine core;
    DesktopLog hotKeyLog;
    // hotKeyLog is declared before hotKeys, so it is still alive while hotKeys is destroyed.
    GlobalHotKeys hotKeys {std::make_unique<FakeBackend>(hotKeyLog)};
    std::unique_ptr<telmir::ChatSessions> sessions;
    std::unique_ptr<MainWindow> window;
    // Filled by the chat callback given in open().
    QStringList opened; // chats the window opened
    QStringList asked;  // confirmation texts
    QStringList errors; // error boxes
    // The value okCancel returns, so a test sets it before the action that asks.
    bool answer = true;

    void SetUp() override
    {
        // Points the desktop configuration directory into the temporary home before the engine
        // starts, so settings files land there.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        homeFolder = home.path();
        programFolder = QStringLiteral(TELMIR_BIN_DIR);
        initShare("127.0.0.1");
        CoreOptions options;
        options.bindAddress = "127.0.0.1";
        // The engine binds to a port found free at this moment; if start fails, the ASSERT stops
        // the test before anything uses the core.
        options.portOverride = testsupport::freeUdpPort();
        ASSERT_TRUE(core.start(options));
        // The sessions are built from the running core's handler context, so the core must start
        // first.
        sessions = std::make_unique<telmir::ChatSessions>(core.handlerContext());
        messageBoxHooks.okCancel = [this](const QString& text, const QString& caption) {
            asked.append(caption + "|" + text);
            return answer;
        };
        messageBoxHooks.error = [this](const QString& text, const QString& caption) {
            errors.append(caption + "|" + text);
        };
        // Information boxes land in errors too, without a caption.
        messageBoxHooks.information = [this](const QString& text, const QString&) { errors.append(text); };
    }
    // Order matters: chat windows close first, then the window, which refers to *sessions, then
    // the sessions built on the core, then the core itself. The globals are restored last.
    void TearDown() override
    {
        closeAllTalkForms();
        services.frontEnd = nullptr;
        window.reset();
        sessions.reset();
        core.shutdown();
        messageBoxHooks = {};
        settings = savedSettings;
        subnetList = savedSubnets;
        homeFolder = savedHome;
        programFolder = savedProgram;
    }

    static void addContact(const QString& sign, const QString& name, const QString& group,
                           const std::function<void(ContactRecord&)>& more = {})
    {
        users().add(sign);
        users().modify(sign, [&](ContactRecord& contact) {
            contact.setNickName(name);
            contact.setUserId(name.toLower());
            contact.setGroupName(group);
            contact.setLanIp("127.0.0.5");
            if (more)
                more(contact);
        });
    }
    // A message with the sign as the history holds it.
    static telmir::HistoryMessage stored(const QString& sign, bool outgoing, bool read)
    {
        // The fields are sign, text, time, outgoing and read. All stored messages share this time,
        // so their order is the order in which they were added.
        return telmir::HistoryMessage {sign, "hi", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), outgoing, read};
    }
    static QString Message(const QString& sign)
    {
        // The request text that receive() posts with an evChatMessage event, carrying the same
        // text and time as stored().
        return QStringLiteral("<Request><function>1004</function><operation>20021</operation><usersign>%1</usersign>"
                              "<msgtext>hi</msgtext><dt>2024-01-02 03:04:05</dt></Request>")
            .arg(sign);
    }

    // The usual contacts: A in "Work", B in "work" (the same group, other case), C at home.
    void seedAndOpen()
    {
        // Alice gets a memo to search for, Bob a sex that selects the women's picture, and Carl a
        // phone number.
        addContact(SignA, "Alice", "Work", [](ContactRecord& c) { c.setMemo("likes Tea"); });
        addContact(SignB, "Bob", "work", [](ContactRecord& c) { c.setSex(QStringLiteral("女")); });
        addContact(SignC, "Carl", Home, [](ContactRecord& c) { c.setPhone("555-0199"); });
        // Carl's message is added first and the user's own last; the recent list then shows Alice
        // before Carl and leaves the user out.
        chats().addMessage(stored(SignC, false, true));
        chats().addMessage(stored(SignA, false, true));
        chats().addMessage(stored(ownSign, true, true));
        // Both stores are written before the window opens.
        ASSERT_TRUE(users().save());
        ASSERT_TRUE(chats().save());
        open();
    }
    void open()
    {
        // The callback records each sign the window asks to open and opens its session without a
        // chat window.
        window = std::make_unique<MainWindow>(core, hotKeys, *sessions, [this](const QString& sign) {
            opened.append(sign);
            sessions->open(sign); // a chat without its window
        });
    }

    // The contact tree of the control centre; contacts() is its model and recent() the model of
    // the recent list.
    ContactTree* tree() const { return window->controlCenter().contactTree(); }
    telmir::ContactListModel& contacts() const { return tree()->contacts(); }
    telmir::RecentContactsModel& recent() const { return window->controlCenter().recentList()->recent(); }
    // The text of a group row, such as "Work [0/2]" with both members offline, or "Work [1/2]"
    // after Bob turns invisible with visibleWhenInvisible set.
    QString caption(const QString& group) const { return tree()->groupRow(group).data().toString(); }
    QStringList members(const QString& group) const
    {
        // Collects the nicknames of the group's members in the order the tree shows them.
        QStringList names;
        for (const QString& sign : tree()->shownMembers(group))
            names.append(contacts().contact(sign)->values.nickName);
        return names;
    }
    QString storedGroup(const QString& sign) const
    {
        // Reads the group from the store rather than the tree, so tests see what was written.
        ContactRecord record;
        users().get(sign, record);
        return record.groupName();
    }
    void select(const QString& sign)
    {
        // Page 0 is the contact tree, and the operations act on its selection; contactMenuRules
        // treats page 1 as the recent list.
        window->controlCenter().showPage(0);
        tree()->selectContact(sign);
    }
    void selectGroup(const QString& group)
    {
        window->controlCenter().showPage(0);
        tree()->selectGroup(group);
    }
    // Reads the user's own status from the contact store.
    int OwnStatus() const
    {
        ContactRecord own;
        users().get(ownSign, own);
        return own.status();
    }
};

TEST_F(MainWindowTest, StartUpShowsTheStoreInTheTreeAndTheHistoryInTheRecentList)
{
    seedAndOpen();
    // "Work" and "work" show as one group, spelled as Alice's, and the blacklist comes last.
    EXPECT_EQ(contacts().groupNames(), QStringList({Home, "Work", blacklistGroupName}));
    EXPECT_EQ(members("Work"), QStringList({"Alice", "Bob"}));
    EXPECT_TRUE(tree()->contactRow(ownSign).isValid()); // the user is listed too
    // Bob's sex 女 selects the women's offline picture.
    EXPECT_EQ(tree()->imageIndexOf(tree()->contactRow(SignB)), tree()->pictureRoles().womenOffline);
    EXPECT_TRUE(tree()->isGroupExpanded(Home));
    // The user's own message is the newest, but the user stays out of the list.
    EXPECT_EQ(recent().signs(), QStringList({SignA, SignC})); // most recent first, never the user
    EXPECT_EQ(hotKeyLog.calls.size(), 0u) << "no hot keys configured: nothing is grabbed";
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); })); // 10011 after start-up
}

TEST_F(MainWindowTest, ContactEventsRefreshTheTreeAndTheRecentList)
{
    seedAndOpen();
    users().modify(SignB, [](ContactRecord& c) {
        c.setStatus(StatusInvisible);
        c.setVisibleWhenInvisible(true);
    });
    // The upper-cased sign still finds Bob.
    events().postToAll(evContactChanged, SignB.toUpper());
    ASSERT_TRUE(waitFor([&] { return caption("Work") == "Work [1/2]"; }));
    // With Bob counted as 1 of 2, he now shows ahead of Alice.
    EXPECT_EQ(members("Work"), QStringList({"Bob", "Alice"}));

    // A contact found by a sweep arrives with its group; a message puts it in the recent list.
    addContact("dddddddddddddddddddddddddddddddd", "Dora", "Friends");
    // The contact found by a sweep brings its group Friends into the tree, placed before the
    // blacklist.
    events().postToMain(evContactFound, "dddddddddddddddddddddddddddddddd");
    events().postToMain(evRecentContact, "dddddddddddddddddddddddddddddddd");
    // evRecentContact adds Dora as the third row of the recent list.
    ASSERT_TRUE(waitFor([&] { return recent().rowCount() == 3; }));
    EXPECT_EQ(contacts().groupNames(), QStringList({Home, "Work", "Friends", blacklistGroupName}));

    users().modify(ownSign, [](ContactRecord& own) { own.setNickName("Me Myself"); });
    // The change to the own record shows in the name label, with the status in brackets.
    events().postToAll(evContactChanged, ownSign);
    ASSERT_TRUE(
        waitFor([&] { return window->controlCenter().nameAndStatus()->text() == QStringLiteral("Me Myself [在线]"); }));
}

TEST_F(MainWindowTest, DeletingAGroupAsksAndMovesItsMembersHomeInStoreAndTree)
{
    seedAndOpen();
    selectGroup("Work");
    answer = false;
    // Declining leaves both store and tree as they were.
    window->operations().deleteSelectedGroup();
    EXPECT_EQ(asked, QStringList({QStringLiteral("删除组|您确认要将组 Work 删除吗？")}));
    EXPECT_EQ(storedGroup(SignA), QStringLiteral("Work"));
    EXPECT_TRUE(contacts().groupExists("Work"));

    answer = true;
    window->operations().deleteSelectedGroup();
    EXPECT_EQ(storedGroup(SignA), Home);
    EXPECT_EQ(storedGroup(SignB), Home); // "work": the same group in other letters
    EXPECT_FALSE(contacts().groupExists("Work"));
    // Home now holds Carl, Alice, Bob and the user.
    EXPECT_EQ(members(Home).size(), 4);

    // system groups are not deleted.
    asked.clear();
    // The blacklist is a system group: nothing is asked and it stays.
    selectGroup(blacklistGroupName);
    window->operations().deleteSelectedGroup();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(contacts().groupExists(blacklistGroupName));
}

TEST_F(MainWindowTest, RenamingAGroupRenamesItInTheStoreButNeverToTheSearchResults)
{
    seedAndOpen();
    selectGroup("Work");
    window->operations().renameSelectedGroup();
    // Finishing the edit with the search results' name is refused with an error, and nothing is
    // renamed.
    tree()->finishEdit(tree()->currentIndex(), searchResultsGroupName);
    EXPECT_EQ(errors, QStringList({QStringLiteral("错误|组 搜索结果 是系统默认组，请重新输入新的名称。")}));
    EXPECT_TRUE(contacts().groupExists("Work"));
    EXPECT_EQ(storedGroup(SignA), QStringLiteral("Work"));

    window->operations().renameSelectedGroup();
    // Both spellings of the group are renamed, in the store and in the tree's contact entries.
    tree()->finishEdit(tree()->currentIndex(), QStringLiteral("Office"));
    EXPECT_EQ(storedGroup(SignA), QStringLiteral("Office"));
    EXPECT_EQ(storedGroup(SignB), QStringLiteral("Office"));
    EXPECT_EQ(caption("Office"), QStringLiteral("Office [0/2]"));
    EXPECT_EQ(contacts().contact(SignA)->group, QStringLiteral("Office"));
}

TEST_F(MainWindowTest, MovingBlacklistingAndRenamingAContactWriteTheStore)
{
    seedAndOpen();
    select(SignC);
    // Carl is in Home, so Work (one group for both spellings) is the only target; the blacklist
    // and the search results are not offered.
    EXPECT_EQ(contactMenuRules(window->operations().menuInput()).moveTargets, QStringList({"Work"}));
    window->operations().moveSelectedTo("Work");
    EXPECT_EQ(storedGroup(SignC), QStringLiteral("Work"));
    EXPECT_EQ(members("Work"), QStringList({"Alice", "Bob", "Carl"}));

    select(SignC);
    EXPECT_EQ(contactMenuRules(window->operations().menuInput()).moveBlackListCaption, QStringLiteral("移至黑名单"));
    window->operations().toggleSelectedBlacklist();
    // Blacklisting moves the contact into the blacklist group in the store.
    EXPECT_EQ(storedGroup(SignC), blacklistGroupName);
    EXPECT_EQ(members(blacklistGroupName), QStringList({"Carl"}));
    select(SignC);
    EXPECT_EQ(contactMenuRules(window->operations().menuInput()).moveBlackListCaption, QStringLiteral("移出黑名单"));
    // Leaving the blacklist puts Carl in Home, not back in Work, where he was before.
    window->operations().toggleSelectedBlacklist();
    EXPECT_EQ(storedGroup(SignC), Home);

    select(SignC);
    // toggleSelectedVisibility sets visibleWhenInvisible on Carl's stored record.
    window->operations().toggleSelectedVisibility();
    ContactRecord carl;
    users().get(SignC, carl);
    EXPECT_TRUE(carl.visibleWhenInvisible());

    select(SignC);
    // Renaming starts an edit in the tree, and finishEdit commits the new nickname to the store.
    window->operations().renameSelectedContact();
    tree()->finishEdit(tree()->currentIndex(), QStringLiteral("Carlos"));
    users().get(SignC, carl);
    EXPECT_EQ(carl.nickName(), QStringLiteral("Carlos"));
}

TEST_F(MainWindowTest, AContactDraggedOntoAGroupMovesThereInStoreAndTree)
{
    seedAndOpen();
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    // Home is opened before the drag data is built from Carl's model index.
    tree()->setGroupExpanded(Home, true);
    std::unique_ptr<QMimeData> mime(contacts().mimeData({contacts().contactIndex(SignC)}));
    ASSERT_NE(mime, nullptr);
    // The drop point is the centre of Work's row, which needs the visible window waited for above.
    const QPoint at = tree()->visualRect(tree()->groupRow("Work")).center();
    // The enter event comes before the drop, in the order a drag sends them, and both go to the
    // viewport.
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &drop);
    EXPECT_EQ(storedGroup(SignC), QStringLiteral("Work"));
    EXPECT_EQ(members("Work"), QStringList({"Alice", "Bob", "Carl"}));
}

TEST_F(MainWindowTest, SearchFindsCaseSensitiveSubstringsButNeverTheUser)
{
    seedAndOpen();
    SearchEdit* box = window->controlCenter().searchEdit();
    auto search = [&](const QString& key) {
        box->setText(key);
        emit box->textEdited(key);
        window->operations().search();
    };
    // An empty key creates no results group.
    search(QString());
    EXPECT_FALSE(contacts().groupExists(searchResultsGroupName));

    // Tea matches Alice's memo; the results group opens at the end of the tree while Home folds.
    search(QStringLiteral("Tea"));
    EXPECT_EQ(members(searchResultsGroupName), QStringList({"Alice"}));
    EXPECT_TRUE(tree()->isGroupExpanded(searchResultsGroupName));
    EXPECT_FALSE(tree()->isGroupExpanded(Home));
    EXPECT_EQ(contacts().groupNames().last(), searchResultsGroupName);

    // The search compares letter case, so tea finds nothing.
    search(QStringLiteral("tea")); // letter case counts
    EXPECT_TRUE(members(searchResultsGroupName).isEmpty());
    // 0199 matches part of Carl's phone number.
    search(QStringLiteral("0199"));
    EXPECT_EQ(members(searchResultsGroupName), QStringList({"Carl"}));

    users().modify(ownSign, [](ContactRecord& own) { own.setSigning("only mine"); });
    // The user's own signature matches, but the user is left out: the group exists and is empty.
    search(QStringLiteral("only mine"));
    EXPECT_TRUE(contacts().groupExists(searchResultsGroupName));
    EXPECT_TRUE(members(searchResultsGroupName).isEmpty());

    // A click into the tree while the results are folded away ends the search.
    tree()->setGroupExpanded(searchResultsGroupName, false);
    // With the results folded, a press at (5, 400) lands below the last row and ends the search;
    // that removes the group and brings the placeholder back.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 400), QPointF(5, 400), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &press); // below the last row
    EXPECT_FALSE(contacts().groupExists(searchResultsGroupName));
    EXPECT_TRUE(box->showsPlaceholder());
}

TEST_F(MainWindowTest, DeletingAContactAsksThenRemovesItFromStoreTreeAndResults)
{
    seedAndOpen();
    SearchEdit* box = window->controlCenter().searchEdit();
    // The letter a matches Carl's nickname, so he is among the results before the deletion.
    box->setText(QStringLiteral("a"));
    emit box->textEdited(box->text());
    window->operations().search();
    ASSERT_TRUE(members(searchResultsGroupName).contains("Carl"));

    select(SignC);
    answer = false;
    // Declined: Carl stays in the store.
    window->operations().deleteSelectedContact();
    EXPECT_TRUE(users().exists(SignC));
    answer = true;
    window->operations().deleteSelectedContact();
    // The question names both the nickname and the sign.
    EXPECT_EQ(asked.last(), QStringLiteral("删除联系人|您确认要将联系人 Carl(%1) 删除吗？").arg(SignC));
    EXPECT_FALSE(users().exists(SignC));
    EXPECT_EQ(contacts().contact(SignC), nullptr);
    // The deleted contact also leaves the search results and the recent list, where only Alice
    // remains.
    EXPECT_FALSE(members(searchResultsGroupName).contains("Carl"));
    EXPECT_EQ(recent().signs(), QStringList({SignA}));
}

TEST_F(MainWindowTest, ASweepShowsThatItRunsAndThenHowManyContactsAnswered)
{
    seedAndOpen();
    // Probes go to the 127.0.0 subnet only.
    subnetList = {QStringLiteral("127.0.0")}; // the probes stay on this machine
    // Sets the sweep's wait for answers to 300.
    window->operations().sweep().setAnswerWait(300);
    ControlCenter* center = &window->controlCenter();
    EXPECT_TRUE(center->sweepStatusText().isEmpty());
    EXPECT_FALSE(center->sweepBusy());

    // The refresh picture of the bottom bar starts it.
    const QPointF inside(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, inside, inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, inside, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // A press and release on the find-contacts button start the sweep, which then reports busy and
    // shows the searching text.
    QApplication::sendEvent(center->findContactsButton(), &press);
    QApplication::sendEvent(center->findContactsButton(), &release);
    EXPECT_TRUE(center->sweepBusy());
    EXPECT_EQ(center->sweepStatusText(), QStringLiteral("正在搜索联系人..."));

    // Each evContactFound during the sweep raises the found count in the status text.
    events().postToMain(evContactFound, SignA); // an answer arrives
    ASSERT_TRUE(waitFor([&] { return center->sweepStatusText() == QStringLiteral("正在搜索联系人... 已找到 1 个"); }));
    // When the wait ends the sweep stops, and the text gives the final count.
    ASSERT_TRUE(waitFor([&] { return !center->sweepBusy(); }));
    EXPECT_EQ(center->sweepStatusText(), QStringLiteral("搜索完毕，找到 1 个联系人"));
}

TEST_F(MainWindowTest, WaitingMessagesAnimateTheTrayOneContactAtATime)
{
    seedAndOpen();
    // Two events for Alice count as one, so waiting holds Alice and then Bob, in arrival order.
    events().postToMain(evMessageWaiting, SignA);
    events().postToMain(evMessageWaiting, SignA);
    events().postToMain(evMessageWaiting, SignB);
    ASSERT_TRUE(waitFor([&] { return sessions->waiting().size() == 2; }));
    EXPECT_EQ(sessions->waiting(), QStringList({SignA, SignB}));

    // Each call runs one tick of the window's timer. The first tick starts signalling the first
    // waiting contact and makes its tree entry flash.
    window->flashStatusTimeTimer();
    EXPECT_TRUE(window->tray().signalling());
    EXPECT_EQ(window->tray().signalledSign(), SignA);
    EXPECT_TRUE(contacts().contact(SignA)->values.flashing);

    // Another contact's chat opens; the signalling goes on.
    select(SignC);
    // Carl is not waiting, so opening his chat leaves the tray signalling Alice.
    window->operations().openSelectedChat();
    EXPECT_EQ(opened, QStringList({SignC}));
    EXPECT_TRUE(window->tray().signalling());

    // The signalled contact's chat opens from the tree: the animation stops.
    select(SignA);
    // Opening Alice's chat removes her from waiting and stops both the animation and her flashing.
    window->operations().openSelectedChat();
    EXPECT_EQ(opened, QStringList({SignC, SignA}));
    EXPECT_FALSE(window->tray().signalling());
    EXPECT_FALSE(contacts().contact(SignA)->values.flashing);
    EXPECT_EQ(sessions->waiting(), QStringList({SignB}));

    // The next one starts on the next tick and opens from the tray.
    window->flashStatusTimeTimer();
    EXPECT_EQ(window->tray().signalledSign(), SignB);
    // openPending opens the signalled chat; with nobody left waiting, the tray stops and shows
    // icon 0.
    window->tray().openPending();
    EXPECT_EQ(opened.last(), SignB);
    EXPECT_TRUE(sessions->waiting().isEmpty());
    EXPECT_FALSE(window->tray().signalling());
    EXPECT_EQ(window->tray().icon().shownIcon(), 0);
}

TEST_F(MainWindowTest, AWaitingContactThatIsDeletedWaitsNoLonger)
{
    seedAndOpen();
    events().postToMain(evMessageWaiting, SignC);
    events().postToMain(evMessageWaiting, SignA);
    ASSERT_TRUE(waitFor([&] { return sessions->waiting().size() == 2; }));
    select(SignC);
    // Deleting Carl, who waited first, removes him from waiting, so the next tick signals Alice.
    window->operations().deleteSelectedContact();
    window->flashStatusTimeTimer();
    EXPECT_EQ(window->tray().signalledSign(), SignA);
}

TEST_F(MainWindowTest, AutomaticAwayFollowsIdlenessOnlyFromOnline)
{
    seedAndOpen();
    // Away after status_outtime = 1 of idleness. The idle source is replaced by the local variable
    // idle, in milliseconds.
    settings.allow_auto_status = true;
    settings.status_outtime = 1;
    settings.auto_status = StatusAway;
    long long idle = 0;
    window->status().setIdleSource([&] { return idle; });

    window->flashStatusTimeTimer();
    EXPECT_EQ(OwnStatus(), StatusOnline);
    // 61000 ms is over the limit, so the next tick switches to away.
    idle = 61 * 1000;
    window->flashStatusTimeTimer();
    EXPECT_EQ(OwnStatus(), StatusAway);
    // The last four characters of the label are the bracketed away status.
    EXPECT_EQ(window->controlCenter().nameAndStatus()->text().right(4), QStringLiteral("[离开]"));
    // Activity brings the status back to online.
    idle = 100;
    window->flashStatusTimeTimer();
    EXPECT_EQ(OwnStatus(), StatusOnline);

    // Invisible chosen by hand is not changed by idleness in either direction.
    window->status().choose(StatusInvisible);
    idle = 61 * 1000;
    window->flashStatusTimeTimer();
    idle = 0;
    window->flashStatusTimeTimer();
    EXPECT_EQ(OwnStatus(), StatusInvisible);
}

TEST_F(MainWindowTest, TheStatusMenuOffersTheRepliesAndKeepsTheFirstWhileAway)
{
    // autoReplyList is a global, set before the window opens and cleared at the end of the test.
    autoReplyList = {QStringLiteral("first reply"), QStringLiteral("second reply")};
    seedAndOpen();
    window->menus().prepareStatusMenu();
    QStringList captions;
    for (QAction* item : window->menus().awayMenu()->actions())
        captions.append(item->text());
    // The replies are listed in reverse order of the list, followed by the item for no reply.
    EXPECT_EQ(captions, QStringList({"second reply", "first reply", "无回复消息..."}));

    window->status().choose(StatusAway, QStringLiteral("first reply"));
    EXPECT_EQ(OwnStatus(), StatusAway);
    // Choosing away with a reply stores it in settings.revertmsg and checks the away menu.
    EXPECT_EQ(settings.revertmsg, QStringLiteral("first reply"));
    EXPECT_TRUE(window->menus().awayMenu()->menuAction()->isChecked());
    window->status().choose(StatusAway, QStringLiteral("second reply"));
    // A second away choice while already away keeps the first reply.
    EXPECT_EQ(settings.revertmsg, QStringLiteral("first reply"));

    window->status().choose(StatusOffline);
    EXPECT_EQ(OwnStatus(), StatusOffline);
    // Going offline checks its menu item and puts the address and status into the tray hint.
    EXPECT_TRUE(window->menus().statusItem(StatusOffline)->isChecked());
    EXPECT_EQ(window->tray().icon().hint(), QStringLiteral("Telmir 2012 - 127.0.0.1(下线)"));
    autoReplyList.clear();
}

TEST_F(MainWindowTest, TheStatusMenuOpensRightAlignedAtThePointer)
{
    seedAndOpen();
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    const QRect screen = window->screen()->availableGeometry();
    // The pointer goes at three quarters of the width and a quarter of the height, leaving room to
    // its left and below it.
    const QPoint pointer(screen.left() + screen.width() * 3 / 4, screen.top() + screen.height() / 4);
    QCursor::setPos(pointer);
    // If the cursor cannot be moved here, the test stops.
    ASSERT_EQ(QCursor::pos(), pointer);
    ClickLabel* label = window->controlCenter().nameAndStatus();
    const QPointF inside(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, inside, inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, inside, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // A press and release on the name-and-status label open the status menu.
    QApplication::sendEvent(label, &press);
    QApplication::sendEvent(label, &release);
    ASSERT_TRUE(waitFor([&] { return window->menus().statusMenu()->isVisible(); }));
    const QRect menu = window->menus().statusMenu()->geometry();
    EXPECT_EQ(menu.top(), pointer.y());
    EXPECT_EQ(menu.left() + menu.width(), pointer.x()) << "the menu's right edge at the pointer";
    window->menus().statusMenu()->hide();
}

TEST_F(MainWindowTest, ClosingHidesToTheTrayOrEndsAfterSaving)
{
    seedAndOpen();
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    // With closetomin on, closing hides the window instead of ending.
    settings.closetomin = true;
    window->move(300, 40);
    window->close();
    if (TrayIcon::available())
        EXPECT_FALSE(window->isVisible());
    else
        EXPECT_TRUE(window->isMinimized()) << "with no tray to come back from, it only minimises";
    EXPECT_FALSE(window->ending()) << "the program goes on";

    window->showMainWindow();
    // exit() stores the window's place in settings.
    window->exit();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(settings.mainfrm_left, window->x());
    EXPECT_EQ(settings.mainfrm_top, window->y());
    const QString userSettings = userFolder() + "/userconfig.xml";
    // The file is removed first, so its presence afterwards shows that core.shutdown wrote the
    // user settings.
    QFile::remove(userSettings);
    core.shutdown(); // the program ends its engine after the window
    EXPECT_TRUE(QFileInfo::exists(userSettings));
}

TEST_F(MainWindowTest, ClipboardChangesAreNewsForEveryPane)
{
    seedAndOpen();
    int clipboardEvents = 0;
    // A subscriber for Alice's tcRemote pane counts only evClipboardChanged.
    auto pane = events().subscribe(tcRemote, SignA,
                                   [&](const Event& data) { clipboardEvents += data.code == evClipboardChanged; });
    QApplication::clipboard()->setText(QStringLiteral("copied"));
    EXPECT_TRUE(waitFor([&] { return clipboardEvents == 1; }));
    events().unsubscribe(pane);
}

TEST_F(MainWindowTest, TheBossKeyHidesAndShowsTheWindow)
{
    seedAndOpen();
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    // Each evBossKey toggles the window's visibility.
    events().postToMain(evBossKey);
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }));
    events().postToMain(evBossKey);
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
}

TEST_F(MainWindowTest, AnIncomingMessageWaitsInTheTrayOrOpensItsChat)
{
    addContact(SignA, "Alice", Home);
    addContact(SignB, "Bob", Home);
    ASSERT_TRUE(users().save());
    // frontEnd is local; it is registered in services and given the window, so incoming messages
    // can reach the tray or open chats.
    DesktopFrontEnd frontEnd(*sessions);
    services.frontEnd = &frontEnd;
    window = std::make_unique<MainWindow>(core, hotKeys, *sessions,
                                          [&](const QString& sign) { frontEnd.showChatWindow(sign); });
    frontEnd.setMainWindow(window.get());
    // Counts the contact's stored records not yet marked read.
    auto unread = [](const QString& sign) {
        int count = 0;
        for (const HistoryRecord& record : chats().messagesWith(sign))
            count += !record.read();
        return count;
    };

    // A received message is stored unread, then its event reaches the engine.
    auto receive = [](const QString& sign) {
        Event event;
        event.code = evChatMessage;
        event.targetClass = tcCore;
        event.key = sign;
        event.text = Message(sign);
        // The record is appended unread, and its handle travels with the event; opening the chat
        // later marks that record read.
        event.messageHandle = chats().append(stored(sign, false, false));
        events().post(event);
    };
    // No chat open and no pop-up: the message waits, the tray signals it, a click opens it.
    receive(SignA);
    // No chat is open and pop-ups are off, so Alice waits instead of a chat opening.
    ASSERT_TRUE(waitFor([&] { return sessions->waiting() == QStringList({SignA}); }));
    EXPECT_EQ(unread(SignA), 1);
    EXPECT_EQ(findTalkForm(SignA), nullptr);
    // A tick starts the tray signalling; openPending opens her chat and marks the message read.
    window->flashStatusTimeTimer();
    window->tray().openPending();
    EXPECT_NE(findTalkForm(SignA), nullptr);
    EXPECT_EQ(unread(SignA), 0);
    EXPECT_FALSE(window->tray().signalling());

    // With pop-ups on the chat opens at once and nothing waits.
    settings.newmsgpopup = true;
    receive(SignB);
    ASSERT_TRUE(waitFor([&] { return findTalkForm(SignB) != nullptr; }));
    EXPECT_EQ(unread(SignB), 0);
    EXPECT_TRUE(sessions->waiting().isEmpty());

    closeAllTalkForms();
    // frontEnd dies with this scope, so the window and the global pointer let go of it here.
    frontEnd.setMainWindow(nullptr);
    services.frontEnd = nullptr;
}

// The one quit decision: every way of quitting asks once when something would be lost, naming
// it, and then the program either ends (its event loop returns) or stays exactly as it was.
TEST_F(MainWindowTest, QuittingAsksOnceNamingWhatWouldBeLostThenEndsOrKeepsEverything)
{
    addContact(SignA, "Alice", Home);
    ASSERT_TRUE(users().save());
    settings.closetomin = false;
    // Menu triggers the main menu's exit item, CloseButton closes the window with closetomin off,
    // and Application asks the application to quit.
    enum class Way { Menu, CloseButton, Application };
    struct Case {
        const char* what;
        bool draft;
        int transfers;
        bool video;
        bool remote;
        Way way;
        bool confirm;
        QStringList named; // the lines of the question; none: nothing is asked
    };
    // The expected question lines, all about chats with Alice.
    const QString draft = "给 Alice 的未发送消息";
    // Two transfers are named with their count; a single one, as in oneTransfer, without it.
    const QString twoTransfers = "与 Alice 的 2 个文件传输";
    const QString oneTransfer = "与 Alice 的文件传输";
    const QString video = "与 Alice 的语音视频";
    const QString remote = "与 Alice 的远程协助";
    const std::vector<Case> cases = {
        {"nothing at stake", false, 0, false, false, Way::Menu, false, {}},
        {"nothing at stake, closed", false, 0, false, false, Way::CloseButton, false, {}},
        {"a draft, kept", true, 0, false, false, Way::CloseButton, false, {draft}},
        {"a draft, given up", true, 0, false, false, Way::CloseButton, true, {draft}},
        {"transfers, kept", false, 2, false, false, Way::Menu, false, {twoTransfers}},
        {"transfers, given up", false, 2, false, false, Way::Application, true, {twoTransfers}},
        {"sessions, kept", false, 0, true, true, Way::Application, false, {video, remote}},
        {"sessions, given up", false, 0, true, true, Way::Menu, true, {video, remote}},
        {"everything, kept", true, 1, true, true, Way::Application, false, {draft, oneTransfer, video, remote}},
        {"everything, given up", true, 1, true, true, Way::CloseButton, true, {draft, oneTransfer, video, remote}},
    };
    // Exit codes: 0 means the program ended by its own quit, StillRunning that the settle check
    // ended the loop, and Hung that the watchdog did.
    constexpr int StillRunning = 7;
    constexpr int Hung = 99;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case starts from a fresh window and a single chat with Alice.
        closeAllTalkForms();
        window.reset();
        asked.clear();
        open();
        // The tray icon must be visible as well, since the checks compare it after the quit
        // attempt.
        ASSERT_TRUE(waitFor([&] { return window->isVisible() && window->tray().icon().visible(); }));
        ChatWindow* chat = openTalkForm(SignA, *sessions);
        ASSERT_NE(chat, nullptr);
        if (test.draft)
            chat->inputBox()->setPlainText("not sent yet");
        for (int i = 0; i < test.transfers; ++i)
            chat->workArea()->addTransferPane(new QWidget);
        if (test.video)
            chat->workArea()->setMediaPane(new QWidget);
        if (test.remote)
            chat->workArea()->setRemotePane(new QWidget);
        // The confirmation hook answers with the case's choice.
        answer = test.confirm;

        bool keptEverything = false;
        QTimer settle; // whatever the answer left queued runs first
        settle.setSingleShot(true);
        settle.setInterval(300);
        // Fires 300 ms after the quit attempt, and only if the loop still runs. It records whether
        // the window, tray, chat, draft and panes all survived, then ends the loop with
        // StillRunning.
        QObject::connect(&settle, &QTimer::timeout, [&] {
            keptEverything = window->isVisible() && !window->isMinimized() && window->tray().icon().visible()
                && findTalkForm(SignA) == chat && chat->isVisible()
                && chat->inputBox()->document()->isEmpty() != test.draft
                && chat->workArea()->transferPaneCount() == test.transfers
                && chat->workArea()->hasMediaPane() == test.video && chat->workArea()->hasRemotePane() == test.remote
                && !window->ending();
            QCoreApplication::exit(StillRunning);
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // A quit that hangs ends the loop with Hung after 60 s instead of blocking the run.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(Hung); });
        watchdog.start(60000);
        // A zero delay runs the quit attempt inside the event loop started below; with settle as
        // context, the call is dropped if settle is gone.
        QTimer::singleShot(0, &settle, [&] {
            switch (test.way) {
            case Way::Menu:
                // The exit item is found by its caption.
                for (QAction* item : window->menus().mainMenu()->actions())
                    if (item->text() == QStringLiteral("退出(&X)"))
                        item->trigger();
                break;
            case Way::CloseButton:
                window->close();
                break;
            case Way::Application: // the desktop session's end, or any other request to quit
                QCoreApplication::quit();
                break;
            }
            settle.start();
        });
        // exec returns the code passed to exit, or 0 when the program quits.
        const int result = QApplication::exec();

        if (test.named.isEmpty()) {
            EXPECT_TRUE(asked.isEmpty()) << asked.join("\n").toStdString();
        } else {
            // A single question names everything at stake.
            ASSERT_EQ(asked.size(), 1) << "asked once";
            EXPECT_TRUE(asked.front().startsWith("提示|"));
            QStringList lines;
            // The named items are the question's lines indented by four spaces.
            for (const QString& line : asked.front().split(u'\n'))
                if (line.startsWith("    "))
                    lines << line.trimmed();
            EXPECT_EQ(lines, test.named);
        }
        // With nothing at stake, or after a confirmed quit, the program ends, hiding the window,
        // the tray icon and the chat.
        if (test.named.isEmpty() || test.confirm) {
            EXPECT_EQ(result, 0) << "the program ends";
            EXPECT_TRUE(window->ending());
            EXPECT_FALSE(window->isVisible());
            EXPECT_FALSE(window->tray().icon().visible());
            EXPECT_FALSE(chat->isVisible());
        } else {
            EXPECT_EQ(result, StillRunning);
            EXPECT_TRUE(keptEverything) << "main window, tray icon, chat and its draft and panes as they were";
        }
    }
}

TEST_F(MainWindowTest, ClosingToTheTrayNeverAsksAndKeepsTheProgram)
{
    addContact(SignA, "Alice", Home);
    open();
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    openTalkForm(SignA, *sessions)->inputBox()->setPlainText("draft");
    // With closetomin on, closing only hides to the tray, so the draft is not at stake and nothing
    // is asked.
    settings.closetomin = true;
    window->close();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(window->ending());
    EXPECT_TRUE(window->tray().icon().visible());
    // From the tray the main menu's exit still asks about the draft.
    answer = false;
    // exit() returns false when the question is declined, and the tray icon and the program stay.
    EXPECT_FALSE(window->exit());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(window->tray().icon().visible());
    EXPECT_FALSE(window->ending());
}

// Every setting the desktop changes outside the settings dialog is on disk shortly, with no
// orderly exit: a crash or a kill afterwards loses none of them.
TEST_F(MainWindowTest, SettingsChangedInTheWindowsReachTheDiskAtOnce)
{
    addContact(SignA, "Alice", Home);
    open();
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    ChatWindow* chat = openTalkForm(SignA, *sessions);
    ASSERT_NE(chat, nullptr);
    // Per-user settings go to userconfig.xml and the window's place to the program settings file.
    const QString userFile = userFolder() + "/userconfig.xml";
    const QString programFile = programSettingsFile();
    auto text = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // A copy of the current chat font with a new name and size.
    FontFormat font = settings.font;
    font.name = "黑体";
    font.size = 14;
    struct Case {
        const char* what;
        std::function<void()> change;
        QString file;
        QString written;
    };
    // Each case changes one setting and names the file and the text that must appear in it.
    const std::vector<Case> cases = {
        {"显示上下线提示", [&] { window->operations().toggleUpDownHint(); }, userFile, "showupdownhint=\"True\""},
        {"仅显示在线好友", [&] { window->operations().toggleOnlyOnline(); }, userFile, "showonline=\"True\""},
        {"an away reply", [&] { window->status().choose(StatusAway, "开会中"); }, userFile,
         "<revertmsg>开会中</revertmsg>"},
        {"the send key", [&] { chat->setPressEnterSend(true); }, userFile, "pressentersend=\"True\""},
        {"the chat font", [&] { chat->applyChosenFont(font); }, userFile, "fontname=\"黑体\" fontsize=\"14\""},
        {"the window's place", [&] { window->move(123, 77); }, programFile,
         "<mainfrm_left>123</mainfrm_left><mainfrm_top>77</mainfrm_top>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The text must be absent before the change, so finding it afterwards shows that the
        // change was written.
        ASSERT_FALSE(text(test.file).contains(test.written));
        test.change();
        // The write may follow the change only after a short delay, hence the wait.
        EXPECT_TRUE(waitFor([&] { return text(test.file).contains(test.written); })) << text(test.file).toStdString();
    }
}

// Messages an earlier run stored unread are signalled at start as if they had just come.
TEST_F(MainWindowTest, UnreadMessagesOfAnEarlierRunAreSignalledAtStart)
{
    addContact(SignA, "Alice", Home);
    addContact(SignB, "Bob", Home);
    addContact(SignC, "Carl", Home);
    chats().addMessage(stored(SignC, false, true));
    // Bob's first unread message is stored before Alice's, so he waits first.
    chats().addMessage(stored(SignB, false, false)); // Bob's waits longest
    chats().addMessage(stored(SignA, false, false));
    chats().addMessage(stored(SignB, false, false));
    // The last message with Alice is the user's own, already read; her earlier unread message
    // still counts.
    chats().addMessage(stored(SignA, true, true));
    ASSERT_TRUE(users().save());
    ASSERT_TRUE(chats().save());
    open();

    // Waiting follows the order of the first unread message, Bob then Alice; Carl's message was
    // read.
    EXPECT_EQ(sessions->waiting(), QStringList({SignB, SignA}));
    EXPECT_TRUE(window->tray().signalling()) << "the tray animates from the start";
    EXPECT_EQ(window->tray().signalledSign(), SignB);
    for (const QString& sign : {SignA, SignB}) {
        EXPECT_TRUE(contacts().contact(sign)->values.flashing) << sign.toStdString();
        const int row = recent().rowOf(sign);
        ASSERT_GE(row, 0) << "in the recent list";
        // The recent list flags them through FlashingRole as well.
        EXPECT_TRUE(recent().index(row).data(ContactListModel::FlashingRole).toBool());
    }
    EXPECT_FALSE(contacts().contact(SignC)->values.flashing);

    // Bob's chat opens from the tray; Alice's turn comes and she still flashes, Bob no more.
    window->tray().openPending();
    EXPECT_EQ(opened, QStringList({SignB}));
    EXPECT_FALSE(contacts().contact(SignB)->values.flashing);
    EXPECT_TRUE(contacts().contact(SignA)->values.flashing);
    // The next tick moves on to Alice.
    window->flashStatusTimeTimer();
    EXPECT_EQ(window->tray().signalledSign(), SignA);
}

// The signature edited in place is handed to the contacts at once, as the settings dialog
// hands it.
TEST_F(MainWindowTest, ASignatureEditedInPlaceIsAnnouncedToTheContacts)
{
    // received is filled by the endpoint's callback and read by the polling lambda, so both hold
    // the mutex.
    std::mutex mutex;
    QList<QByteArray> received;
    UdpEndpoint contact;
    contact.onReceive = [&](const char* buffer, std::uint16_t length, const PeerAddress&) {
        std::lock_guard lock(mutex);
        received.append(QByteArray(buffer, length));
    };
    ASSERT_TRUE(contact.open("127.0.0.5", core.corePort()));
    addContact(SignA, "Alice", Home); // at 127.0.0.5
    open();
    // The accepted in-place edit arrives through signatureAccepted.
    emit window->controlCenter().signatureAccepted("今天很忙");

    ContactRecord seen;
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        for (const QByteArray& datagram : received) {
            // Each datagram is parsed, and only friend-info answers are used: their stream named
            // FirendInfor is applied to seen.
            const auto record = telmir::MessageRecord::fromWire(datagram);
            if (record.function() == int(Function::FriendInfo) && record.operation() == int(Operation::InfoAnswer))
                if (const auto bytes = record.stream(u"FirendInfor"))
                    seen.applyFriendInfo(*bytes);
        }
        return seen.signing() == "今天很忙";
    }));
    // The user's own record stores the new signature, and the label shows it in full.
    ContactRecord own;
    users().get(ownSign, own);
    EXPECT_EQ(own.signing(), "今天很忙");
    EXPECT_TRUE(waitFor([&] { return window->controlCenter().signature()->fullText() == "今天很忙"; }));
    contact.close();
}

TEST(MainWindowPosition, StartsWhereItWasButAlwaysOnTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize size(280, 620);
    // {0, 0} gives the default corner: x = 1280 - 280 - 10 = 990 and y = 10.
    EXPECT_EQ(MainWindow::startPosition({0, 0}, size, screen), QPoint(1280 - 280 - 10, 10));
    // An off-screen x also goes to 990, while y 3000 is pulled up to 800 - 620 = 180.
    EXPECT_EQ(MainWindow::startPosition({-50, 3000}, size, screen), QPoint(1280 - 280 - 10, 800 - 620));
    EXPECT_EQ(MainWindow::startPosition({100, 50}, size, screen), QPoint(100, 50));
    // x 5000 is off the screen, so it becomes 990, while y 20 stays.
    EXPECT_EQ(MainWindow::startPosition({5000, 20}, size, screen), QPoint(1280 - 280 - 10, 20));
    // clampedToScreen only pushes the window inside: x 1200 becomes 1280 - 280 = 1000, not
    // startPosition's 990, and y -40 becomes 0.
    EXPECT_EQ(MainWindow::clampedToScreen({1200, -40}, size, screen), QPoint(1000, 0));
    EXPECT_EQ(MainWindow::clampedToScreen({-30, 3000}, size, screen), QPoint(0, 180));
}

TEST(contactMenuRules, WhatTheMenuShowsFollowsTheSelection)
{
    ContactMenuInput input;
    input.groups = {Home, "Work", "Family", blacklistGroupName, searchResultsGroupName};

    // With an ordinary group selected, the group commands show and the contact commands stay
    // hidden.
    input.selectedGroup = "Work"; // an ordinary group on the tree page
    ContactMenuState state = contactMenuRules(input);
    EXPECT_TRUE(state.addGroup.visible && state.delGroup.visible && state.delGroup.enabled);
    EXPECT_TRUE(state.onDownHint.visible && state.findUser.visible);
    EXPECT_FALSE(state.sendMsg.visible || state.delUser.visible || state.moveUser.visible);

    // The blacklist shows its delete item but disables it, along with renaming.
    input.selectedGroup = blacklistGroupName;
    state = contactMenuRules(input);
    EXPECT_TRUE(state.delGroup.visible);
    EXPECT_FALSE(state.delGroup.enabled || state.reNameGroup.enabled);

    input.selectedGroup.clear();
    // For a contact in Work, its own group, the blacklist and the search results are not move
    // targets, which leaves Family and Home.
    input.contactSelected = true;
    input.contactGroup = "Work";
    input.visibleWhenInvisible = true;
    state = contactMenuRules(input);
    EXPECT_FALSE(state.addGroup.visible || state.onlyOnline.visible || state.moveNewly.visible);
    EXPECT_TRUE(state.sendMsg.visible && state.delUser.visible && state.reNameUser.visible && state.moveUser.visible);
    EXPECT_TRUE(state.showHide.visible && state.showHide.checked);
    EXPECT_EQ(state.moveTargets, QStringList({"Family", Home}));

    // On the recent list (page 1) a contact offers moveNewly, sending and history, but not the
    // tree's edits.
    input.page = 1; // the recent list
    state = contactMenuRules(input);
    EXPECT_TRUE(state.moveNewly.visible && state.sendMsg.visible && state.historyMsg.visible);
    EXPECT_FALSE(state.delUser.visible || state.showHide.visible || state.reNameUser.visible);
    // With nothing selected on that page, none of these items show.
    input.contactSelected = false;
    state = contactMenuRules(input);
    EXPECT_FALSE(state.addGroup.visible || state.sendMsg.visible || state.moveNewly.visible);

    input = {};
    input.contactSelected = true;
    input.groups = {Home, blacklistGroupName};
    EXPECT_FALSE(contactMenuRules(input).moveUser.visible); // two groups only
}

} // namespace

} // namespace telmir
