#include "contact_tree.h"

#include "core/contact_commands.h"
#include "core/contact_list_model.h"
#include "mainwindow/message_boxes.h"

using telmir::ContactListModel;

namespace {

// Suspends redrawing for a change of several rows, so the tree paints once.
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

TIMTreeList::TIMTreeList(ContactListModel& contacts, QWidget* parent) : TContactListView(parent), contacts_(contacts)
{
    filter_.setSourceModel(&contacts_);
    setModel(&filter_);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    flashTimer_.setInterval(FlashInterval);
    connect(&flashTimer_, &QTimer::timeout, this, &TIMTreeList::FlashStep);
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
        if (IsGroupRow(row))
            ToggleGroup(row);
    });
}

TIMTreeList::~TIMTreeList() { flashTimer_.stop(); }

void TIMTreeList::ToggleGroup(const QModelIndex& row)
{
    TUpdatesSuspended suspended(this);
    setExpanded(row, !isExpanded(row));
}

// ---- rows ----

QModelIndex TIMTreeList::GroupRow(const QString& name) const { return filter_.mapFromSource(contacts_.groupIndex(name)); }

QModelIndex TIMTreeList::ContactRow(const QString& sign) const
{
    return filter_.mapFromSource(contacts_.contactIndex(sign));
}

QString TIMTreeList::GroupOfRow(const QModelIndex& row) const
{
    return IsGroupRow(row) ? row.data(ContactListModel::GroupNameRole).toString() : QString();
}

QString TIMTreeList::SelectedGroup() const { return GroupOfRow(SelectedRow()); }

void TIMTreeList::SelectGroup(const QString& name) { setCurrentIndex(GroupRow(name)); }

void TIMTreeList::SelectContact(const QString& sign) { setCurrentIndex(ContactRow(sign)); }

QStringList TIMTreeList::ShownMembers(const QString& group) const
{
    QStringList signs;
    const QModelIndex parent = GroupRow(group);
    for (int row = 0; parent.isValid() && row < filter_.rowCount(parent); ++row)
        signs.append(SignOf(filter_.index(row, 0, parent)));
    return signs;
}

bool TIMTreeList::IsGroupExpanded(const QString& name) const
{
    const QModelIndex row = GroupRow(name);
    return !row.isValid() || isExpanded(row);
}

void TIMTreeList::SetGroupExpanded(const QString& name, bool expanded)
{
    if (const QModelIndex row = GroupRow(name); row.isValid())
        setExpanded(row, expanded);
}

void TIMTreeList::ExpandOnly(const QString& name)
{
    const QModelIndex target = GroupRow(name);
    if (!target.isValid())
        return;
    TUpdatesSuspended suspended(this);
    for (int row = 0; row < filter_.rowCount(); ++row)
        setExpanded(filter_.index(row, 0), false);
    setExpanded(target, true);
}

void TIMTreeList::SetOnlyOnline(bool on) { filter_.setOnlyOnline(on); }

// ---- editing ----

void TIMTreeList::NewGroup(const QString& before)
{
    const QString name = contacts_.freeGroupName();
    if (contacts_.addGroup(name, false, before))
        StartEdit(GroupRow(name));
}

void TIMTreeList::EditGroupName()
{
    const QModelIndex row = currentIndex();
    if (IsGroupRow(row) && !row.data(ContactListModel::SystemGroupRole).toBool())
        StartEdit(row);
}

void TIMTreeList::EditUserName()
{
    const QModelIndex row = currentIndex();
    if (IsContactRow(row))
        StartEdit(row);
}

void TIMTreeList::EditAccepted(const QModelIndex& row, const QString& text)
{
    if (IsGroupRow(row)) {
        const QString current = GroupOfRow(row);
        if (text.trimmed().isEmpty() || text == current)
            return; // keeps its name
        if (const QString other = contacts_.groupName(text); !other.isEmpty() && other != current) {
            ShowErrorBox(this, QStringLiteral("组 %1 已经存在，请重新输入新的名称。").arg(text));
            return;
        }
        bool canRename = true;
        if (OnRenameGroup)
            OnRenameGroup(current, text, canRename);
        if (canRename)
            contacts_.renameGroup(current, text);
        return;
    }
    if (IsContactRow(row)) {
        if (text.trimmed().isEmpty())
            return;
        const QString sign = SignOf(row);
        const QString oldCaption = row.data(Qt::DisplayRole).toString();
        contacts_.renameContact(sign, text);
        if (OnRenameUser)
            OnRenameUser(sign, text, oldCaption);
    }
}

// ---- dragging contacts ----

QString TIMTreeList::DropGroupAt(const QPoint& at) const
{
    QModelIndex row = indexAt(at);
    if (IsContactRow(row))
        row = row.parent();
    const QString group = GroupOfRow(row);
    return group == SearchResultsGroupName ? QString() : group;
}

bool TIMTreeList::AcceptsContactDrop(const QPoint& at) const { return !DropGroupAt(at).isEmpty(); }

void TIMTreeList::DropContact(const QString& sign, const QPoint& at)
{
    const QString group = DropGroupAt(at);
    const ContactListModel::Contact* contact = contacts_.contact(sign);
    if (group.isEmpty() || !contact || contact->group.compare(group, Qt::CaseInsensitive) == 0)
        return;
    if (OnDropContact)
        OnDropContact(contact->values.sign, group);
}

// ---- the waiting animation ----

void TIMTreeList::FlashStep()
{
    contacts_.flashStep([this](const QString& group) { return IsGroupExpanded(group); });
}
