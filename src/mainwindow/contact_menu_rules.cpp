#include "contact_menu_rules.h"

#include "core/contact_commands.h"
#include "store/contact_record.h"

bool IsEditableGroup(const QString& group) { return !group.isEmpty() && !IsSystemGroup(group); }

TContactMenuState ContactMenuRules(const TContactMenuInput& in)
{
    TContactMenuState state;
    const bool tree = in.Page == 0;
    const bool contact = in.ContactSelected;
    const bool groupItems = tree && !contact;
    state.OnDownHint = {groupItems, true, in.ShowUpDownHint};
    state.OnlyOnline = {groupItems, true, in.ShowOnlyOnline};
    state.AddGroup.Visible = groupItems;
    state.FindUser.Visible = groupItems;
    const bool editable = tree && IsEditableGroup(in.SelectedGroup);
    state.DelGroup = {groupItems, editable, false};
    state.ReNameGroup = {groupItems, editable, false};

    for (TMenuItemState* item : {&state.SendMsg, &state.AVideo, &state.SendMutilfile, &state.RequestRemote,
                                 &state.MoveBlackList, &state.HistoryMsg, &state.UserInfo})
        item->Visible = contact;
    state.MoveUser.Visible = contact && in.Groups.size() > 2;
    state.DelUser.Visible = contact && tree;
    state.MoveNewly.Visible = contact && in.Page == 1;
    state.ShowHide = {contact && tree, true, in.VisibleWhenInvisible};
    state.ReNameUser.Visible = contact && tree;

    const QString current = contact && !in.ContactGroup.isEmpty() ? in.ContactGroup : DefaultGroupName;
    const bool blacklisted = current.compare(BlacklistGroupName, Qt::CaseInsensitive) == 0;
    state.MoveBlackListCaption = blacklisted ? QStringLiteral("移出黑名单") : QStringLiteral("移至黑名单");
    for (qsizetype i = in.Groups.size() - 1; i >= 0; --i) {
        const QString& group = in.Groups.at(i);
        if (group.compare(BlacklistGroupName, Qt::CaseInsensitive) == 0 ||
            group.compare(SearchResultsGroupName, Qt::CaseInsensitive) == 0 ||
            group.compare(current, Qt::CaseInsensitive) == 0)
            continue;
        state.MoveTargets.append(group);
    }
    return state;
}
