/*
 * Shows the contact list model as a tree of group and contact rows with no indentation, and turns
 * user actions into signals. A double click on a contact emits its sign, a left press emits
 * listPressed, and a drop carries either local files or a dragged contact. A row's kind, sign,
 * status and sex are read from the model's roles. Renaming a row takes two steps, startEdit and
 * then finishEdit with the same row; a finish for any other row is ignored.
 */
#include "contact_list_view.h"

#include "core/contact_list_model.h"
#include "mainwindow/contact_row_delegate.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace telmir {

namespace {

// Only local-file URLs count, so a drop of remote links alone yields an empty list and is not
// taken as files.
QStringList localFiles(const QMimeData* mime)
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

int TreeImages::forContact(int status, int sex) const
{
    // Sex 1 picks the women's images and any other value the men's; a status that is neither
    // online nor away shows as offline.
    if (sex == 1)
        return status == StatusOnline ? womenOnline : status == StatusAway ? womenLeave : womenOffline;
    return status == StatusOnline ? manOnline : status == StatusAway ? manLeave : manOffline;
}

ContactListView::ContactListView(QWidget* parent) : QTreeView(parent)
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
    setItemDelegate(new ContactRowDelegate(this));
    // Only contact rows activate; group rows neither emit this nor toggle, since expanding on
    // double click is off above.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (isContactRow(index))
            emit contactActivated(signOf(index));
    });
}

void ContactListView::setItemHeight(int pixels)
{
    itemHeight_ = pixels;
    // Lays the rows out again, so a new height shows at once instead of after some later change.
    doItemsLayout();
}

void ContactListView::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        doItemsLayout(); // the rows' height follows the font
}

bool ContactListView::isGroupRow(const QModelIndex& index)
{
    return index.isValid() && index.data(ContactListModel::KindRole).toInt() == ContactListModel::GroupKind;
}

bool ContactListView::isContactRow(const QModelIndex& index)
{
    return index.isValid() && index.data(ContactListModel::KindRole).toInt() == ContactListModel::ContactKind;
}

QString ContactListView::signOf(const QModelIndex& index)
{
    return isContactRow(index) ? index.data(ContactListModel::SignRole).toString() : QString();
}

int ContactListView::levelOf(const QModelIndex& index)
{
    // Counts the ancestors: a row at the top is level 0, a row under one parent is level 1.
    int level = 0;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        ++level;
    return level;
}

int ContactListView::imageIndexOf(const QModelIndex& index) const
{
    if (isContactRow(index))
        return pictureRoles_.forContact(index.data(ContactListModel::StatusRole).toInt(),
                                        index.data(ContactListModel::SexRole).toInt());
    if (isGroupRow(index))
        return isExpanded(index) ? pictureRoles_.groupExpanded : pictureRoles_.groupCollapsed;
    return -1;
}

QModelIndex ContactListView::selectedRow() const
{
    // selectionModel can be null before a model is set; then the result is an invalid index.
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

QString ContactListView::selectedSign() const { return signOf(selectedRow()); }

void ContactListView::startEdit(const QModelIndex& row)
{
    if (!row.isValid())
        return;
    // editing_ is a persistent index, so it follows the row if the model moves it before
    // finishEdit.
    editing_ = row;
    // Clears any answer left over from an earlier edit.
    acceptedText_.reset();
    setCurrentIndex(row);
    scrollTo(row);
    // A hidden view still remembers and selects the row, but opens no editor.
    if (isVisible())
        edit(row);
}

void ContactListView::finishEdit(const QModelIndex& row, const std::optional<QString>& acceptedText)
{
    // A finish for a row that is not the one being edited, or one that comes after the edit ended,
    // is dropped, so the handlers run once per edit.
    if (!row.isValid() || row != editing_)
        return;
    // Cleared before the handlers run, so a handler that starts a new edit does not have it wiped.
    editing_ = QPersistentModelIndex();
    if (acceptedText)
        editAccepted(row, *acceptedText);
    else
        editCancelled(row);
    viewport()->update();
}

void ContactListView::mousePressEvent(QMouseEvent* event)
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
        // The base class is not called, so a right press does nothing beyond the selection change
        // above.
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton)
        emit listPressed();
    QTreeView::mousePressEvent(event);
}

bool ContactListView::acceptsDrop(const QDropEvent* event) const
{
    // Files are taken anywhere, even below the last row; a dragged contact only where
    // acceptsContactDrop allows.
    if (!localFiles(event->mimeData()).isEmpty())
        return true;
    return !ContactListModel::draggedSign(event->mimeData()).isEmpty()
        && acceptsContactDrop(event->position().toPoint());
}

void ContactListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entry ignores position: a contact drag is let in so that dragMoveEvent can judge each spot
    // it passes.
    if (!localFiles(event->mimeData()).isEmpty() || !ContactListModel::draggedSign(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContactListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContactListView::dropEvent(QDropEvent* event)
{
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const QString dragged = ContactListModel::draggedSign(event->mimeData());
    event->acceptProposedAction();
    // When the data carries both, a dragged contact takes precedence over files.
    if (!dragged.isEmpty()) {
        dropContact(dragged, at);
        return;
    }
    // The files go to the contact they were dropped on, not to one selected earlier.
    if (const QModelIndex target = indexAt(at); target.isValid())
        setCurrentIndex(target);
    // Without an onDropFile handler, the drop is still accepted but the files go nowhere.
    if (onDropFile)
        onDropFile(localFiles(event->mimeData()).join(QChar(13)));
}

void ContactListView::setPictures(const QList<QPixmap>& pictures, const TreeImages& roles)
{
    pictures_ = pictures;
    pictureRoles_ = roles;
    // Repaints so the new pictures show at once.
    viewport()->update();
}

} // namespace telmir
