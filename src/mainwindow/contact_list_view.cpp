#include "contact_list_view.h"

#include "mainwindow/contact_row_delegate.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

enum TNodeRole { NodeKindRole = Qt::UserRole + 1, NodePointerRole };
enum TNodeKind { GroupNode = 1, ContactNode = 2 };

QStringList LocalFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

} // namespace

TContactListView::TContactListView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(0);
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setItemDelegate(new TContactRowDelegate(this));
}

void TContactListView::SetItemHeigth(int pixels)
{
    itemHeight_ = pixels;
    doItemsLayout();
}

TUserInfo* TContactListView::UserOfItem(const QTreeWidgetItem* item)
{
    if (!item || item->data(0, NodeKindRole).toInt() != ContactNode)
        return nullptr;
    return reinterpret_cast<TUserInfo*>(item->data(0, NodePointerRole).value<quintptr>());
}

TGroupData* TContactListView::GroupOfItem(const QTreeWidgetItem* item)
{
    if (!item || item->data(0, NodeKindRole).toInt() != GroupNode)
        return nullptr;
    return reinterpret_cast<TGroupData*>(item->data(0, NodePointerRole).value<quintptr>());
}

void TContactListView::SetItemData(QTreeWidgetItem* item, TUserInfo* user)
{
    item->setData(0, NodeKindRole, int(ContactNode));
    item->setData(0, NodePointerRole, QVariant::fromValue(reinterpret_cast<quintptr>(user)));
}

void TContactListView::SetItemData(QTreeWidgetItem* item, TGroupData* group)
{
    item->setData(0, NodeKindRole, int(GroupNode));
    item->setData(0, NodePointerRole, QVariant::fromValue(reinterpret_cast<quintptr>(group)));
}

int TContactListView::LevelOf(const QTreeWidgetItem* item)
{
    int level = 0;
    for (const QTreeWidgetItem* parent = item ? item->parent() : nullptr; parent; parent = parent->parent())
        ++level;
    return level;
}

int TContactListView::ImageIndexOf(const QTreeWidgetItem* item) const
{
    if (const TUserInfo* user = UserOfItem(item))
        return user->ImageIndex;
    if (GroupOfItem(item))
        return item->isExpanded() ? Images.GroupExpanded : Images.GroupCollapsed;
    return -1;
}

void TContactListView::StartEdit(QTreeWidgetItem* item)
{
    if (!item)
        return;
    editing_ = item;
    acceptedText_.reset();
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    setCurrentItem(item);
    scrollToItem(item);
    if (isVisible())
        editItem(item, 0);
}

void TContactListView::FinishEdit(QTreeWidgetItem* item, const std::optional<QString>& acceptedText)
{
    if (!item || item != editing_)
        return;
    editing_ = nullptr;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (acceptedText)
        EditAccepted(item, *acceptedText);
    else
        EditCancelled(item);
    viewport()->update();
}

void TContactListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Right click selects the row under the cursor, or nothing.
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        if (item) {
            setCurrentItem(item);
        } else {
            clearSelection();
            setCurrentItem(nullptr);
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton)
        emit ListPressed();
    QTreeWidget::mousePressEvent(event);
}

void TContactListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (LocalFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TContactListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (LocalFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TContactListView::dropEvent(QDropEvent* event)
{
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The files go to the contact they were dropped on, not to one selected earlier.
    if (QTreeWidgetItem* target = itemAt(event->position().toPoint()))
        setCurrentItem(target);
    if (OnDropFile)
        OnDropFile(files.join(QChar(13)));
}
