#include "contact_tree.h"

#include "mainwindow/message_boxes.h"

#include <algorithm>

namespace {

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Suspends redrawing for a change of several nodes, so the tree paints once.
class TUpdatesSuspended {
public:
    explicit TUpdatesSuspended(QWidget* widget) : widget_(widget), was_(widget->updatesEnabled())
    {
        widget_->setUpdatesEnabled(false);
    }
    ~TUpdatesSuspended() { widget_->setUpdatesEnabled(was_); }

private:
    QWidget* widget_;
    bool was_;
};

} // namespace

TIMTreeList::TIMTreeList(QWidget* parent) : TContactListView(parent)
{
    flashTimer_.setInterval(FlashInterval);
    connect(&flashTimer_, &QTimer::timeout, this, &TIMTreeList::FlashStep);
    // Right presses never become clicks here: they only select (see mousePressEvent).
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (GroupOfItem(item))
            ToggleGroup(item);
    });
}

TIMTreeList::~TIMTreeList()
{
    flashTimer_.stop();
    Clear();
}

QString TIMTreeList::GroupCaption(const TGroupData& group)
{
    return QStringLiteral("%1 [%2/%3]").arg(group.Name).arg(group.Online).arg(group.Total);
}

void TIMTreeList::ToggleGroup(QTreeWidgetItem* item)
{
    TUpdatesSuspended suspended(this);
    item->setExpanded(!item->isExpanded());
}

// ---- look-ups ----

TGroupData* TIMTreeList::FindGroup(const QString& name) const
{
    for (const auto& group : groups_)
        if (SameText(group->Name, name))
            return group.get();
    return nullptr;
}

TUserInfo* TIMTreeList::FindUser(const QString& sign) const
{
    if (sign.trimmed().isEmpty())
        return nullptr;
    for (const auto& user : users_)
        if (SameText(user->ID, sign))
            return user.get();
    return nullptr;
}

TGroupData* TIMTreeList::GroupByNode(const QTreeWidgetItem* node) const
{
    for (const auto& group : groups_)
        if (group->Node == node)
            return group.get();
    return nullptr;
}

bool TIMTreeList::GroupExists(const QString& name) const { return FindGroup(name) != nullptr; }

QStringList TIMTreeList::GroupNames() const
{
    QStringList names;
    for (const auto& group : groups_)
        names.append(group->Name);
    return names;
}

QString TIMTreeList::GroupOfNode(const QTreeWidgetItem* node) const
{
    const TGroupData* group = node && !node->parent() ? GroupOfItem(node) : nullptr;
    return group ? group->Name : QString();
}

TUserInfo* TIMTreeList::UserOfNode(const QTreeWidgetItem* node) const
{
    return node && LevelOf(node) == 1 ? UserOfItem(node) : nullptr;
}

QTreeWidgetItem* TIMTreeList::FindNode(const QString& text) const
{
    for (int top = 0; top < topLevelItemCount(); ++top) {
        QTreeWidgetItem* groupNode = topLevelItem(top);
        if (const TGroupData* group = GroupOfItem(groupNode); group && group->Name == text)
            return groupNode;
        for (int child = 0; child < groupNode->childCount(); ++child)
            if (const TUserInfo* user = UserOfItem(groupNode->child(child)); user && user->ID == text)
                return groupNode->child(child);
    }
    return nullptr;
}

QTreeWidgetItem* TIMTreeList::FindUserNode(const QString& sign) const
{
    const TUserInfo* user = FindUser(sign);
    return user ? user->TreeNode : nullptr;
}

bool TIMTreeList::IsGroupExpanded(const QString& name) const
{
    const TGroupData* group = FindGroup(name);
    return !group || group->Node->isExpanded();
}

// ---- groups ----

bool TIMTreeList::AddGroup(const QString& name, bool system, QTreeWidgetItem* before)
{
    if (FindNode(name))
        return false;
    auto group = std::make_unique<TGroupData>();
    group->Name = name;
    group->System = system;
    auto* node = new QTreeWidgetItem;
    SetItemData(node, group.get());
    node->setText(0, GroupCaption(*group));
    group->Node = node;

    const int beforeIndex = before ? indexOfTopLevelItem(before) : -1;
    if (beforeIndex >= 0) {
        insertTopLevelItem(beforeIndex, node);
        const QString beforeName = GroupOfNode(before);
        const auto at = std::find_if(groups_.begin(), groups_.end(),
                                     [&](const auto& g) { return g->Name == beforeName; });
        groups_.insert(at == groups_.end() ? groups_.begin() : at, std::move(group));
    } else {
        addTopLevelItem(node);
        groups_.push_back(std::move(group));
    }
    return true;
}

