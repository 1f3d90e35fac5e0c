#include "contact_list_view.h"

#include "core/contact_list_model.h"
#include "mainwindow/contact_row_delegate.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

using telmir::ContactListModel;

namespace {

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

int TTreeImages::ForContact(int status, int sex) const
{
    if (sex == 1)
        return status == StatusOnline ? WomenOnline : status == StatusAway ? WomenLeave : WomenOffline;
    return status == StatusOnline ? ManOnline : status == StatusAway ? ManLeave : ManOffline;
}

TContactListView::TContactListView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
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
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (IsContactRow(index))
            emit ContactActivated(SignOf(index));
    });
}

void TContactListView::SetItemHeigth(int pixels)
{
    itemHeight_ = pixels;
    doItemsLayout();
}

void TContactListView::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        doItemsLayout(); // the rows' height follows the font
}

bool TContactListView::IsGroupRow(const QModelIndex& index)
{
    return index.isValid() && index.data(ContactListModel::KindRole).toInt() == ContactListModel::GroupKind;
}

bool TContactListView::IsContactRow(const QModelIndex& index)
{
    return index.isValid() && index.data(ContactListModel::KindRole).toInt() == ContactListModel::ContactKind;
}

QString TContactListView::SignOf(const QModelIndex& index)
{
    return IsContactRow(index) ? index.data(ContactListModel::SignRole).toString() : QString();
}

int TContactListView::LevelOf(const QModelIndex& index)
{
    int level = 0;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        ++level;
    return level;
}

int TContactListView::ImageIndexOf(const QModelIndex& index) const
{
    if (IsContactRow(index))
        return Images.ForContact(index.data(ContactListModel::StatusRole).toInt(),
                                 index.data(ContactListModel::SexRole).toInt());
    if (IsGroupRow(index))
        return isExpanded(index) ? Images.GroupExpanded : Images.GroupCollapsed;
    return -1;
}

QModelIndex TContactListView::SelectedRow() const
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

QString TContactListView::SelectedSign() const { return SignOf(SelectedRow()); }

void TContactListView::StartEdit(const QModelIndex& row)
{
    if (!row.isValid())
        return;
    editing_ = row;
    acceptedText_.reset();
    setCurrentIndex(row);
    scrollTo(row);
    if (isVisible())
        edit(row);
}

void TContactListView::FinishEdit(const QModelIndex& row, const std::optional<QString>& acceptedText)
{
    if (!row.isValid() || row != editing_)
        return;
    editing_ = QPersistentModelIndex();
    if (acceptedText)
        EditAccepted(row, *acceptedText);
    else
        EditCancelled(row);
    viewport()->update();
}

void TContactListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Right click selects the row under the cursor, or nothing.
        const QModelIndex row = indexAt(event->position().toPoint());
        if (row.isValid()) {
            setCurrentIndex(row);
        } else {
            clearSelection();
            setCurrentIndex(QModelIndex());
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton)
        emit ListPressed();
    QTreeView::mousePressEvent(event);
}

bool TContactListView::AcceptsDrop(const QDropEvent* event) const
{
    if (!LocalFiles(event->mimeData()).isEmpty())
        return true;
    return !ContactListModel::draggedSign(event->mimeData()).isEmpty() &&
           AcceptsContactDrop(event->position().toPoint());
}

void TContactListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).isEmpty() || !ContactListModel::draggedSign(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TContactListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (AcceptsDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TContactListView::dropEvent(QDropEvent* event)
{
    if (!AcceptsDrop(event)) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const QString dragged = ContactListModel::draggedSign(event->mimeData());
    event->acceptProposedAction();
    if (!dragged.isEmpty()) {
        DropContact(dragged, at);
        return;
    }
    // The files go to the contact they were dropped on, not to one selected earlier.
    if (const QModelIndex target = indexAt(at); target.isValid())
        setCurrentIndex(target);
    if (OnDropFile)
        OnDropFile(LocalFiles(event->mimeData()).join(QChar(13)));
}
