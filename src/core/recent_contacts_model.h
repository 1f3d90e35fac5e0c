#pragma once
#include <QAbstractListModel>
#include <QStringList>

namespace telmir {

class ContactListModel;

// The recent contacts: a flat list of contacts of the contact list, present ones added at the
// head and absent ones at the end. Each row shows what the contact list holds of its contact,
// so a change shown in the tree shows here too; a contact that leaves the contact list leaves
// this list.
class RecentContactsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit RecentContactsModel(ContactListModel& contacts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // False for a contact missing from the contact list or listed already.
    bool addContact(const QString& sign);
    bool removeContact(const QString& sign);
    QString signAt(int row) const { return signs_.value(row); }
    int rowOf(const QString& sign) const;
    const QStringList& signs() const { return signs_; }

private:
    ContactListModel& contacts_;
    QStringList signs_;
};

} // namespace telmir
