/*
 * Builds the main window's main, status and contact-list menus once, in the constructor, and wires
 * each item to a contact operation, the own status, a hook or a window command. Parts of the
 * status and contact menus are rebuilt on every preparation: the away replies and the move targets
 * are cleared and added again from current data. The contact menu's state comes from
 * contactMenuRules applied to the operations' menuInput. The window-wide shortcuts consult the
 * same rules, so a key runs its command only when the matching item would be shown.
 */
#include "main_menus.h"

#include "chat/chat_window_hooks.h"
#include "codec/share.h"
#include "mainwindow/contact_operations.h"
#include "mainwindow/main_window_hooks.h"
#include "mainwindow/own_status.h"

#include <QActionGroup>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace telmir {

namespace {

// An empty key sequence leaves the item without a shortcut, so only items given keys get the
// widget-scoped context below.
QAction* addItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetShortcut); // the window's own shortcuts fire the command
    }
    return action;
}

// The checked flag is written only for checkable actions, so plain command items ignore it.
void apply(QAction* action, const MenuItemState& state)
{
    action->setVisible(state.visible);
    action->setEnabled(state.enabled);
    if (action->isCheckable())
        action->setChecked(state.checked);
}

// A hook is unset when the part that provides it is absent; each call is guarded, so a missing
// hook does nothing.
void showHistory()
{
    if (mainWindowHooks().showHistory)
        mainWindowHooks().showHistory();
}

// page selects the settings page: the settings item passes 0 and the custom-reply item passes 2.
void showSettings(int page)
{
    if (chatWindowHooks().showSettings)
        chatWindowHooks().showSettings(page);
}

} // namespace

// The menus are parented to the window and this object is its QObject child, so both go with the
// window. The shortcuts bound last trigger historyAll_ and settings_, which buildMainMenu creates.
MainMenus::MainMenus(QWidget& window, ContactOperations& operations, OwnStatus& status, MainMenuCommands commands,
                     const QList<QIcon>& statusIcons)
    : QObject(&window), window_(window), operations_(operations), status_(status), commands_(std::move(commands))
{
    buildMainMenu();
    buildStatusMenu(statusIcons);
    buildContactMenu();
    addShortcuts();
}

// ---- the main menu ----

