#include "recent_list.h"

#include "mainwindow/contact_tree.h"

TIMNewlyList::TIMNewlyList(QWidget* parent) : TContactListView(parent)
{
    repaintTimer_.setInterval(TIMTreeList::FlashInterval);
    connect(&repaintTimer_, &QTimer::timeout, this, [this] { viewport()->update(); });
}

TIMNewlyList::~TIMNewlyList()
{
    for (int index = 0; index < topLevelItemCount(); ++index)
        if (TUserInfo* user = UserOfItem(topLevelItem(index)); user && user->RecentNode == topLevelItem(index))
            user->RecentNode = nullptr;
}

bool TIMNewlyList::AddUser(QTreeWidgetItem* treeNode)
{
    TUserInfo* user = UserOfItem(treeNode);
    if (!user || user->RecentNode)
        return false;
    auto* node = new QTreeWidgetItem;
    SetItemData(node, user);
    node->setText(0, user->NickName);
    if (IsPresent(user->Status))
        insertTopLevelItem(0, node);
    else
        addTopLevelItem(node);
    user->RecentNode = node;
    return true;
}

bool TIMNewlyList::RemoveUser(QTreeWidgetItem* node)
{
    if (!node || node->treeWidget() != this)
        return false;
    if (TUserInfo* user = UserOfItem(node); user && user->RecentNode == node)
        user->RecentNode = nullptr;
    delete node;
    return true;
}

QString TIMNewlyList::SignOfNode(const QTreeWidgetItem* node) const
{
    const TUserInfo* user = UserOfItem(node);
    return user ? user->ID : QString();
}

void TIMNewlyList::SetAnimating(bool on)
{
    if (on)
        repaintTimer_.start();
    else
        repaintTimer_.stop();
    viewport()->update();
}