void TIMTreeList::NewGroup(QTreeWidgetItem* before)
{
    QString name;
    for (int number = 1; number <= 1000; ++number) {
        name = QStringLiteral("新建组 %1").arg(number);
        if (!GroupExists(name))
            break;
    }
    if (!AddGroup(name, false, before))
        return;
    TGroupData* group = FindGroup(name);
    group->Node->setText(0, group->Name);
    StartEdit(group->Node);
}

void TIMTreeList::EditGroupName()
{
    QTreeWidgetItem* node = currentItem();
    TGroupData* group = node && !node->parent() ? GroupOfItem(node) : nullptr;
    if (!group || group->System)
        return;
    node->setText(0, group->Name);
    StartEdit(node);
}

void TIMTreeList::EditUserName()
{
    QTreeWidgetItem* node = currentItem();
    TUserInfo* user = UserOfNode(node);
    if (!user)
        return;
    node->setText(0, user->NickName);
    StartEdit(node);
}

void TIMTreeList::EditAccepted(QTreeWidgetItem* item, const QString& text)
{
    if (TGroupData* group = GroupOfItem(item)) {
        const QString name = text;
        if (name.trimmed().isEmpty() || name == group->Name) {
            // keeps its name
        } else if (TGroupData* other = FindGroup(name); other && other != group) {
            ShowErrorBox(this, QStringLiteral("组 %1 已经存在，请重新输入新的名称。").arg(name));
        } else {
            bool canRename = true;
            if (OnRenameGroup)
                OnRenameGroup(group->Name, name, canRename);
            if (canRename) {
                group->Name = name;
                for (TUserInfo* member : group->Members)
                    if (member->TreeNode && member->TreeNode->parent() == group->Node)
                        member->Group = name;
            }
        }
        item->setText(0, GroupCaption(*group));
        return;
    }
    if (TUserInfo* user = UserOfItem(item)) {
        if (text.trimmed().isEmpty()) {
            item->setText(0, user->NickName);
            return;
        }
        const QString oldCaption = user->NickName;
        user->NickName = text;
        if (OnRenameUser)
            OnRenameUser(user->ID, text, oldCaption);
        for (QTreeWidgetItem* node : findItems(QString(), Qt::MatchContains | Qt::MatchRecursive))
            if (UserOfItem(node) == user)
                node->setText(0, user->NickName);
        if (user->RecentNode)
            user->RecentNode->setText(0, user->NickName);
    }
}

void TIMTreeList::EditCancelled(QTreeWidgetItem* item)
{
    if (const TGroupData* group = GroupOfItem(item))
        item->setText(0, GroupCaption(*group));
    else if (const TUserInfo* user = UserOfItem(item))
        item->setText(0, user->NickName);
}

void TIMTreeList::Recount(TGroupData* group)
{
    if (!group)
        return;
    group->Total = int(group->Members.size());
    group->Online = int(std::count_if(group->Members.begin(), group->Members.end(),
                                      [](const TUserInfo* user) { return IsPresent(user->Status); }));
    group->Node->setText(0, GroupCaption(*group));
}

bool TIMTreeList::DeleteGroup(const QString& name, const QString& targetName)
{
    if (name.trimmed().isEmpty() || targetName.trimmed().isEmpty() || SameText(name, targetName))
        return false;
    TGroupData* target = FindGroup(targetName);
    TGroupData* group = FindGroup(name);
    if (!target || !group || group->System)
        return false;
    if (OnDeletingGroup)
        OnDeletingGroup(group->Name, true);
    {
        TUpdatesSuspended suspended(this);
        for (TUserInfo* member : group->Members) {
            // A search result is only a second node: it goes with the group.
            if (member->TreeNode && member->TreeNode->parent() == group->Node) {
                member->Group = target->Name;
                group->Node->removeChild(member->TreeNode);
                PlaceInGroup(member, target, member->TreeNode);
            }
        }
        group->Members.clear();
        delete group->Node; // the nodes left are search results sharing moved contacts
        const auto at = std::find_if(groups_.begin(), groups_.end(), [&](const auto& g) { return g.get() == group; });
        groups_.erase(at);
    }
    Recount(target);
    return true;
}

