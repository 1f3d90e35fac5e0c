// The main window's three menus: main menu, status menu and contact-list menu, with the rules
// that decide what they show each time they open.
#include "main_window.h"

#include "chat/chat_window.h"
#include "codec/share.h"
#include "core/contact_commands.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "mainwindow/main_window_hooks.h"
#include "store/contact_store.h"

#include <QActionGroup>
#include <QMenu>
#include <QShortcut>

namespace {

// Qt::WidgetShortcut keeps the key tied to the menu itself. The same keys, active across the whole
// window, are bound once in AddShortcuts, so a key press does not run a command twice.
QAction* AddItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetShortcut); // the window's own shortcuts fire the command
    }
    return action;
}

// Visibility and enabled state are always copied. The checked state is copied only for checkable
// actions.
void Apply(QAction* action, const TMenuItemState& state)
{
    action->setVisible(state.Visible);
    action->setEnabled(state.Enabled);
    if (action->isCheckable())
        action->setChecked(state.Checked);
}

} // namespace

// A single function-local static, shared by the menus and the commands.
TMainWindowHooks& MainWindowHooks()
{
    static TMainWindowHooks hooks;
    return hooks;
}

// statusIcons_ must already be loaded for the status menu. AddShortcuts comes last because its
// keys trigger ITEM_MsgManage and ITEM_Config, which must exist by then.
void TMainForm::BuildMenus()
{
    BuildMainMenu();
    BuildStatusMenu();
    BuildUserListMenu();
    AddShortcuts();
}

