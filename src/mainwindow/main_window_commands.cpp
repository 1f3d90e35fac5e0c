// The main window's contact and group commands, search and the program-wide menu items.
#include "main_window.h"

#include "codec/share.h"
#include "core/contact_commands.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "mainwindow/main_window_hooks.h"
#include "mainwindow/message_boxes.h"
#include "store/contact_store.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString MakerWebSite = QStringLiteral("https://www.orvane.example/");

} // namespace

// Looks up the nickname in the contact list model. A sign missing from the list gives an empty
// name, so the confirmation texts then show only the sign in parentheses.
QString TMainForm::DisplayName(const QString& sign) const
{
    const telmir::ContactListModel::Contact* contact = contacts_.contact(sign);
    return contact ? contact->values.nickName : QString();
}

// Page 0 is the contact tree and page 1 the recent-contacts list. Any other page gives an empty
// sign, which every command below treats as nothing selected.
QString TMainForm::SelectedSign() const
{
    if (CurrentPage == 0)
        return ControlCenter->Ts_UserList->SelectedSign();
    if (CurrentPage == 1)
        return ControlCenter->Ts_NewlyUserList->SelectedSign();
    return {};
}

// Collects what ContactMenuRules needs to decide the contact-list menu and the shortcut keys. A
// selected group is read only on page 0 when no contact is selected. The contact's group and its
// visible-when-invisible flag are filled only when the store holds the sign; otherwise they keep
// their defaults.
TContactMenuInput TMainForm::MenuInput() const
{
    TContactMenuInput input;
    input.Page = CurrentPage;
    const QString sign = SelectedSign();
    input.ContactSelected = !sign.isEmpty();
    if (CurrentPage == 0 && !input.ContactSelected)
        input.SelectedGroup = ControlCenter->Ts_UserList->SelectedGroup();
    TContactRecord record;
    if (input.ContactSelected && Users().Get(sign, record)) {
        input.ContactGroup = record.GroupName();
        input.VisibleWhenInvisible = record.VisibleWhenInvisible();
    }
    input.Groups = contacts_.groupNames();
    input.ShowUpDownHint = Settings.showupdownhint;
    input.ShowOnlyOnline = Settings.showonline;
    return input;
}

// Runs a contact hook only when a sign is selected, the hook is set and the store still holds the
// contact. Otherwise it silently does nothing.
void TMainForm::RunContactCommand(const std::function<void(const QString&)>& hook, const QString& sign)
{
    if (!sign.isEmpty() && hook && Users().Exists(sign))
        hook(sign);
}

// ---- contact commands ----

void TMainForm::ITEM_SendMsgClick()
{
    const QString sign = SelectedSign();
    if (sign.isEmpty())
        return;
    // When the tray is cycling its icons for this very contact (signs compared without case), the
    // waiting message is opened. A plain new chat would leave it signalling.
    if (MainTrayIcon->CycleIcons() && MainTrayIcon->md5name.compare(sign, Qt::CaseInsensitive) == 0)
        OpenPendingMessage();
    else
        openChat_(sign);
}

void TMainForm::ITEM_DelUserClick()
{
    // Only a contact in the tree can be deleted here. A row of the recent list is removed by
    // ITEM_MoveNewlyClick instead.
    const QString sign = CurrentPage == 0 ? ControlCenter->Ts_UserList->SelectedSign() : QString();
    if (sign.isEmpty() || !contacts_.contact(sign))
        return;
    if (!AskOkCancel(this, QStringLiteral("您确认要将联系人 %1(%2) 删除吗？").arg(DisplayName(sign), sign),
                     QStringLiteral("删除联系人")))
        return;
    StopSignalling(sign); // nothing waits for a contact that is gone
    // The row leaves the list model first, then the contact leaves the store.
    contacts_.deleteContact(sign);
    DeleteContact(sign);
    // An open search is run again so the deleted contact also disappears from the results group.
    if (contacts_.groupExists(SearchResultsGroupName))
        SearchContacts();
}

void TMainForm::ITEM_MoveNewlyClick()
{
    const QString sign = CurrentPage == 1 ? ControlCenter->Ts_NewlyUserList->SelectedSign() : QString();
    if (sign.isEmpty())
        return;
    if (!AskOkCancel(this, QStringLiteral("您确认要将最近联系人 %1(%2) 删除吗？").arg(DisplayName(sign), sign),
                     QStringLiteral("删除最近联系人")))
        return;
    // Only the recent-contacts entry goes; the contact itself stays in the tree and the store.
    recent_.removeContact(sign);
}

void TMainForm::ContactChangeGroup(const QString& group) { MoveContactCommand(SelectedSign(), group); }

void TMainForm::MoveContactCommand(const QString& sign, const QString& group)
{
    // MoveContactToGroup decides first; on false the model is left as it is. EnsureGroup runs
    // before the move so the target group exists in the tree when the row arrives.
    if (sign.isEmpty() || !MoveContactToGroup(sign, group))
        return;
    EnsureGroup(group);
    contacts_.moveContact(sign, group);
}

void TMainForm::ITEM_MoveBlackListClick()
{
    const QString sign = SelectedSign();
    if (sign.isEmpty())
        return;
    // ToggleBlacklist returns the group the contact now belongs to. An empty result means no move
    // is made in the model.
    const QString group = ToggleBlacklist(sign);
    if (!group.isEmpty()) {
        EnsureGroup(group);
        contacts_.moveContact(sign, group);
    }
}