void TIMTreeList::RemoveGroup(const QString& name)
{
    TGroupData* group = FindGroup(name);
    if (!group)
        return;
    for (TUserInfo* member : group->Members)
        if (member->TreeNode && member->TreeNode->parent() == group->Node)
            member->TreeNode = nullptr; // the contact's own node goes with the group
    delete group->Node;
    groups_.erase(std::find_if(groups_.begin(), groups_.end(), [&](const auto& g) { return g.get() == group; }));
    // Contacts whose own node went with the group leave the tree entirely.
    for (auto it = users_.begin(); it != users_.end();) {
        if ((*it)->TreeNode) {
            ++it;
            continue;
        }
        delete (*it)->RecentNode;
        for (const auto& other : groups_)
            other->Members.removeAll(it->get());
        it = users_.erase(it);
    }
    for (const auto& other : groups_)
        Recount(other.get());
    UpdateFlashTimer();
}

void TIMTreeList::ExpandOnly(const QString& name)
{
    TGroupData* group = FindGroup(name);
    if (!group)
        return;
    TUpdatesSuspended suspended(this);
    for (const auto& other : groups_)
        other->Node->setExpanded(false);
    group->Node->setExpanded(true);
}

// ---- contacts ----

void TIMTreeList::PlaceInGroup(TUserInfo* user, TGroupData* group, QTreeWidgetItem* node)
{
    if (IsPresent(user->Status)) {
        group->Members.prepend(user);
        group->Node->insertChild(0, node);
    } else {
        group->Members.append(user);
        group->Node->addChild(node);
    }
    ApplyVisibility(node);
}

void TIMTreeList::RemoveFromMembers(TUserInfo* user, TGroupData* group)
{
    if (group)
        group->Members.removeAll(user);
}

bool TIMTreeList::AddOrUpdateUser(const QString& groupName, const TUserInfo& values)
{
    QTreeWidgetItem* groupNode = FindNode(groupName);
    TGroupData* group = GroupOfItem(groupNode);
    if (!group)
        return false;
    TUserInfo* user = FindUser(values.ID);
    const bool wasFlashing = user && user->Flashing;
    if (!user) {
        auto created = std::make_unique<TUserInfo>();
        user = created.get();
        user->ID = values.ID;
        user->Status = values.Status;
        user->NickName = values.NickName;
        user->Sex = values.Sex;
        user->Signing = values.Signing;
        user->Flashing = values.Flashing;
        user->Group = groupName;
        user->FlashOffset = 0;
        user->ImageIndex = Images.ForContact(user->Status, user->Sex);
        auto* node = new QTreeWidgetItem;
        SetItemData(node, user);
        node->setText(0, user->NickName);
        user->TreeNode = node;
        if (IsPresent(user->Status))
            users_.insert(users_.begin(), std::move(created));
        else
            users_.push_back(std::move(created));
        PlaceInGroup(user, group, node);
        Recount(group);
    } else {
        QTreeWidgetItem* node = user->TreeNode;
        QTreeWidgetItem* parent = node->parent();
        TGroupData* current = GroupByNode(parent);
        const bool wasPresent = IsPresent(user->Status);
        const bool nowPresent = IsPresent(values.Status);
        if (wasPresent != nowPresent && parent && current) {
            parent->removeChild(node);
            RemoveFromMembers(user, current);
            user->Status = values.Status;
            PlaceInGroup(user, current, node);
        }
        user->Status = values.Status;
        user->NickName = values.NickName;
        user->Sex = values.Sex;
        user->Signing = values.Signing;
        user->Flashing = values.Flashing;
        user->FlashOffset = 0;
        user->ImageIndex = Images.ForContact(user->Status, user->Sex);
        node->setText(0, user->NickName);
        ApplyVisibility(node);
        if (user->RecentNode) {
            user->RecentNode->setText(0, user->NickName);
            if (QTreeWidget* recent = user->RecentNode->treeWidget())
                recent->viewport()->update();
        }
        // Every group showing the contact (its own, the search results) recounts.
        for (const auto& any : groups_)
            if (any->Members.contains(user))
                Recount(any.get());
    }
    if (wasFlashing != user->Flashing)
        UpdateFlashTimer();
    viewport()->update();
    return true;
}

