#pragma once
#include <QString>
#include <QStringList>

namespace telmir {

// What the contact-list menu shows, decided from the selection each time it opens (and by
// the keyboard shortcuts of its items, which follow the same rules).
struct ContactMenuInput {
    int page = 0; // 0 contact tree, 1 recent list
    bool contactSelected = false;
    QString selectedGroup; // a selected group node on the tree page, else empty
    QString contactGroup;  // the selected contact's group
    QStringList groups;    // every group of the tree, in order
    bool visibleWhenInvisible = false;
    bool showUpDownHint = false;
    bool showOnlyOnline = false;
};

struct MenuItemState {
    bool visible = false;
    bool enabled = true;
    bool checked = false;
};

struct ContactMenuState {
    MenuItemState onDownHint, onlyOnline, addGroup, delGroup, reNameGroup, findUser;
    MenuItemState sendMsg, aVideo, sendMutilfile, requestRemote, moveUser, moveBlackList;
    MenuItemState delUser, moveNewly, showHide, reNameUser, historyMsg, userInfo;
    QString moveBlackListCaption; // "移至黑名单" or "移出黑名单"
    QStringList moveTargets;      // the "移动联系人至" items, in menu order
};

ContactMenuState contactMenuRules(const ContactMenuInput& input);

// A group whose name may be edited and which may be deleted from the menu.
bool isEditableGroup(const QString& group);

} // namespace telmir