void TMainForm::BuildMainMenu()
{
    MainPopup = new QMenu(this);
    ITEM_MySpace = AddItem(MainPopup, QStringLiteral("前往Orvane软件网站(&F)"), QKeySequence(Qt::Key_F2));
    QMenu* friends = MainPopup->addMenu(QStringLiteral("联系人"));
    ITEM_SearchUser = AddItem(friends, QStringLiteral("刷新联系人(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F));
    ITEM_MsgManage = AddItem(friends, QStringLiteral("消息管理(&M)"), QKeySequence(Qt::CTRL | Qt::Key_M));
    MainPopup->addSeparator();
    ITEM_Config = AddItem(MainPopup, QStringLiteral("系统设定(&S)..."), QKeySequence(Qt::CTRL | Qt::Key_S));
    ITEM_About = AddItem(MainPopup, QStringLiteral("关于(&A)"));
    ITEM_Help = AddItem(MainPopup, QStringLiteral("帮助(&H)"), QKeySequence(Qt::Key_F1));
    MainPopup->addSeparator();
    ITEM_Exit = AddItem(MainPopup, QStringLiteral("退出(&X)"));

    connect(ITEM_MySpace, &QAction::triggered, this, &TMainForm::ITEM_MySpaceClick);
    connect(ITEM_SearchUser, &QAction::triggered, this, &TMainForm::ITEM_SearchUserClick);
    // The hook is checked again when the item fires, because it may be unset even if the item was
    // enabled earlier.
    connect(ITEM_MsgManage, &QAction::triggered, this, [] {
        if (MainWindowHooks().ShowHistory)
            MainWindowHooks().ShowHistory();
    });
    connect(ITEM_Config, &QAction::triggered, this, [] {
        if (ChatWindowHooks().ShowSettings)
            ChatWindowHooks().ShowSettings(0);
    });
    connect(ITEM_About, &QAction::triggered, this, [] {
        if (MainWindowHooks().ShowAbout)
            MainWindowHooks().ShowAbout();
    });
    connect(ITEM_Help, &QAction::triggered, this, &TMainForm::ITEM_HelpClick);
    connect(ITEM_Exit, &QAction::triggered, this, &TMainForm::ITEM_ExitClick);
    // The enabled states are recomputed each time the menu opens, so hooks set after the menus
    // were built still take effect.
    connect(MainPopup, &QMenu::aboutToShow, this, [this] {
        ITEM_MsgManage->setEnabled(bool(MainWindowHooks().ShowHistory));
        ITEM_Config->setEnabled(bool(ChatWindowHooks().ShowSettings));
        ITEM_About->setEnabled(bool(MainWindowHooks().ShowAbout));
    });
}

void TMainForm::BuildStatusMenu()
{
    StatusPopup = new QMenu(this);
    statusGroup_ = new QActionGroup(this);
    statusGroup_->setExclusive(true);
    // The status actions are added in order 0 to 3, matching the status numbers ChooseStatus
    // receives and the indexes UpdateStatusChecks uses. value() gives an empty icon when fewer
    // icons were loaded.
    ITEM_Online = StatusPopup->addAction(statusIcons_.value(0), QStringLiteral("上线"));
    // Away is a submenu. Its menu action sits in the exclusive group for the check mark, while
    // choosing away goes through the reply items built in StatusPopupPopup.
    ITEM_Outline = StatusPopup->addMenu(statusIcons_.value(1), QStringLiteral("离开"));
    ITEM_Hideline = StatusPopup->addAction(statusIcons_.value(2), QStringLiteral("隐身"));
    StatusPopup->addSeparator();
    ITEM_Downline = StatusPopup->addAction(statusIcons_.value(3), QStringLiteral("下线"));
    StatusPopup->addSeparator();
    ITEM_ShortCustom = StatusPopup->addAction(QStringLiteral("自定义离线回复信息..."));
    for (QAction* item : {ITEM_Online, ITEM_Outline->menuAction(), ITEM_Hideline, ITEM_Downline}) {
        item->setCheckable(true);
        statusGroup_->addAction(item);
    }
    connect(ITEM_Online, &QAction::triggered, this, [this] { ChooseStatus(0); });
    connect(ITEM_Hideline, &QAction::triggered, this, [this] { ChooseStatus(2); });
    connect(ITEM_Downline, &QAction::triggered, this, [this] { ChooseStatus(3); });
    connect(ITEM_ShortCustom, &QAction::triggered, this, [] {
        if (ChatWindowHooks().ShowSettings)
            ChatWindowHooks().ShowSettings(2);
    });
    connect(StatusPopup, &QMenu::aboutToShow, this, &TMainForm::StatusPopupPopup);
}

void TMainForm::StatusPopupPopup()
{
    ITEM_ShortCustom->setEnabled(bool(ChatWindowHooks().ShowSettings));
    // The away submenu is rebuilt on every opening, so edits to the reply list show up at once.
    ITEM_Outline->clear();
    auto* replies = new QActionGroup(ITEM_Outline);
    auto addReply = [&](const QString& caption, const QString& reply) {
        QAction* item = ITEM_Outline->addAction(caption);
        item->setToolTip(reply);
        item->setCheckable(true);
        // Exactly the reply equal to the saved revertmsg is checked. An empty revertmsg therefore
        // checks the no-reply item.
        item->setChecked(reply == Settings.revertmsg);
        replies->addAction(item);
        connect(item, &QAction::triggered, this, [this, reply] { ChooseStatus(1, reply); });
    };
    // The list is walked backwards, so its last entry comes first. For example, {"A","B","C"}
    // shows C, B, A, followed by the no-reply item with an empty reply.
    for (qsizetype i = AutoReplyList.size() - 1; i >= 0; --i)
        addReply(AutoReplyList.at(i), AutoReplyList.at(i));
    addReply(QStringLiteral("无回复消息..."), QString());
    TContactRecord own;
    if (Users().Get(OwnSign, own))
        UpdateStatusChecks(own.Status());
}

void TMainForm::UpdateStatusChecks(int status)
{
    QAction* items[] = {ITEM_Online, ITEM_Outline->menuAction(), ITEM_Hideline, ITEM_Downline};
    // A status outside 0 to 3 leaves all check marks as they are.
    if (status >= 0 && status < 4)
        items[status]->setChecked(true);
}

void TMainForm::ChooseStatus(int status, const QString& reply)
{
    TContactRecord own;
    if (!Users().Get(OwnSign, own))
        return;
    // Clicking the current status only puts the check marks back in line. Choosing another reply
    // while already away keeps the old one.
    if (status == own.Status()) {
        UpdateStatusChecks(status);
        return; // another reply while already away keeps the old one
    }
    if (status == StatusAway) {
        // The reply is saved and published before the status changes, so the engine already holds
        // the new reply when it goes away.
        Settings.revertmsg = reply;
        core_.PublishSettings();
    }
    core_.ChangeOwnStatus(status);
    // The own info and the user's own row are refreshed after the engine has taken the new status.
    ShowOwnInfo();
    RefreshContact(OwnSign); // the user's own row in the tree
}

void TMainForm::BuildUserListMenu()
{
    QMenu* menu = UserListPopup = new QMenu(this);
    ITEM_OnDownHint = AddItem(menu, QStringLiteral("显示上下线提示"));
    ITEM_OnlyOnline = AddItem(menu, QStringLiteral("仅显示在线好友"));
    ITEM_OnDownHint->setCheckable(true);
    ITEM_OnlyOnline->setCheckable(true);
    menu->addSeparator();
    ITEM_AddGroup = AddItem(menu, QStringLiteral("添加分组(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A));
    ITEM_DelGroup = AddItem(menu, QStringLiteral("删除分组(&G)"), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    ITEM_ReNameGroup = AddItem(menu, QStringLiteral("重命名分组(&R)"));
    menu->addSeparator();
    ITEM_FindUser = AddItem(menu, QStringLiteral("添加联系人(&U)"), QKeySequence(Qt::Key_F3));
    ITEM_SendMsg = AddItem(menu, QStringLiteral("发送即时消息(&S)"));
    ITEM_AVideo = AddItem(menu, QStringLiteral("语音视频(&V)"));
    ITEM_SendMutilfile = AddItem(menu, QStringLiteral("发送文件(&F)"), QKeySequence(Qt::Key_F5));
    ITEM_RequestRemote = AddItem(menu, QStringLiteral("请求远程协助(&T)"), QKeySequence(Qt::Key_F6));
    menu->addSeparator();
    ITEM_MoveUser = menu->addMenu(QStringLiteral("移动联系人至"));
    ITEM_MoveBlackList = AddItem(menu, QStringLiteral("移至黑名单"));
    ITEM_DelUser = AddItem(menu, QStringLiteral("删除该联系人(&D)"), QKeySequence(Qt::Key_Delete));
    ITEM_MoveNewly = AddItem(menu, QStringLiteral("从最近联系人列表中移除(&D)"));
    ITEM_ShowHide = AddItem(menu, QStringLiteral("隐身时对其可见"));
    ITEM_ShowHide->setCheckable(true);
    ITEM_ReNameUser = AddItem(menu, QStringLiteral("修改显示名称"));
    menu->addSeparator();
    ITEM_HistoryMsg = AddItem(menu, QStringLiteral("交谈历史记录查看(&M)..."));
    ITEM_UserInfo = AddItem(menu, QStringLiteral("查看资料(&C)"));

    connect(ITEM_OnDownHint, &QAction::triggered, this, &TMainForm::ITEM_OnDownHintClick);
    connect(ITEM_OnlyOnline, &QAction::triggered, this, &TMainForm::ITEM_OnlyOnlineClick);
    connect(ITEM_AddGroup, &QAction::triggered, this, &TMainForm::ITEM_AddGroupClick);
    connect(ITEM_DelGroup, &QAction::triggered, this, &TMainForm::ITEM_DelGroupClick);
    connect(ITEM_ReNameGroup, &QAction::triggered, this, &TMainForm::ITEM_ReNameGroupClick);
    // "添加联系人(&U)" starts the same sweep as "刷新联系人(&F)".
    connect(ITEM_FindUser, &QAction::triggered, this, &TMainForm::ITEM_SearchUserClick);
    connect(ITEM_SendMsg, &QAction::triggered, this, &TMainForm::ITEM_SendMsgClick);
    connect(ITEM_AVideo, &QAction::triggered, this,
            [this] { RunContactCommand(MainWindowHooks().RequestMediaSession, SelectedSign()); });
    connect(ITEM_SendMutilfile, &QAction::triggered, this,
            [this] { RunContactCommand(MainWindowHooks().ChooseAndSendFiles, SelectedSign()); });
    connect(ITEM_RequestRemote, &QAction::triggered, this,
            [this] { RunContactCommand(MainWindowHooks().RequestRemoteAssistance, SelectedSign()); });
    connect(ITEM_MoveBlackList, &QAction::triggered, this, &TMainForm::ITEM_MoveBlackListClick);
    connect(ITEM_DelUser, &QAction::triggered, this, &TMainForm::ITEM_DelUserClick);
    connect(ITEM_MoveNewly, &QAction::triggered, this, &TMainForm::ITEM_MoveNewlyClick);
    connect(ITEM_ShowHide, &QAction::triggered, this, &TMainForm::ITEM_ShowHideClick);
    connect(ITEM_ReNameUser, &QAction::triggered, this, &TMainForm::ITEM_ReNameUserClick);
    connect(ITEM_HistoryMsg, &QAction::triggered, this, [this] {
        const QString sign = SelectedSign();
        if (!sign.isEmpty() && MainWindowHooks().ShowHistoryOf)
            MainWindowHooks().ShowHistoryOf(sign);
    });
    connect(ITEM_UserInfo, &QAction::triggered, this, [this] {
        const QString sign = SelectedSign();
        if (!sign.isEmpty() && ChatWindowHooks().ShowFriendInfo)
            ChatWindowHooks().ShowFriendInfo(sign);
    });
}

void TMainForm::UserListPopupPopup()
{
    // The rules decide each item's visibility, enabled state and check mark from the current
    // selection and settings.
    const TContactMenuState state = ContactMenuRules(MenuInput());
    Apply(ITEM_OnDownHint, state.OnDownHint);
    Apply(ITEM_OnlyOnline, state.OnlyOnline);
    Apply(ITEM_AddGroup, state.AddGroup);
    Apply(ITEM_DelGroup, state.DelGroup);
    Apply(ITEM_ReNameGroup, state.ReNameGroup);
    Apply(ITEM_FindUser, state.FindUser);
    Apply(ITEM_SendMsg, state.SendMsg);
    Apply(ITEM_AVideo, state.AVideo);
    Apply(ITEM_SendMutilfile, state.SendMutilfile);
    Apply(ITEM_RequestRemote, state.RequestRemote);
    Apply(ITEM_MoveUser->menuAction(), state.MoveUser);
    Apply(ITEM_MoveBlackList, state.MoveBlackList);
    Apply(ITEM_DelUser, state.DelUser);
    Apply(ITEM_MoveNewly, state.MoveNewly);
    Apply(ITEM_ShowHide, state.ShowHide);
    Apply(ITEM_ReNameUser, state.ReNameUser);
    Apply(ITEM_HistoryMsg, state.HistoryMsg);
    Apply(ITEM_UserInfo, state.UserInfo);
    ITEM_MoveBlackList->setText(state.MoveBlackListCaption);
    // Commands of parts not present in this program are shown disabled.
    ITEM_AVideo->setEnabled(bool(MainWindowHooks().RequestMediaSession));
    ITEM_SendMutilfile->setEnabled(bool(MainWindowHooks().ChooseAndSendFiles));
    ITEM_RequestRemote->setEnabled(bool(MainWindowHooks().RequestRemoteAssistance));
    ITEM_HistoryMsg->setEnabled(bool(MainWindowHooks().ShowHistoryOf));
    ITEM_UserInfo->setEnabled(bool(ChatWindowHooks().ShowFriendInfo));

    // The move submenu is cleared before it is refilled from MoveTargets, so earlier targets do
    // not pile up.
    ITEM_MoveUser->clear();
    for (const QString& group : state.MoveTargets) {
        QAction* item = ITEM_MoveUser->addAction(group);
        item->setToolTip(group);
        connect(item, &QAction::triggered, this, [this, group] { ContactChangeGroup(group); });
    }
}

// Each bound key works out the menu rules at the moment it is pressed and acts only when the
// matching menu item would be shown. For example, Delete does nothing whenever the rules hide the
// delete-contact item. Shift+Delete also needs the delete-group item to be enabled.
void TMainForm::AddShortcuts()
{
    // The menu items' keys work while the main window is active, under the menu's own rules.
    auto bind = [this](const QKeySequence& keys, auto visibleOf, void (TMainForm::*command)()) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, visibleOf, command] {
            if (visibleOf(ContactMenuRules(MenuInput())))
                (this->*command)();
        });
    };
    auto always = [](const TContactMenuState&) { return true; };
    bind(QKeySequence(Qt::Key_F2), always, &TMainForm::ITEM_MySpaceClick);
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), always, &TMainForm::ITEM_SearchUserClick);
    bind(QKeySequence(Qt::Key_F1), always, &TMainForm::ITEM_HelpClick);
    bind(QKeySequence(Qt::Key_F3), [](const TContactMenuState& s) { return s.FindUser.Visible; },
         &TMainForm::ITEM_SearchUserClick);
    bind(QKeySequence(Qt::CTRL | Qt::Key_A), [](const TContactMenuState& s) { return s.AddGroup.Visible; },
         &TMainForm::ITEM_AddGroupClick);
    bind(QKeySequence(Qt::SHIFT | Qt::Key_Delete),
         [](const TContactMenuState& s) { return s.DelGroup.Visible && s.DelGroup.Enabled; },
         &TMainForm::ITEM_DelGroupClick);
    bind(QKeySequence(Qt::Key_Delete), [](const TContactMenuState& s) { return s.DelUser.Visible; },
         &TMainForm::ITEM_DelUserClick);
    // These keys work without the rules. Ctrl+M and Ctrl+S go through the actions, whose own
    // handlers check the hooks. F5 and F6 go through RunContactCommand, which needs a selected
    // contact that still exists.
    auto window = [this](const QKeySequence& keys, const std::function<void()>& run) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, run);
    };
    window(QKeySequence(Qt::CTRL | Qt::Key_M), [this] { ITEM_MsgManage->trigger(); });
    window(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { ITEM_Config->trigger(); });
    window(QKeySequence(Qt::Key_F5), [this] { RunContactCommand(MainWindowHooks().ChooseAndSendFiles, SelectedSign()); });
    window(QKeySequence(Qt::Key_F6),
           [this] { RunContactCommand(MainWindowHooks().RequestRemoteAssistance, SelectedSign()); });
}
