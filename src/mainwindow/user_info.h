#pragma once
#include <QList>
#include <QString>

class QTreeWidgetItem;

// Contact status values as the contact lists show them.
inline constexpr int S_ONLINE = 0;
inline constexpr int S_LEAVE = 1;   // away
inline constexpr int S_HIDE = 2;    // invisible
inline constexpr int S_OFFLINE = 3;

// Online and away contacts are present; invisible ones look offline.
inline bool IsPresent(int status) { return status == S_ONLINE || status == S_LEAVE; }

// The display record of one contact, shared by its node in the contact tree, its node in the
// recent list and a second node among the search results.
struct TUserInfo {
    QString ID; // the contact's sign
    int Status = S_OFFLINE;
    QString Group;
    QString NickName;
    int Sex = 0; // 1 = female
    QString Signing;
    int ImageIndex = 0;
    QTreeWidgetItem* TreeNode = nullptr;
    QTreeWidgetItem* RecentNode = nullptr;
    bool Flashing = false;
    int FlashOffset = 0; // -1, 0 or +1 pixel
};

struct TGroupData {
    QString Name;
    bool System = false;
    int Total = 0;
    int Online = 0;
    QList<TUserInfo*> Members; // present members first, most recent arrival at the head
    QTreeWidgetItem* Node = nullptr;
    bool Flashing = false; // a member flashes while the group is collapsed
    int BlinkPhase = 0;
};

// Picture indices of the lists' image list, set by the owner.
struct TTreeImages {
    int GroupExpanded = 1;
    int GroupCollapsed = 0;
    int ManOnline = 2;
    int ManOffline = 3;
    int ManLeave = 4;
    int WomenOnline = 5;
    int WomenOffline = 6;
    int WomenLeave = 7;

    int ForContact(int status, int sex) const
    {
        if (sex == 1)
            return status == S_ONLINE ? WomenOnline : status == S_LEAVE ? WomenLeave : WomenOffline;
        return status == S_ONLINE ? ManOnline : status == S_LEAVE ? ManLeave : ManOffline;
    }
};