void TMainForm::ITEM_ShowHideClick()
{
    const QString sign = SelectedSign();
    TContactRecord record;
    if (sign.isEmpty() || !Users().Get(sign, record))
        return;
    // Flips the stored flag, then redraws the row so its look follows.
    SetVisibleWhenInvisible(sign, !record.VisibleWhenInvisible());
    RefreshContact(sign);
}

void TMainForm::ITEM_ReNameUserClick()
{
    // Only starts the inline editor; the new name arrives later through RenameUserNotify.
    if (CurrentPage == 0 && !SelectedSign().isEmpty())
        ControlCenter->Ts_UserList->EditUserName();
}

void TMainForm::RenameUserNotify(const QString& sign, const QString& newName)
{
    // The row is redrawn only when the store accepted the new name.
    if (RenameContact(sign, newName))
        RefreshContact(sign);
}

// ---- group commands ----

void TMainForm::ITEM_AddGroupClick()
{
    if (CurrentPage == 0)
        ControlCenter->Ts_UserList->NewGroup(BlacklistGroupName);
}

void TMainForm::ITEM_ReNameGroupClick()
{
    if (CurrentPage == 0 && IsEditableGroup(ControlCenter->Ts_UserList->SelectedGroup()))
        ControlCenter->Ts_UserList->EditGroupName();
}

void TMainForm::RenameGroupNotify(const QString& oldName, const QString& newName, bool& canRename)
{
    // A refused name sets canRename to false so the tree's editor does not keep it, and the user
    // is told the group is a system default group.
    if (!RenameContactGroup(oldName, newName)) {
        canRename = false;
        ShowErrorBox(this, QStringLiteral("组 %1 是系统默认组，请重新输入新的名称。").arg(newName));
    }
}

void TMainForm::ITEM_DelGroupClick()
{
    if (CurrentPage != 0)
        return;
    const QString group = ControlCenter->Ts_UserList->SelectedGroup();
    if (!IsEditableGroup(group))
        return;
    if (!AskOkCancel(this, QStringLiteral("您确认要将组 %1 删除吗？").arg(group), QStringLiteral("删除组")))
        return;
    DeleteGroupCommand(group);
}

void TMainForm::DeleteGroupCommand(const QString& group)
{
    // The store drops the group first. The model then moves the group's rows into DefaultGroupName
    // rather than losing them.
    DeleteContactGroup(group);
    contacts_.deleteGroup(group, DefaultGroupName);
}

void TMainForm::ITEM_SearchUserClick() { Sweep.start(); }

void TMainForm::ITEM_OnDownHintClick()
{
    Settings.showupdownhint = !Settings.showupdownhint;
    // The hint setting is published through the engine. The only-online setting below is applied
    // straight to the tree instead.
    core_.PublishSettings();
}

void TMainForm::ITEM_OnlyOnlineClick()
{
    Settings.showonline = !Settings.showonline;
    ControlCenter->Ts_UserList->SetOnlyOnline(Settings.showonline);
}

void TMainForm::DropFiles(const QString& files)
{
    // The file names arrive joined by CR. The hook is checked inside the lambda, because
    // RunContactCommand only sees a lambda that is always set.
    RunContactCommand([&files](const QString& sign) {
        if (MainWindowHooks().SendFilesTo)
            MainWindowHooks().SendFilesTo(sign, files);
    }, SelectedSign());
}

// ---- search ----

void TMainForm::SearchContacts()
{
    TIMTreeList* tree = ControlCenter->Ts_UserList;
    // Any old results group is removed first, so searches never stack up. An empty key then only
    // clears the tree's filter.
    contacts_.removeGroup(SearchResultsGroupName);
    const QString key = ControlCenter->Ed_SearchKey->SearchKey();
    tree->Filter().setSearchKey(key);
    if (key.isEmpty())
        return;
    // Otherwise the results group is rebuilt, given the own sign, and becomes the only expanded
    // group.
    contacts_.showSearchGroup(OwnSign);
    tree->ExpandOnly(SearchResultsGroupName);
}

void TMainForm::TreeClicked()
{
    TIMTreeList* tree = ControlCenter->Ts_UserList;
    // Collapsing the results group ends the search: the group is removed and the search box shows
    // its placeholder again.
    if (contacts_.groupExists(SearchResultsGroupName) && !tree->IsGroupExpanded(SearchResultsGroupName)) {
        contacts_.removeGroup(SearchResultsGroupName);
        ControlCenter->Ed_SearchKey->ResetToPlaceholder();
    }
}

// ---- the program ----

void TMainForm::ITEM_HelpClick()
{
    // The help file is expected next to the executable. Two messages tell a missing file apart
    // from one that no program will open.
    const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/Pavoli.chm");
    if (!QFileInfo::exists(help)) {
        ShowInformationBox(this, QStringLiteral("找不到帮助文件 %1。").arg(help));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        ShowInformationBox(this, QStringLiteral("没有可以打开帮助文件 %1 的程序。").arg(help));
}

void TMainForm::ITEM_MySpaceClick()
{
    // openUrl returning false is the only failure reported to the user.
    if (!QDesktopServices::openUrl(QUrl(MakerWebSite)))
        ShowInformationBox(this, QStringLiteral("无法打开网页 %1。").arg(MakerWebSite));
}
