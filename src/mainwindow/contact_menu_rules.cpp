/*
 * Turns one snapshot of the selection and settings into the shown, enabled and checked state of
 * every contact-list menu item, plus the blacklist caption and the list of move targets. It keeps
 * no state, so the menu and its shortcuts get the same answer for the same input.
 */
#include "contact_menu_rules.h"

#include "core/contact_commands.h"
#include "store/contact_record.h"

namespace telmir {

bool isEditableGroup(const QString& group) { return !group.isEmpty() && !isSystemGroup(group); }

ContactMenuState contactMenuRules(const ContactMenuInput& in)
{
    ContactMenuState state;
    const bool tree = in.page == 0;
    const bool contact = in.contactSelected;
    // Group items appear only on the tree page when no contact is selected.
    const bool groupItems = tree && !contact;
    state.onDownHint = {groupItems, true, in.showUpDownHint};
    state.onlyOnline = {groupItems, true, in.showOnlyOnline};
    state.addGroup.visible = groupItems;
    state.findUser.visible = groupItems;
    // Delete and rename stay visible but disabled for an empty or system group.
    const bool editable = tree && isEditableGroup(in.selectedGroup);
    state.delGroup = {groupItems, editable, false};
    state.reNameGroup = {groupItems, editable, false};

    for (MenuItemState* item : {&state.sendMsg, &state.aVideo, &state.sendMutilfile, &state.requestRemote,
                                &state.moveBlackList, &state.historyMsg, &state.userInfo})
        item->visible = contact;
    // Moving needs more than two groups in the tree.
    state.moveUser.visible = contact && in.groups.size() > 2;
    state.delUser.visible = contact && tree;
    state.moveNewly.visible = contact && in.page == 1;
    state.showHide = {contact && tree, true, in.visibleWhenInvisible};
    state.reNameUser.visible = contact && tree;

    // A missing selection or an empty contact group counts as the default group.
    const QString current = contact && !in.contactGroup.isEmpty() ? in.contactGroup : defaultGroupName;
    const bool blacklisted = current.compare(blacklistGroupName, Qt::CaseInsensitive) == 0;
    state.moveBlackListCaption = blacklisted ? QStringLiteral("移出黑名单") : QStringLiteral("移至黑名单");
    // Walks the groups backwards, so targets come in reverse tree order. It skips the blacklist,
    // the search results and the current group, ignoring letter case. Example: groups
    // {defaultGroupName, Friends, blacklistGroupName} with the contact in Friends gives
    // {defaultGroupName}.
    for (qsizetype i = in.groups.size() - 1; i >= 0; --i) {
        const QString& group = in.groups.at(i);
        if (group.compare(blacklistGroupName, Qt::CaseInsensitive) == 0
            || group.compare(searchResultsGroupName, Qt::CaseInsensitive) == 0
            || group.compare(current, Qt::CaseInsensitive) == 0)
            continue;
        state.moveTargets.append(group);
    }
    return state;
}

} // namespace telmir