bool TIMTreeList::AddUserToGroup(const QString& groupName, const QString& sign)
{
    TGroupData* group = GroupOfItem(FindNode(groupName));
    TUserInfo* user = FindUser(sign);
    if (!group || !user)
        return false;
    auto* node = new QTreeWidgetItem;
    SetItemData(node, user);
    node->setText(0, user->NickName);
    PlaceInGroup(user, group, node);
    Recount(group);
    group->Node->setExpanded(true);
    return true;
}

void TIMTreeList::MoveUser(const QString& sign, const QString& groupName)
{
    if (sign.trimmed().isEmpty() || groupName.trimmed().isEmpty())
        return;
    TUserInfo* user = FindUser(sign);
    TGroupData* target = FindGroup(groupName);
    TGroupData* current = user ? GroupByNode(user->TreeNode->parent()) : nullptr;
    if (!user || !target || !current)
        return;
    current->Node->removeChild(user->TreeNode);
    RemoveFromMembers(user, current);
    user->Group = target->Name;
    PlaceInGroup(user, target, user->TreeNode);
    Recount(current);
    Recount(target);
}

bool TIMTreeList::DeleteUser(QTreeWidgetItem* node)
{
    TUserInfo* user = UserOfNode(node);
    if (!user)
        return false;
    if (OnDeletingUser)
        OnDeletingUser(user->ID, user->NickName, true);
    // Every node of the contact goes, its own and any search result, so nothing is left
    // pointing at the freed record.
    delete user->RecentNode;
    for (const auto& group : groups_) {
        if (!group->Members.contains(user))
            continue;
        group->Members.removeAll(user);
        for (int child = group->Node->childCount() - 1; child >= 0; --child)
            if (UserOfItem(group->Node->child(child)) == user)
                delete group->Node->child(child);
        Recount(group.get());
    }
    users_.erase(std::find_if(users_.begin(), users_.end(), [&](const auto& u) { return u.get() == user; }));
    UpdateFlashTimer();
    return true;
}

void TIMTreeList::Clear()
{
    for (const auto& user : users_)
        delete user->RecentNode;
    QTreeWidget::clear();
    users_.clear();
    groups_.clear();
    UpdateFlashTimer();
}

void TIMTreeList::SetOnlyOnline(bool on)
{
    onlyOnline_ = on;
    for (const auto& user : users_)
        if (user->TreeNode)
            ApplyVisibility(user->TreeNode);
}

void TIMTreeList::ApplyVisibility(QTreeWidgetItem* node)
{
    const TUserInfo* user = UserOfItem(node);
    node->setHidden(onlyOnline_ && user && !IsPresent(user->Status) && !user->Flashing);
}

// ---- flashing ----

void TIMTreeList::SetUserFlashing(const QString& sign, bool on)
{
    TUserInfo* user = FindUser(sign);
    if (!user)
        return;
    user->Flashing = on;
    user->FlashOffset = 0;
    if (user->TreeNode)
        ApplyVisibility(user->TreeNode);
    UpdateFlashTimer();
    viewport()->update();
}

void TIMTreeList::UpdateFlashTimer()
{
    const bool any = std::any_of(users_.begin(), users_.end(), [](const auto& user) { return user->Flashing; });
    if (any == flashTimer_.isActive())
        return;
    if (any) {
        flashTimer_.start();
    } else {
        flashTimer_.stop();
        for (const auto& group : groups_) {
            group->Flashing = false;
            group->BlinkPhase = 0;
        }
        viewport()->update();
    }
    emit FlashingChanged(any);
}

void TIMTreeList::FlashStep()
{
    for (const auto& group : groups_) {
        bool memberFlashing = false;
        for (TUserInfo* member : group->Members)
            memberFlashing |= member->Flashing && member->TreeNode && member->TreeNode->parent() == group->Node;
        if (!memberFlashing) {
            // A group stops blinking as soon as no member waits any more.
            group->Flashing = false;
            group->BlinkPhase = 0;
            continue;
        }
        if (group->Node->isExpanded()) {
            group->Flashing = false;
            group->BlinkPhase = 0;
            for (TUserInfo* member : group->Members)
                if (member->Flashing && member->TreeNode && member->TreeNode->parent() == group->Node)
                    member->FlashOffset = member->FlashOffset == 0 ? -1 : member->FlashOffset == -1 ? 1 : 0;
        } else {
            group->Flashing = true;
            group->BlinkPhase ^= 1;
        }
    }
    viewport()->update();
}
