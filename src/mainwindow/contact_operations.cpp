#include "contact_operations.h"

#include "codec/share.h"
#include "core/contact_commands.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "mainwindow/control_center.h"
#include "mainwindow/main_window_hooks.h"
#include "mainwindow/message_boxes.h"
#include "store/chat_store.h"
#include "store/contact_store.h"

namespace telmir {

ContactOperations::ContactOperations(Tudpcore& core, QObject* parent)
    : QObject(parent), core_(core),
      sweep_([&core] { core.SweepSubnets(); }, [&core] { return core.FlushOutgoing(std::chrono::milliseconds(0)); })
{
    contacts_.addGroup(DefaultGroupName, true);
    contacts_.addGroup(BlacklistGroupName, true);
}

void ContactOperations::attach(TFrame_ControlCenter& center)
{
    center_ = &center;
    TIMTreeList* tree = center.Ts_UserList;
    for (TContactListView* list : {static_cast<TContactListView*>(tree),
                                   static_cast<TContactListView*>(center.Ts_NewlyUserList)}) {
        connect(list, &TContactListView::ContactActivated, this, &ContactOperations::openSelectedChat);
        list->OnDropFile = [this](const QString& files) { dropFiles(files); };
    }
    tree->OnRenameGroup = [this](const QString& from, const QString& to, bool& can) { renameGroupNotify(from, to, can); };
    tree->OnRenameUser = [this](const QString& sign, const QString& name, const QString&) {
        renameContactNotify(sign, name);
    };
    tree->OnDropContact = [this](const QString& sign, const QString& group) { moveContact(sign, group); };
    tree->SetOnlyOnline(Settings.showonline);
    connect(tree, &TContactListView::ListPressed, this, &ContactOperations::listPressed);
    connect(center.Ed_SearchKey, &TSearchEdit::SearchRequested, this, &ContactOperations::search);
    connect(center.Lab_Search, &TClickLabel::Clicked, this, &ContactOperations::search);
    connect(center.Image_Search, &TClickLabel::Clicked, this, &ContactOperations::startSweep);
    connect(&sweep_, &SweepProgress::changed, this,
            [this] { center_->ShowSweepStatus(sweep_.statusText(), sweep_.running()); });
}

int ContactOperations::page() const { return center_ ? center_->CurrentPage() : -1; }

QString ContactOperations::displayName(const QString& sign) const
{
    const ContactListModel::Contact* contact = contacts_.contact(sign);
    return contact ? contact->values.nickName : QString();
}

// ---- keeping the lists in step with the store ----

void ContactOperations::ensureGroup(const QString& group)
{
    if (!group.isEmpty() && !contacts_.groupExists(group))
        contacts_.addGroup(group, false, BlacklistGroupName);
}

void ContactOperations::refreshRecord(const TContactRecord& record)
{
    ContactValues values;
    values.sign = record.UserSign();
    values.nickName = record.NickName();
    if (values.nickName.isEmpty()) // found by a sweep, its information not yet arrived
        values.nickName = record.UserId().isEmpty() ? record.LanIp() : record.UserId();
    values.status = record.Status() == StatusInvisible && record.VisibleWhenInvisible() ? StatusOnline : record.Status();
    values.sex = record.Sex() == QStringLiteral("女") ? 1 : 0;
    values.signing = record.Signing();
    values.searchFields = SearchFields(record);
    // A refresh must not stop the signalling of a waiting message.
    const ContactListModel::Contact* shown = contacts_.contact(values.sign);
    values.flashing = shown && shown->values.flashing;
    const QString group = record.GroupName().isEmpty() ? DefaultGroupName : record.GroupName();
    ensureGroup(group);
    contacts_.addOrUpdateContact(contacts_.groupName(group), values); // groups match in any letter case
}

void ContactOperations::refreshContact(const QString& sign)
{
    TContactRecord record;
    if (Users().Get(sign, record))
        refreshRecord(record);
}

void ContactOperations::loadContacts()
{
    for (const TContactRecord& record : Users().AllRecords())
        refreshRecord(record);
}

void ContactOperations::loadRecent()
{
    for (const QString& sign : Chats().RecentSigns())
        if (sign.compare(OwnSign, Qt::CaseInsensitive) != 0)
            recent_.addContact(sign);
}

void ContactOperations::addRecent(const QString& sign) { recent_.addContact(sign); }

void ContactOperations::contactFound(const QString& sign)
{
    sweep_.contactFound(sign);
    refreshContact(sign);
}

// ---- the selection ----

QString ContactOperations::selectedSign() const
{
    if (page() == 0)
        return center_->Ts_UserList->SelectedSign();
    if (page() == 1)
        return center_->Ts_NewlyUserList->SelectedSign();
    return {};
}

TContactMenuInput ContactOperations::menuInput() const
{
    TContactMenuInput input;
    input.Page = page();
    const QString sign = selectedSign();
    input.ContactSelected = !sign.isEmpty();
    if (page() == 0 && !input.ContactSelected)
        input.SelectedGroup = center_->Ts_UserList->SelectedGroup();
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

// ---- contact commands ----

void ContactOperations::openSelectedChat()
{
    const QString sign = selectedSign();
    if (!sign.isEmpty())
        emit chatRequested(sign);
}

void ContactOperations::deleteSelectedContact()
{
    const QString sign = page() == 0 ? center_->Ts_UserList->SelectedSign() : QString();
    if (sign.isEmpty() || !contacts_.contact(sign))
        return;
    if (!AskOkCancel(center_, QStringLiteral("您确认要将联系人 %1(%2) 删除吗？").arg(displayName(sign), sign),
                     QStringLiteral("删除联系人")))
        return;
    contacts_.deleteContact(sign);
    DeleteContact(sign);
    emit contactDeleted(sign);
    if (contacts_.groupExists(SearchResultsGroupName))
        search();
}

void ContactOperations::removeSelectedRecent()
{
    const QString sign = page() == 1 ? center_->Ts_NewlyUserList->SelectedSign() : QString();
    if (sign.isEmpty())
        return;
    if (!AskOkCancel(center_, QStringLiteral("您确认要将最近联系人 %1(%2) 删除吗？").arg(displayName(sign), sign),
                     QStringLiteral("删除最近联系人")))
        return;
    recent_.removeContact(sign);
}

void ContactOperations::moveSelectedTo(const QString& group) { moveContact(selectedSign(), group); }

void ContactOperations::moveContact(const QString& sign, const QString& group)
{
    if (sign.isEmpty() || !MoveContactToGroup(sign, group))
        return;
    ensureGroup(group);
    contacts_.moveContact(sign, group);
}

void ContactOperations::toggleSelectedBlacklist()
{
    const QString sign = selectedSign();
    if (sign.isEmpty())
        return;
    const QString group = ToggleBlacklist(sign);
    if (group.isEmpty())
        return;
    ensureGroup(group);
    contacts_.moveContact(sign, group);
}

void ContactOperations::toggleSelectedVisibility()
{
    const QString sign = selectedSign();
    TContactRecord record;
    if (sign.isEmpty() || !Users().Get(sign, record))
        return;
    SetVisibleWhenInvisible(sign, !record.VisibleWhenInvisible());
    refreshContact(sign);
}

void ContactOperations::renameSelectedContact()
{
    if (page() == 0 && !selectedSign().isEmpty())
        center_->Ts_UserList->EditUserName();
}

void ContactOperations::renameContactNotify(const QString& sign, const QString& newName)
{
    if (RenameContact(sign, newName))
        refreshContact(sign);
}

void ContactOperations::runOnSelected(const std::function<void(const QString&)>& command)
{
    const QString sign = selectedSign();
    if (!sign.isEmpty() && command && Users().Exists(sign))
        command(sign);
}

void ContactOperations::dropFiles(const QString& files)
{
    runOnSelected([&files](const QString& sign) {
        if (MainWindowHooks().SendFilesTo)
            MainWindowHooks().SendFilesTo(sign, files);
    });
}

// ---- group commands ----

void ContactOperations::addGroup()
{
    if (page() == 0)
        center_->Ts_UserList->NewGroup(BlacklistGroupName);
}

void ContactOperations::renameSelectedGroup()
{
    if (page() == 0 && IsEditableGroup(center_->Ts_UserList->SelectedGroup()))
        center_->Ts_UserList->EditGroupName();
}

void ContactOperations::renameGroupNotify(const QString& oldName, const QString& newName, bool& canRename)
{
    if (!RenameContactGroup(oldName, newName)) {
        canRename = false;
        ShowErrorBox(center_, QStringLiteral("组 %1 是系统默认组，请重新输入新的名称。").arg(newName));
    }
}

void ContactOperations::deleteSelectedGroup()
{
    if (page() != 0)
        return;
    const QString group = center_->Ts_UserList->SelectedGroup();
    if (!IsEditableGroup(group))
        return;
    if (!AskOkCancel(center_, QStringLiteral("您确认要将组 %1 删除吗？").arg(group), QStringLiteral("删除组")))
        return;
    DeleteContactGroup(group);
    contacts_.deleteGroup(group, DefaultGroupName);
}

void ContactOperations::startSweep() { sweep_.start(); }

void ContactOperations::toggleUpDownHint()
{
    Settings.showupdownhint = !Settings.showupdownhint;
    core_.PublishSettings();
}

void ContactOperations::toggleOnlyOnline()
{
    Settings.showonline = !Settings.showonline;
    center_->Ts_UserList->SetOnlyOnline(Settings.showonline);
}

// ---- search ----

void ContactOperations::search()
{
    TIMTreeList* tree = center_->Ts_UserList;
    contacts_.removeGroup(SearchResultsGroupName);
    const QString key = center_->Ed_SearchKey->SearchKey();
    tree->Filter().setSearchKey(key);
    if (key.isEmpty())
        return;
    contacts_.showSearchGroup(OwnSign);
    tree->ExpandOnly(SearchResultsGroupName);
}

void ContactOperations::listPressed()
{
    // A press anywhere in the tree ends search results that were folded away.
    if (contacts_.groupExists(SearchResultsGroupName) &&
        !center_->Ts_UserList->IsGroupExpanded(SearchResultsGroupName)) {
        contacts_.removeGroup(SearchResultsGroupName);
        center_->Ed_SearchKey->ResetToPlaceholder();
    }
}

} // namespace telmir
