/*
 * Keeps a contact list model and a recent-contacts model built on it in step with the contact
 * store, and runs the menu, list and search commands on the current selection. Data flows from a
 * store record through refreshRecord into the list model. Most commands that change a contact or
 * group write the store first through the shared contact commands, and change the model only when
 * that succeeds. attach must run before any command that reads the control centre, because center_
 * stays null until then.
 */
#include "contact_operations.h"

#include "codec/share.h"
#include "core/contact_commands.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "mainwindow/control_center.h"
#include "mainwindow/main_window_hooks.h"
#include "mainwindow/message_box_hooks.h"
#include "store/history_store.h"
#include "store/contact_store.h"
#include "store/settings_saver.h"

namespace telmir {

// The sweep is given two callbacks: one starts a subnet sweep, and the other flushes outgoing
// traffic with a zero wait.
ContactOperations::ContactOperations(CoreEngine& core, QObject* parent)
    : QObject(parent), core_(core),
      sweep_([&core] { core.sweepSubnets(); }, [&core] { return core.flushOutgoing(std::chrono::milliseconds(0)); })
{
    // The default and blacklist groups exist before any record loads, so the fallback group of
    // refreshRecord and the blacklist moves always find them.
    contacts_.addGroup(defaultGroupName, true);
    contacts_.addGroup(blacklistGroupName, true);
}

void ContactOperations::attach(ControlCenter& center)
{
    center_ = &center;
    ContactTree* tree = center.contactTree();
    // Both lists share double-click and file-drop handling. Only the tree gets the rename and
    // contact-drop hooks.
    for (ContactListView* list :
         {static_cast<ContactListView*>(tree), static_cast<ContactListView*>(center.recentList())}) {
        connect(list, &ContactListView::contactActivated, this, &ContactOperations::openSelectedChat);
        list->onDropFile = [this](const QString& files) { dropFiles(files); };
    }
    tree->onRenameGroup = [this](const QString& from, const QString& to, bool& can) {
        renameGroupNotify(from, to, can);
    };
    tree->onRenameUser = [this](const QString& sign, const QString& name, const QString&) {
        renameContactNotify(sign, name);
    };
    tree->onDropContact = [this](const QString& sign, const QString& group) { moveContact(sign, group); };
    // The tree starts with the saved only-online filter.
    tree->setOnlyOnline(settings.showonline);
    connect(tree, &ContactListView::listPressed, this, &ContactOperations::listPressed);
    connect(center.searchEdit(), &SearchEdit::searchRequested, this, &ContactOperations::search);
    connect(center.searchButton(), &ClickLabel::clicked, this, &ContactOperations::search);
    connect(center.findContactsButton(), &ClickLabel::clicked, this, &ContactOperations::startSweep);
    connect(&sweep_, &SweepProgress::changed, this,
            [this] { center_->showSweepStatus(sweep_.statusText(), sweep_.running()); });
}

// Returns -1 before attach, so every page test fails and the selection reads as empty.
int ContactOperations::page() const { return center_ ? center_->currentPage() : -1; }

QString ContactOperations::displayName(const QString& sign) const
{
    const ContactListModel::Contact* contact = contacts_.contact(sign);
    return contact ? contact->values.nickName : QString();
}

// ---- keeping the lists in step with the store ----

void ContactOperations::ensureGroup(const QString& group)
{
    // Empty names are ignored, and a group the model already has is not added again.
    if (!group.isEmpty() && !contacts_.groupExists(group))
        contacts_.addGroup(group, false, blacklistGroupName);
}

void ContactOperations::refreshRecord(const ContactRecord& record)
{
    ContactValues values;
    values.sign = record.userSign();
    values.nickName = record.nickName();
    // The nickname falls back to the user id, and then to the LAN address.
    if (values.nickName.isEmpty()) // found by a sweep, its information not yet arrived
        values.nickName = record.userId().isEmpty() ? record.lanIp() : record.userId();
    // An invisible contact who is visible to the user is shown as online.
    values.status = record.status() == StatusInvisible && record.visibleWhenInvisible() ? StatusOnline
                                                                                        : record.status();
    // Sex is 1 only for the female value, and 0 for anything else.
    values.sex = record.sex() == QStringLiteral("女") ? 1 : 0;
    values.signing = record.signing();
    values.searchFields = searchFields(record);
    // A refresh must not stop the signalling of a waiting message.
    const ContactListModel::Contact* shown = contacts_.contact(values.sign);
    values.flashing = shown && shown->values.flashing;
    // An empty group maps to the default group. groupName returns the model's own spelling of a
    // name that may differ in letter case.
    const QString group = record.groupName().isEmpty() ? defaultGroupName : record.groupName();
    ensureGroup(group);
    contacts_.addOrUpdateContact(contacts_.groupName(group), values); // groups match in any letter case
}

void ContactOperations::refreshContact(const QString& sign)
{
    ContactRecord record;
    // A sign the store does not know is ignored.
    if (users().get(sign, record))
        refreshRecord(record);
}

void ContactOperations::loadContacts()
{
    for (const ContactRecord& record : users().allRecords())
        refreshRecord(record);
}

void ContactOperations::loadRecent()
{
    // The user's own sign is left out, ignoring letter case.
    for (const QString& sign : chats().recentSigns())
        if (sign.compare(ownSign, Qt::CaseInsensitive) != 0)
            recent_.addContact(sign);
}

void ContactOperations::addRecent(const QString& sign) { recent_.addContact(sign); }

void ContactOperations::contactFound(const QString& sign)
{
    // The sweep hears of the contact before the list row is refreshed.
    sweep_.contactFound(sign);
    refreshContact(sign);
}

// ---- the selection ----

QString ContactOperations::selectedSign() const
{
    // Page 0 is the tree and page 1 the recent list. Any other page, including no centre, gives an
    // empty sign.
    if (page() == 0)
        return center_->contactTree()->selectedSign();
    if (page() == 1)
        return center_->recentList()->selectedSign();
    return {};
}

ContactMenuInput ContactOperations::menuInput() const
{
    ContactMenuInput input;
    input.page = page();
    const QString sign = selectedSign();
    input.contactSelected = !sign.isEmpty();
    // A group is read only on the tree page with no contact selected, which is the only case where
    // the menu rules use it.
    if (page() == 0 && !input.contactSelected)
        input.selectedGroup = center_->contactTree()->selectedGroup();
    ContactRecord record;
    // If the store lacks the record, contactGroup stays empty, and the menu rules then treat the
    // contact as in the default group.
    if (input.contactSelected && users().get(sign, record)) {
        input.contactGroup = record.groupName();
        input.visibleWhenInvisible = record.visibleWhenInvisible();
    }
    input.groups = contacts_.groupNames();
    input.showUpDownHint = settings.showupdownhint;
    input.showOnlyOnline = settings.showonline;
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
    // Works only on the tree page, and only for a contact the model holds.
    const QString sign = page() == 0 ? center_->contactTree()->selectedSign() : QString();
    if (sign.isEmpty() || !contacts_.contact(sign))
        return;
    if (!askOkCancel(center_, QStringLiteral("您确认要将联系人 %1(%2) 删除吗？").arg(displayName(sign), sign),
                     QStringLiteral("删除联系人")))
        return;
    // The row leaves the model first, then the store, then listeners hear of it. If search results
    // are showing, the search runs again so the deleted contact drops out of them.
    contacts_.deleteContact(sign);
    deleteContact(sign);
    emit contactDeleted(sign);
    if (contacts_.groupExists(searchResultsGroupName))
        search();
}

void ContactOperations::removeSelectedRecent()
{
    // Removes the contact only from the recent model. The store record stays.
    const QString sign = page() == 1 ? center_->recentList()->selectedSign() : QString();
    if (sign.isEmpty())
        return;
    if (!askOkCancel(center_, QStringLiteral("您确认要将最近联系人 %1(%2) 删除吗？").arg(displayName(sign), sign),
                     QStringLiteral("删除最近联系人")))
        return;
    recent_.removeContact(sign);
}

void ContactOperations::moveSelectedTo(const QString& group) { moveContact(selectedSign(), group); }

void ContactOperations::moveContact(const QString& sign, const QString& group)
{
    // If the store refuses the move, the model is left unchanged.
    if (sign.isEmpty() || !moveContactToGroup(sign, group))
        return;
    // The target group is created in the model if the store move named a new group.
    ensureGroup(group);
    contacts_.moveContact(sign, group);
}

void ContactOperations::toggleSelectedBlacklist()
{
    const QString sign = selectedSign();
    if (sign.isEmpty())
        return;
    // toggleBlacklist gives the contact's new group, or an empty string when nothing changed.
    const QString group = toggleBlacklist(sign);
    if (group.isEmpty())
        return;
    ensureGroup(group);
    contacts_.moveContact(sign, group);
}

void ContactOperations::toggleSelectedVisibility()
{
    const QString sign = selectedSign();
    ContactRecord record;
    if (sign.isEmpty() || !users().get(sign, record))
        return;
    // The flag is flipped in the store, and then the row is refreshed so the shown status is
    // derived again in refreshRecord.
    setVisibleWhenInvisible(sign, !record.visibleWhenInvisible());
    refreshContact(sign);
}

void ContactOperations::renameSelectedContact()
{
    // Editing happens in place. The result comes back through onRenameUser to renameContactNotify.
    if (page() == 0 && !selectedSign().isEmpty())
        center_->contactTree()->editUserName();
}

void ContactOperations::renameContactNotify(const QString& sign, const QString& newName)
{
    // The row is refreshed only when the store accepted the new name.
    if (renameContact(sign, newName))
        refreshContact(sign);
}

void ContactOperations::runOnSelected(const std::function<void(const QString&)>& command)
{
    const QString sign = selectedSign();
    // Runs nothing when no contact is selected, the command is empty, or the store lacks the
    // contact.
    if (!sign.isEmpty() && command && users().exists(sign))
        command(sign);
}

void ContactOperations::dropFiles(const QString& files)
{
    runOnSelected([&files](const QString& sign) {
        // The send-files hook may be unset, and then a drop does nothing.
        if (mainWindowHooks().sendFilesTo)
            mainWindowHooks().sendFilesTo(sign, files);
    });
}

// ---- group commands ----

void ContactOperations::addGroup()
{
    if (page() == 0)
        center_->contactTree()->newGroup(blacklistGroupName);
}

void ContactOperations::renameSelectedGroup()
{
    // System groups and the empty selection are never put into editing.
    if (page() == 0 && isEditableGroup(center_->contactTree()->selectedGroup()))
        center_->contactTree()->editGroupName();
}

void ContactOperations::renameGroupNotify(const QString& oldName, const QString& newName, bool& canRename)
{
    // A refused rename is reported back to the tree through canRename, and an error box names the
    // rejected name.
    if (!renameContactGroup(oldName, newName)) {
        canRename = false;
        showErrorBox(center_, QStringLiteral("组 %1 是系统默认组，请重新输入新的名称。").arg(newName));
    }
}

void ContactOperations::deleteSelectedGroup()
{
    if (page() != 0)
        return;
    const QString group = center_->contactTree()->selectedGroup();
    if (!isEditableGroup(group))
        return;
    if (!askOkCancel(center_, QStringLiteral("您确认要将组 %1 删除吗？").arg(group), QStringLiteral("删除组")))
        return;
    // The store drops the group first. The model then gets defaultGroupName along with the
    // deletion.
    deleteContactGroup(group);
    contacts_.deleteGroup(group, defaultGroupName);
}

void ContactOperations::startSweep() { sweep_.start(); }

void ContactOperations::toggleUpDownHint()
{
    // The up/down hint is also published to the core. The only-online switch is instead applied
    // straight to the tree.
    settings.showupdownhint = !settings.showupdownhint;
    core_.publishSettings();
    noteSettingsChanged();
}

void ContactOperations::toggleOnlyOnline()
{
    settings.showonline = !settings.showonline;
    noteSettingsChanged();
    center_->contactTree()->setOnlyOnline(settings.showonline);
}

// ---- search ----

void ContactOperations::search()
{
    ContactTree* tree = center_->contactTree();
    // Old results are always dropped first, so an empty key just clears the filter and leaves no
    // results group.
    contacts_.removeGroup(searchResultsGroupName);
    const QString key = center_->searchEdit()->searchKey();
    tree->filter().setSearchKey(key);
    if (key.isEmpty())
        return;
    // After the results group is built, it is the only group left expanded.
    contacts_.showSearchGroup(ownSign);
    tree->expandOnly(searchResultsGroupName);
}

void ContactOperations::listPressed()
{
    // A press anywhere in the tree ends search results that were folded away.
    if (contacts_.groupExists(searchResultsGroupName)
        && !center_->contactTree()->isGroupExpanded(searchResultsGroupName)) {
        contacts_.removeGroup(searchResultsGroupName);
        center_->searchEdit()->resetToPlaceholder();
    }
}

} // namespace telmir
