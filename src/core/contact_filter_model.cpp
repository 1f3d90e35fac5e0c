/*
 * Filters the contact tree between a ContactListModel and its view: top-level groups always pass,
 * contacts are hidden by the online switch and, inside the search-results group, by the search
 * key. Both setters re-run the filter. The search group's caption and counts are computed in
 * data() from the key rather than read from the source. So setSearchKey and the row insert and
 * remove hooks emit dataChanged on that group to make views fetch the new caption.
 */
#include "contact_filter_model.h"

#include "core/contact_commands.h"
#include "core/contact_list_model.h"

namespace telmir {

ContactFilterModel::ContactFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Re-filters when the source's rows or data change, so contacts that come online or start
    // waiting appear without a setter call.
    setDynamicSortFilter(true);
    // The caption of the search results follows the rows they show.
    connect(this, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& at) { searchResultsChanged(at); });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& at) { searchResultsChanged(at); });
}

void ContactFilterModel::setOnlyOnline(bool on)
{
    if (on == onlyOnline_)
        return;
    onlyOnline_ = on;
    invalidateRowsFilter();
}

void ContactFilterModel::setSearchKey(const QString& key)
{
    if (key == searchKey_)
        return;
    searchKey_ = key;
    invalidateRowsFilter();
    // The caption depends on the key even when no visible row comes or goes, so it is announced
    // here after re-filtering.
    const QModelIndex results = mapFromSource(
        sourceModel() ? static_cast<ContactListModel*>(sourceModel())->groupIndex(searchResultsGroupName)
                      : QModelIndex());
    searchResultsChanged(results);
}

bool ContactFilterModel::isSearchGroup(const QModelIndex& sourceIndex) const
{
    return sourceIndex.isValid() && !sourceIndex.parent().isValid()
        && sourceIndex.data(ContactListModel::GroupNameRole).toString() == searchResultsGroupName;
}

bool ContactFilterModel::matchesSearch(const QModelIndex& sourceIndex) const
{
    // An empty key matches nothing, so the search group shows no members until a key is set.
    if (searchKey_.isEmpty())
        return false;
    const QStringList fields = sourceIndex.data(ContactListModel::SearchFieldsRole).toStringList();
    for (const QString& field : fields)
        if (field.contains(searchKey_, Qt::CaseSensitive))
            return true;
    return false;
}

bool ContactFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!sourceParent.isValid())
        return true; // groups always show
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    // A waiting contact stays visible with the online switch on, so its flashing row can still be
    // reached.
    if (onlyOnline_ && !row.data(ContactListModel::PresentRole).toBool()
        && !row.data(ContactListModel::FlashingRole).toBool())
        return false;
    // Outside the search group only the online rule applies; inside it the row must also match the
    // key.
    return !isSearchGroup(sourceParent) || matchesSearch(row);
}

QVariant ContactFilterModel::data(const QModelIndex& index, int role) const
{
    const QModelIndex source = mapToSource(index);
    const bool counts = role == Qt::DisplayRole || role == ContactListModel::OnlineCountRole
        || role == ContactListModel::TotalCountRole;
    if (!counts || !isSearchGroup(source))
        return QSortFilterProxyModel::data(index, role);
    // The counts cover every member that matches the key, including those hidden by the online
    // switch. With 3 matches of which 1 is present, the caption reads "name [1/3]".
    int online = 0;
    int total = 0;
    for (int row = 0; row < sourceModel()->rowCount(source); ++row) {
        const QModelIndex member = sourceModel()->index(row, 0, source);
        if (!matchesSearch(member))
            continue;
        ++total;
        online += member.data(ContactListModel::PresentRole).toBool();
    }
    if (role == ContactListModel::OnlineCountRole)
        return online;
    if (role == ContactListModel::TotalCountRole)
        return total;
    return ContactListModel::groupCaption(searchResultsGroupName, online, total);
}

void ContactFilterModel::searchResultsChanged(const QModelIndex& parent)
{
    if (parent.isValid() && isSearchGroup(mapToSource(parent)))
        emit dataChanged(parent, parent);
}

} // namespace telmir
