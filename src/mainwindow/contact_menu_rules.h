#pragma once
#include <QString>
#include <QStringList>

// What the contact-list menu shows, decided from the selection each time it opens (and by
// the keyboard shortcuts of its items, which follow the same rules).
struct TContactMenuInput {
    int Page = 0;                // 0 contact tree, 1 recent list
    bool ContactSelected = false;
    QString SelectedGroup;       // a selected group node on the tree page, else empty
    QString ContactGroup;        // the selected contact's group
    QStringList Groups;          // every group of the tree, in order
    bool VisibleWhenInvisible = false;
    bool ShowUpDownHint = false;
    bool ShowOnlyOnline = false;
};

struct TMenuItemState {
    bool Visible = false;
    bool Enabled = true;
    bool Checked = false;
};

struct TContactMenuState {
    TMenuItemState OnDownHint, OnlyOnline, AddGroup, DelGroup, ReNameGroup, FindUser;
    TMenuItemState SendMsg, AVideo, SendMutilfile, RequestRemote, MoveUser, MoveBlackList;
    TMenuItemState DelUser, MoveNewly, ShowHide, ReNameUser, HistoryMsg, UserInfo;
    QString MoveBlackListCaption;   // "移至黑名单" or "移出黑名单"
    QStringList MoveTargets;        // the "移动联系人至" items, in menu order
};

TContactMenuState ContactMenuRules(const TContactMenuInput& input);

// A group whose name may be edited and which may be deleted from the menu.
bool IsEditableGroup(const QString& group);
