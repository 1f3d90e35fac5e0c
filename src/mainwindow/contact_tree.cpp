/*
 * Shows a ContactListModel as a tree through a ContactFilterModel, so every row this view hands
 * out is a filter index mapped from the model's own indexes. Clicking a group row folds or unfolds
 * it. A QTimer drives the waiting animation only while the model reports flashing contacts, and at
 * each step the model asks the tree which groups are unfolded. In-place edits and contact drops
 * are checked here: renames are written to the model after the owner's callbacks allow them, while
 * a drop is only reported through onDropContact.
 */
#include "contact_tree.h"

#include "core/contact_commands.h"
#include "core/contact_list_model.h"
#include "mainwindow/message_box_hooks.h"

namespace telmir {

namespace {

// Suspends redrawing for a change of several rows, so the tree paints once.
class UpdatesSuspended {
public:
    // The earlier state is remembered so that nested suspensions restore the outer one instead of
    // switching updates back on too soon.
    explicit UpdatesSuspended(QWidget* widget) : widget_(widget), was_(widget->updatesEnabled())
    {
        widget_->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended() { widget_->setUpdatesEnabled(was_); }

private:
    QWidget* widget_;
    bool was_;
};

} // namespace

// The view's model is the filter, never contacts_ itself, so an index from contacts_ has to go
// through mapFromSource before this view can use it.
ContactTree::ContactTree(ContactListModel& contacts, QWidget* parent) : ContactListView(parent), contacts_(contacts)
{
    filter_.setSourceModel(&contacts_);
    setModel(&filter_);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    flashTimer_.setInterval(FlashInterval);
    connect(&flashTimer_, &QTimer::timeout, this, &ContactTree::flashStep);
    // The timer runs only while at least one contact flashes; the check after this catches
    // contacts that were already flashing before the connection was made.
    connect(&contacts_, &ContactListModel::flashingChanged, this, [this](bool any) {
        if (any)
            flashTimer_.start();
        else
            flashTimer_.stop();
    });
    if (contacts_.anyFlashing())
        flashTimer_.start();
    // Right presses never become clicks here: they only select (see mousePressEvent).
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& row) {
        // A click on a contact row does nothing here.
        if (isGroupRow(row))
            toggleGroup(row);
    });
}

ContactTree::~ContactTree() { flashTimer_.stop(); }

void ContactTree::toggleGroup(const QModelIndex& row)
{
    // The fold or unfold is drawn in a single repaint.
    UpdatesSuspended suspended(this);
    setExpanded(row, !isExpanded(row));
}

// ---- rows ----

QModelIndex ContactTree::groupRow(const QString& name) const
{
    // An unknown name gives an invalid source index, which maps to an invalid row.
    return filter_.mapFromSource(contacts_.groupIndex(name));
}

QModelIndex ContactTree::contactRow(const QString& sign) const
{
    return filter_.mapFromSource(contacts_.contactIndex(sign));
}

QString ContactTree::groupOfRow(const QModelIndex& row) const
{
    // Contact rows and invalid rows give an empty name.
    return isGroupRow(row) ? row.data(ContactListModel::GroupNameRole).toString() : QString();
}

QString ContactTree::selectedGroup() const { return groupOfRow(selectedRow()); }

void ContactTree::selectGroup(const QString& name) { setCurrentIndex(groupRow(name)); }

void ContactTree::selectContact(const QString& sign) { setCurrentIndex(contactRow(sign)); }

QStringList ContactTree::shownMembers(const QString& group) const
{
    QStringList signs;
    const QModelIndex parent = groupRow(group);
    // A missing group stops the loop at once and gives an empty list; only the rows the filter
    // shows are listed.
    for (int row = 0; parent.isValid() && row < filter_.rowCount(parent); ++row)
        signs.append(signOf(filter_.index(row, 0, parent)));
    return signs;
}

bool ContactTree::isGroupExpanded(const QString& name) const
{
    const QModelIndex row = groupRow(name);
    // A missing group counts as expanded.
    return !row.isValid() || isExpanded(row);
}