void MainMenus::buildMainMenu()
{
    mainMenu_ = new QMenu(&window_);
    QAction* webSite = addItem(mainMenu_, QStringLiteral("前往Orvane软件网站(&F)"), QKeySequence(Qt::Key_F2));
    QMenu* friends = mainMenu_->addMenu(QStringLiteral("联系人"));
    QAction* sweep = addItem(friends, QStringLiteral("刷新联系人(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F));
    historyAll_ = addItem(friends, QStringLiteral("消息管理(&M)"), QKeySequence(Qt::CTRL | Qt::Key_M));
    mainMenu_->addSeparator();
    settings_ = addItem(mainMenu_, QStringLiteral("系统设定(&S)..."), QKeySequence(Qt::CTRL | Qt::Key_S));
    about_ = addItem(mainMenu_, QStringLiteral("关于(&A)"));
    QAction* help = addItem(mainMenu_, QStringLiteral("帮助(&H)"), QKeySequence(Qt::Key_F1));
    mainMenu_->addSeparator();
    QAction* exit = addItem(mainMenu_, QStringLiteral("退出(&X)"));

    connect(webSite, &QAction::triggered, this, [this] { commands_.openWebSite(); });
    // With operations_ as receiver, the connection ends when the operations object is destroyed.
    connect(sweep, &QAction::triggered, &operations_, &ContactOperations::startSweep);
    connect(historyAll_, &QAction::triggered, this, &showHistory);
    connect(settings_, &QAction::triggered, this, [] { showSettings(0); });
    connect(about_, &QAction::triggered, this, [] {
        if (mainWindowHooks().showAbout)
            mainWindowHooks().showAbout();
    });
    connect(help, &QAction::triggered, this, [this] { commands_.openHelp(); });
    connect(exit, &QAction::triggered, this, [this] { commands_.exit(); });
    // The three hook-backed items are re-checked on every opening, so their enabled state reflects
    // the hooks as they are then rather than at construction.
    connect(mainMenu_, &QMenu::aboutToShow, this, [this] {
        historyAll_->setEnabled(bool(mainWindowHooks().showHistory));
        settings_->setEnabled(bool(chatWindowHooks().showSettings));
        about_->setEnabled(bool(mainWindowHooks().showAbout));
    });
}

void MainMenus::popupMainMenu(const QPoint& at) { mainMenu_->popup(at); }

// ---- the status menu ----

void MainMenus::buildStatusMenu(const QList<QIcon>& statusIcons)
{
    statusMenu_ = new QMenu(&window_);
    // Exclusive group: checking one status item unchecks the others, so showStatus only needs to
    // check one.
    statusGroup_ = new QActionGroup(this);
    statusGroup_->setExclusive(true);
    // value() yields an empty icon for a missing index, so a list with fewer than four icons
    // leaves items without icons instead of failing.
    online_ = statusMenu_->addAction(statusIcons.value(0), QStringLiteral("上线"));
    awayMenu_ = statusMenu_->addMenu(statusIcons.value(1), QStringLiteral("离开"));
    invisible_ = statusMenu_->addAction(statusIcons.value(2), QStringLiteral("隐身"));
    statusMenu_->addSeparator();
    offline_ = statusMenu_->addAction(statusIcons.value(3), QStringLiteral("下线"));
    statusMenu_->addSeparator();
    customReply_ = statusMenu_->addAction(QStringLiteral("自定义离线回复信息..."));
    // The away sub-menu's own action joins the group so that away shows as checked like the other
    // statuses. It has no triggered handler: away is chosen through its reply items.
    for (QAction* item : {online_, awayMenu_->menuAction(), invisible_, offline_}) {
        item->setCheckable(true);
        statusGroup_->addAction(item);
    }
    connect(online_, &QAction::triggered, this, [this] { status_.choose(StatusOnline); });
    connect(invisible_, &QAction::triggered, this, [this] { status_.choose(StatusInvisible); });
    connect(offline_, &QAction::triggered, this, [this] { status_.choose(StatusOffline); });
    connect(customReply_, &QAction::triggered, this, [] { showSettings(2); });
    connect(statusMenu_, &QMenu::aboutToShow, this, &MainMenus::prepareStatusMenu);
}

// Any code outside the four statuses gives null, which showStatus tolerates.
QAction* MainMenus::statusItem(int status) const
{
    switch (status) {
    case StatusOnline:
        return online_;
    case StatusAway:
        return awayMenu_->menuAction();
    case StatusInvisible:
        return invisible_;
    case StatusOffline:
        return offline_;
    default:
        return nullptr;
    }
}

void MainMenus::showStatus(int status)
{
    if (QAction* item = statusItem(status))
        item->setChecked(true);
}

// The away sub-menu is emptied and refilled on each call, so its items always match the current
// autoReplyList and settings.revertmsg.
void MainMenus::prepareStatusMenu()
{
    customReply_->setEnabled(bool(chatWindowHooks().showSettings));
    awayMenu_->clear();
    auto* replies = new QActionGroup(awayMenu_);
    // Each item keeps its reply as tooltip and in its lambda, and is checked when the reply equals
    // the stored one. A new QActionGroup is exclusive by default, so at most one reply shows
    // checked.
    auto addReply = [&](const QString& caption, const QString& reply) {
        QAction* item = awayMenu_->addAction(caption);
        item->setToolTip(reply);
        item->setCheckable(true);
        item->setChecked(reply == settings.revertmsg);
        replies->addAction(item);
        connect(item, &QAction::triggered, this, [this, reply] { status_.choose(StatusAway, reply); });
    };
    // Walks the list from its end, so the last reply is listed first: replies A, B, C appear as C,
    // B, A.
    for (qsizetype i = autoReplyList.size() - 1; i >= 0; --i)
        addReply(autoReplyList.at(i), autoReplyList.at(i));
    // The no-reply item carries an empty reply. It is checked when settings.revertmsg is empty,
    // and choosing it selects away with an empty reply.
    addReply(QStringLiteral("无回复消息..."), QString());
    // The rebuild leaves the status group untouched, so the current status is checked again here
    // to keep the menu in step with status_.
    showStatus(status_.status());
}

void MainMenus::popupStatusMenu(const QPoint& at)
{
    prepareStatusMenu();
    // Shifts left by the menu's size hint so its right edge meets the point. For example, a point
    // at x 1900 with a menu 150 wide opens at x 1750.
    statusMenu_->popup(QPoint(at.x() - statusMenu_->sizeHint().width(), at.y()));
}

// ---- the contact-list menu ----

void MainMenus::buildContactMenu()
{
    // The items are kept in items_ so prepareContactMenu can apply the rules to each one; the move
    // sub-menu stays empty until that first preparation.
    QMenu* menu = contactMenu_ = new QMenu(&window_);
    ContactItems& i = items_;
    i.onDownHint = addItem(menu, QStringLiteral("显示上下线提示"));
    i.onlyOnline = addItem(menu, QStringLiteral("仅显示在线好友"));
    i.onDownHint->setCheckable(true);
    i.onlyOnline->setCheckable(true);
    menu->addSeparator();
    i.addGroup = addItem(menu, QStringLiteral("添加分组(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A));
    i.delGroup = addItem(menu, QStringLiteral("删除分组(&G)"), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    i.renameGroup = addItem(menu, QStringLiteral("重命名分组(&R)"));
    menu->addSeparator();
    i.findUser = addItem(menu, QStringLiteral("添加联系人(&U)"), QKeySequence(Qt::Key_F3));
    i.sendMessage = addItem(menu, QStringLiteral("发送即时消息(&S)"));
    i.media = addItem(menu, QStringLiteral("语音视频(&V)"));
    i.sendFiles = addItem(menu, QStringLiteral("发送文件(&F)"), QKeySequence(Qt::Key_F5));
    i.remote = addItem(menu, QStringLiteral("请求远程协助(&T)"), QKeySequence(Qt::Key_F6));
    menu->addSeparator();
    moveMenu_ = menu->addMenu(QStringLiteral("移动联系人至"));
    i.blacklist = addItem(menu, QStringLiteral("移至黑名单"));
    i.delUser = addItem(menu, QStringLiteral("删除该联系人(&D)"), QKeySequence(Qt::Key_Delete));
    i.removeRecent = addItem(menu, QStringLiteral("从最近联系人列表中移除(&D)"));
    i.visibleWhenInvisible = addItem(menu, QStringLiteral("隐身时对其可见"));
    i.visibleWhenInvisible->setCheckable(true);
    i.renameUser = addItem(menu, QStringLiteral("修改显示名称"));
    menu->addSeparator();
    i.history = addItem(menu, QStringLiteral("交谈历史记录查看(&M)..."));
    i.userInfo = addItem(menu, QStringLiteral("查看资料(&C)"));

    // Most connections use the operations object as receiver, so they run in its context and end
    // with it.
    ContactOperations* ops = &operations_;
    connect(i.onDownHint, &QAction::triggered, ops, &ContactOperations::toggleUpDownHint);
    connect(i.onlyOnline, &QAction::triggered, ops, &ContactOperations::toggleOnlyOnline);
    connect(i.addGroup, &QAction::triggered, ops, &ContactOperations::addGroup);
    connect(i.delGroup, &QAction::triggered, ops, &ContactOperations::deleteSelectedGroup);
    connect(i.renameGroup, &QAction::triggered, ops, &ContactOperations::renameSelectedGroup);
    connect(i.findUser, &QAction::triggered, ops, &ContactOperations::startSweep);
    connect(i.sendMessage, &QAction::triggered, ops, &ContactOperations::openSelectedChat);
    // runOnSelected receives the hook itself, which may be empty; prepareContactMenu disables
    // these items when it is.
    connect(i.media, &QAction::triggered, ops, [ops] { ops->runOnSelected(mainWindowHooks().requestMediaSession); });
    connect(i.sendFiles, &QAction::triggered, ops, [ops] { ops->runOnSelected(mainWindowHooks().chooseAndSendFiles); });
    connect(i.remote, &QAction::triggered, ops,
            [ops] { ops->runOnSelected(mainWindowHooks().requestRemoteAssistance); });
    connect(i.blacklist, &QAction::triggered, ops, &ContactOperations::toggleSelectedBlacklist);
    connect(i.delUser, &QAction::triggered, ops, &ContactOperations::deleteSelectedContact);
    connect(i.removeRecent, &QAction::triggered, ops, &ContactOperations::removeSelectedRecent);
    connect(i.visibleWhenInvisible, &QAction::triggered, ops, &ContactOperations::toggleSelectedVisibility);
    connect(i.renameUser, &QAction::triggered, ops, &ContactOperations::renameSelectedContact);
    connect(i.history, &QAction::triggered, ops, [ops] { ops->runOnSelected(mainWindowHooks().showHistoryOf); });
    connect(i.userInfo, &QAction::triggered, ops, [ops] { ops->runOnSelected(chatWindowHooks().showFriendInfo); });
}

void MainMenus::prepareContactMenu()
{
    // The rules are evaluated afresh from the current selection on each opening, and their
    // visible, enabled and checked flags are copied item by item.
    const ContactMenuState state = contactMenuRules(operations_.menuInput());
    const ContactItems& i = items_;
    apply(i.onDownHint, state.onDownHint);
    apply(i.onlyOnline, state.onlyOnline);
    apply(i.addGroup, state.addGroup);
    apply(i.delGroup, state.delGroup);
    apply(i.renameGroup, state.reNameGroup);
    apply(i.findUser, state.findUser);
    apply(i.sendMessage, state.sendMsg);
    apply(i.media, state.aVideo);
    apply(i.sendFiles, state.sendMutilfile);
    apply(i.remote, state.requestRemote);
    apply(moveMenu_->menuAction(), state.moveUser);
    apply(i.blacklist, state.moveBlackList);
    apply(i.delUser, state.delUser);
    apply(i.removeRecent, state.moveNewly);
    apply(i.visibleWhenInvisible, state.showHide);
    apply(i.renameUser, state.reNameUser);
    apply(i.history, state.historyMsg);
    apply(i.userInfo, state.userInfo);
    // The blacklist item's caption comes from the rules on every opening, because the same item
    // toggles the contact's blacklist state.
    i.blacklist->setText(state.moveBlackListCaption);
    // Commands of parts not present in this program are shown disabled.
    i.media->setEnabled(bool(mainWindowHooks().requestMediaSession));
    i.sendFiles->setEnabled(bool(mainWindowHooks().chooseAndSendFiles));
    i.remote->setEnabled(bool(mainWindowHooks().requestRemoteAssistance));
    i.history->setEnabled(bool(mainWindowHooks().showHistoryOf));
    i.userInfo->setEnabled(bool(chatWindowHooks().showFriendInfo));

    // Move targets are rebuilt every time: one item per group in state.moveTargets, each capturing
    // its group name by value. An empty list leaves the sub-menu empty.
    moveMenu_->clear();
    for (const QString& group : state.moveTargets) {
        QAction* item = moveMenu_->addAction(group);
        item->setToolTip(group);
        connect(item, &QAction::triggered, &operations_, [this, group] { operations_.moveSelectedTo(group); });
    }
}

void MainMenus::popupContactMenu(const QPoint& at)
{
    // This menu has no aboutToShow connection, so this call is the only step that brings it up to
    // date before it appears.
    prepareContactMenu();
    contactMenu_->popup(at);
}

// ---- keyboard shortcuts ----

void MainMenus::addShortcuts()
{
    // The menu items' keys work while the main window is active, under the menu's own rules.
    auto bind = [this](const QKeySequence& keys, std::function<bool(const ContactMenuState&)> allowed,
                       std::function<void()> command) {
        // Each shortcut belongs to the window with window context, so its keys work anywhere in
        // the active window, not only while a menu is open.
        auto* shortcut = new QShortcut(keys, &window_);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, allowed, command] {
            // An empty guard always lets the command run; otherwise the rules are computed at the
            // moment the key is pressed.
            if (!allowed || allowed(contactMenuRules(operations_.menuInput())))
                command();
        });
    };
    ContactOperations* ops = &operations_;
    // Keys without a guard match main-menu items that have no rule.
    bind(QKeySequence(Qt::Key_F2), {}, [this] { commands_.openWebSite(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), {}, [ops] { ops->startSweep(); });
    bind(QKeySequence(Qt::Key_F1), {}, [this] { commands_.openHelp(); });
    bind(
        QKeySequence(Qt::Key_F3), [](const ContactMenuState& s) { return s.findUser.visible; },
        [ops] { ops->startSweep(); });
    bind(
        QKeySequence(Qt::CTRL | Qt::Key_A), [](const ContactMenuState& s) { return s.addGroup.visible; },
        [ops] { ops->addGroup(); });
    // Group deletion checks enabled as well as visible; the other guarded keys check visibility
    // only.
    bind(
        QKeySequence(Qt::SHIFT | Qt::Key_Delete),
        [](const ContactMenuState& s) { return s.delGroup.visible && s.delGroup.enabled; },
        [ops] { ops->deleteSelectedGroup(); });
    bind(
        QKeySequence(Qt::Key_Delete), [](const ContactMenuState& s) { return s.delUser.visible; },
        [ops] { ops->deleteSelectedContact(); });
    // Triggering the menu actions reuses their handlers, so the hook checks in showHistory and
    // showSettings apply to the keys as well.
    bind(QKeySequence(Qt::CTRL | Qt::Key_M), {}, [this] { historyAll_->trigger(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), {}, [this] { settings_->trigger(); });
    // F5 and F6 have no rule guard; runOnSelected receives the hook whether or not it is set.
    bind(QKeySequence(Qt::Key_F5), {}, [ops] { ops->runOnSelected(mainWindowHooks().chooseAndSendFiles); });
    bind(QKeySequence(Qt::Key_F6), {}, [ops] { ops->runOnSelected(mainWindowHooks().requestRemoteAssistance); });
}

} // namespace telmir
