#pragma once
#include "mainwindow/contact_list_view.h"

#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// The contact tree: groups at the top level captioned "name [online/total]", contacts below
// them with present contacts first, flashing contacts, and in-place renaming of groups and
// contacts. A pure view: the owner writes the contact store and then calls the tree; the
// tree reports renames and deletions through its notifications.
class TIMTreeList : public TContactListView {
    Q_OBJECT
public:
    static constexpr int FlashInterval = 300; // ms

    explicit TIMTreeList(QWidget* parent = nullptr);
    ~TIMTreeList() override;

    // Notifications to the owner.
    std::function<void(const QString& group, bool canDelete)> OnDeletingGroup;
    std::function<void(const QString& sign, const QString& name, bool canDelete)> OnDeletingUser;
    std::function<void(const QString& oldName, const QString& newName, bool& canRename)> OnRenameGroup;
    std::function<void(const QString& sign, const QString& newName, const QString& oldCaption)> OnRenameUser;

    bool AddGroup(const QString& name, bool system, QTreeWidgetItem* before = nullptr);
    void NewGroup(QTreeWidgetItem* before = nullptr);
    void EditGroupName();
    void EditUserName();

    bool GroupExists(const QString& name) const;
    QStringList GroupNames() const;
    QString GroupOfNode(const QTreeWidgetItem* node) const;
    TUserInfo* UserOfNode(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* FindNode(const QString& text) const;
    QTreeWidgetItem* FindUserNode(const QString& sign) const;
    bool IsGroupExpanded(const QString& name) const;
    TGroupData* FindGroup(const QString& name) const; // case-insensitive
    TUserInfo* FindUser(const QString& sign) const;   // case-insensitive

    // Adds a contact to the group or refreshes it where it is. `values` carries ID, Status,
    // NickName, Sex, Signing and Flashing.
    bool AddOrUpdateUser(const QString& group, const TUserInfo& values);
    // A second node of an existing contact under another group (search results).
    bool AddUserToGroup(const QString& group, const QString& sign);
    void MoveUser(const QString& sign, const QString& group);
    bool DeleteUser(QTreeWidgetItem* node);
    bool DeleteGroup(const QString& group, const QString& target);
    void RemoveGroup(const QString& group);
    void ExpandOnly(const QString& group);
    void SetUserFlashing(const QString& sign, bool on);
    void Clear();

    // "仅显示在线好友": absent contacts are hidden while set.
    void SetOnlyOnline(bool on);
    bool OnlyOnline() const { return onlyOnline_; }

    // One step of the flashing animation (the timer's step).
    void FlashStep();
    bool Animating() const { return flashTimer_.isActive(); }

    static QString GroupCaption(const TGroupData& group);

signals:
    // Some contact started flashing (true) or none flashes any more (false).
    void FlashingChanged(bool anyFlashing);

protected:
    void EditAccepted(QTreeWidgetItem* item, const QString& text) override;
    void EditCancelled(QTreeWidgetItem* item) override;

private:
    TGroupData* GroupByNode(const QTreeWidgetItem* node) const;
    void Recount(TGroupData* group);
    void PlaceInGroup(TUserInfo* user, TGroupData* group, QTreeWidgetItem* node);
    void RemoveFromMembers(TUserInfo* user, TGroupData* group);
    void UpdateFlashTimer();
    void ApplyVisibility(QTreeWidgetItem* node);
    void ToggleGroup(QTreeWidgetItem* item);

    std::vector<std::unique_ptr<TGroupData>> groups_; // in display order
    std::vector<std::unique_ptr<TUserInfo>> users_;
    QTimer flashTimer_;
    bool onlyOnline_ = false;
};
