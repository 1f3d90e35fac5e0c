#pragma once
#include "core/auto_away.h"
#include "core/chat_session.h"
#include "core/contact_list_model.h"
#include "core/recent_contacts_model.h"
#include "core/event_bus.h"
#include "core/sweep_progress.h"
#include "mainwindow/contact_menu_rules.h"
#include "mainwindow/control_center.h"
#include "mainwindow/main_frame.h"
#include "mainwindow/tray_icon.h"

#include <QStringList>
#include <QTimer>
#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class TContactRecord;
class TSysHotKey;
class Tudpcore;

// The exiting flag: closing the main window ends the program instead of hiding it.
extern bool MainFormExiting;

// The application's main window: own information, search, the contact tree and the recent
// list, the tray icon, the three menus, and every contact and group command. It edits the
// contact store through the shared contact commands and keeps the tree in step with it;
// network news arrive as main-window events.
class TMainForm : public TFrmMain {
    Q_OBJECT
public:
    static constexpr QSize SmallestMainSize{266, 466};
    static constexpr QSize DefaultSize{280, 620};
    static constexpr int FlashStatusInterval = 500; // ms

    // `openChat` opens (or brings up) the chat with a contact, as one of `sessions`.
    TMainForm(Tudpcore& core, TSysHotKey& hotKeys, telmir::ChatSessions& sessions,
              std::function<void(const QString& sign)> openChat, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The start-up position from the saved one, kept on the screen.
    static QPoint StartPosition(QPoint saved, QSize size, const QRect& screen);
    // A tray double click brings the window back onto the screen.
    static QPoint ClampedToScreen(QPoint position, QSize size, const QRect& screen);

    // ---- the contact lists ----
    void ShowOwnInfo();
    void LoadContactTree();
    void LoadRecentList();
    void EnsureGroup(const QString& group);
    void RefreshContactNode(const TContactRecord& record);
    void SearchContacts();
    // The sign of the contact selected on the current page, or empty.
    QString SelectedSign() const;
    TContactMenuInput MenuInput() const;

    // ---- waiting messages (the contacts waiting are the sessions') ----
    void FlashStatusTimeTimer(); // one tick: automatic away, then signalling
    void CheckAutoAway();
    void FlashContact(const QString& sign, bool on);
    void OpenPendingMessage();
    std::function<long long()> IdleMilliseconds; // keyboard and mouse idle time; -1 unknown

    // ---- commands ----
    void ITEM_SendMsgClick();
    void ITEM_DelUserClick();
    void ITEM_MoveNewlyClick();
    void ContactChangeGroup(const QString& group);
    void ITEM_MoveBlackListClick();
    void ITEM_ShowHideClick();
    void ITEM_ReNameUserClick();
    void ITEM_AddGroupClick();
    void ITEM_ReNameGroupClick();
    void ITEM_DelGroupClick();
    void ITEM_SearchUserClick();
    void ITEM_OnDownHintClick();
    void ITEM_OnlyOnlineClick();
    void ITEM_HelpClick();
    void ITEM_MySpaceClick();
    void ITEM_ExitClick();
    // The status command: 0 online, 1 away with the reply text, 2 invisible, 3 offline.
    void ChooseStatus(int status, const QString& reply = QString());
    void MainTrayIconClick();
    void MainTrayIconDblClick();
    void ShowMainWindow();
    void ShowHint(const QString& sign, const QString& text);

    // ---- menus (built at creation; rebuilt parts on opening) ----
    void UserListPopupPopup();
    void StatusPopupPopup();
    // The status menu at the pointer, right-aligned.
    void PopupStatusMenu();

    TFrame_ControlCenter* ControlCenter = nullptr;
    TTrayIcon* MainTrayIcon = nullptr;
    QMenu* MainPopup = nullptr;
    QMenu* StatusPopup = nullptr;
    QMenu* UserListPopup = nullptr;
    QTimer FlashStatusTime;
    TAutoAway AutoAway;
    telmir::SweepProgress Sweep; // the sweep started from the window, shown in the bottom bar

    QAction *ITEM_MySpace, *ITEM_SearchUser, *ITEM_MsgManage, *ITEM_Config, *ITEM_About, *ITEM_Help, *ITEM_Exit;
    QAction *ITEM_Online, *ITEM_Hideline, *ITEM_Downline, *ITEM_ShortCustom;
    QMenu* ITEM_Outline;
    QAction *ITEM_OnDownHint, *ITEM_OnlyOnline, *ITEM_AddGroup, *ITEM_DelGroup, *ITEM_ReNameGroup, *ITEM_FindUser;
    QAction *ITEM_SendMsg, *ITEM_AVideo, *ITEM_SendMutilfile, *ITEM_RequestRemote, *ITEM_MoveBlackList;
    QAction *ITEM_DelUser, *ITEM_MoveNewly, *ITEM_ShowHide, *ITEM_ReNameUser, *ITEM_HistoryMsg, *ITEM_UserInfo;
    QMenu* ITEM_MoveUser;

protected:
    void MinimizeClicked() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildMainMenu();
    void BuildStatusMenu();
    void BuildUserListMenu();
    void AddShortcuts();
    void BuildControlCenter();
    void WireControlCenter();
    void LoadIcons();
    void DoMainEvent(const TEventData& data);
    void RefreshContact(const QString& sign);
    // A chat with the contact opened, or the contact is gone: nothing of it is signalled.
    void StopSignalling(const QString& sign);
    void HideToTray();
    void UpdateStatusChecks(int status);
    void UpdateFlashStatusTimer();
    void DeleteGroupCommand(const QString& group);
    // Moves the contact to the group, in the store and in the lists.
    void MoveContactCommand(const QString& sign, const QString& group);
    void RenameGroupNotify(const QString& oldName, const QString& newName, bool& canRename);
    void RenameUserNotify(const QString& sign, const QString& newName);
    void DropFiles(const QString& files);
    void TreeClicked();
    void RunContactCommand(const std::function<void(const QString&)>& hook, const QString& sign);
    QString DisplayName(const QString& sign) const;

    Tudpcore& core_;
    TSysHotKey& hotKeys_;
    telmir::ChatSessions& sessions_;
    telmir::ContactListModel contacts_;
    telmir::RecentContactsModel recent_{contacts_};
    std::function<void(const QString&)> openChat_;
    TSubscriptionHandle subscription_;
    QActionGroup* statusGroup_ = nullptr;
    QList<QIcon> statusIcons_;
    bool saved_ = false;
};