void ContactTree::setGroupExpanded(const QString& name, bool expanded)
{
    if (const QModelIndex row = groupRow(name); row.isValid())
        setExpanded(row, expanded);
}

void ContactTree::expandOnly(const QString& name)
{
    const QModelIndex target = groupRow(name);
    if (!target.isValid())
        return;
    UpdatesSuspended suspended(this);
    // Only the top-level rows are folded, and those are the group rows.
    for (int row = 0; row < filter_.rowCount(); ++row)
        setExpanded(filter_.index(row, 0), false);
    setExpanded(target, true);
}

void ContactTree::setOnlyOnline(bool on) { filter_.setOnlyOnline(on); }

// ---- editing ----

void ContactTree::newGroup(const QString& before)
{
    const QString name = contacts_.freeGroupName();
    // The editor opens only when addGroup succeeds; the new row is then found by its name through
    // the filter.
    if (contacts_.addGroup(name, false, before))
        startEdit(groupRow(name));
}

void ContactTree::editGroupName()
{
    const QModelIndex row = currentIndex();
    // System groups are never renamed in place.
    if (isGroupRow(row) && !row.data(ContactListModel::SystemGroupRole).toBool())
        startEdit(row);
}

void ContactTree::editUserName()
{
    const QModelIndex row = currentIndex();
    if (isContactRow(row))
        startEdit(row);
}

void ContactTree::editAccepted(const QModelIndex& row, const QString& text)
{
    if (isGroupRow(row)) {
        const QString current = groupOfRow(row);
        // Text that is empty or only spaces, or the unchanged name, leaves the group as it is and
        // shows no message.
        if (text.trimmed().isEmpty() || text == current)
            return; // keeps its name
        // If the lookup of the new text finds another group, the rename is refused with an error
        // box; a match that is the group itself is let through.
        if (const QString other = contacts_.groupName(text); !other.isEmpty() && other != current) {
            showErrorBox(this, QStringLiteral("组 %1 已经存在，请重新输入新的名称。").arg(text));
            return;
        }
        // canRename starts true, so the rename goes ahead when no callback is set; the owner can
        // veto it by setting false.
        bool canRename = true;
        if (onRenameGroup)
            onRenameGroup(current, text, canRename);
        if (canRename)
            contacts_.renameGroup(current, text);
        return;
    }
    if (isContactRow(row)) {
        if (text.trimmed().isEmpty())
            return;
        const QString sign = signOf(row);
        // The old caption is read before renameContact changes the model, so the callback receives
        // both names.
        const QString oldCaption = row.data(Qt::DisplayRole).toString();
        contacts_.renameContact(sign, text);
        if (onRenameUser)
            onRenameUser(sign, text, oldCaption);
    }
}

// ---- dragging contacts ----

QString ContactTree::dropGroupAt(const QPoint& at) const
{
    // A drop on a contact targets that contact's group; a point on no row gives an empty name, and
    // the search-results group is mapped to empty too, so neither takes drops.
    QModelIndex row = indexAt(at);
    if (isContactRow(row))
        row = row.parent();
    const QString group = groupOfRow(row);
    return group == searchResultsGroupName ? QString() : group;
}

bool ContactTree::acceptsContactDrop(const QPoint& at) const { return !dropGroupAt(at).isEmpty(); }

void ContactTree::dropContact(const QString& sign, const QPoint& at)
{
    const QString group = dropGroupAt(at);
    const ContactListModel::Contact* contact = contacts_.contact(sign);
    // An unknown sign, or a drop on the contact's own group (compared without case), is ignored.
    if (group.isEmpty() || !contact || contact->group.compare(group, Qt::CaseInsensitive) == 0)
        return;
    if (onDropContact)
        onDropContact(contact->values.sign, group);
}

// ---- the waiting animation ----

void ContactTree::flashStep()
{
    // The model advances the animation and asks, group by group, whether that group is unfolded.
    contacts_.flashStep([this](const QString& group) { return isGroupExpanded(group); });
}

} // namespace telmir
