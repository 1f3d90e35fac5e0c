/*
 * Keeps an ordered list of stored signs and reads every cell from the contact list's own index for
 * that sign. Signals from the contact list refresh a row or drop it.
 */
#include "recent_contacts_model.h"

#include "core/contact_list_model.h"

namespace telmir {

RecentContactsModel::RecentContactsModel(ContactListModel& contacts, QObject* parent)
    : QAbstractListModel(parent), contacts_(contacts)
{
    connect(&contacts_, &ContactListModel::contactChanged, this, [this](const QString& sign) {
        const int row = rowOf(sign);
        if (row >= 0)
            emit dataChanged(index(row), index(row));
    });
    connect(&contacts_, &ContactListModel::contactRemoved, this, [this](const QString& sign) { removeContact(sign); });
}

int RecentContactsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(signs_.size()); }

QVariant RecentContactsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= signs_.size())
        return {};
    return contacts_.contactIndex(signs_.at(index.row())).data(role);
}

Qt::ItemFlags RecentContactsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int RecentContactsModel::rowOf(const QString& sign) const
{
    // Linear, case-insensitive search: a sign that differs only in case finds the same row, which
    // keeps such duplicates out of addContact.
    for (int row = 0; row < signs_.size(); ++row)
        if (signs_.at(row).compare(sign, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

bool RecentContactsModel::addContact(const QString& sign)
{
    const ContactListModel::Contact* contact = contacts_.contact(sign);
    if (!contact || rowOf(sign) >= 0)
        return false;
    const int row = isPresent(contact->values.status) ? 0 : int(signs_.size());
    beginInsertRows(QModelIndex(), row, row);
    // Stores the contact list's own spelling of the sign, not the argument's case.
    signs_.insert(row, contact->values.sign);
    endInsertRows();
    return true;
}

bool RecentContactsModel::removeContact(const QString& sign)
{
    const int row = rowOf(sign);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    signs_.removeAt(row);
    endRemoveRows();
    return true;
}

} // namespace telmir
