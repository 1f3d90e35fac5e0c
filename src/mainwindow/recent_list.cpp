/*
 * Shows RecentContactsModel in a ContactListView and maps between rows and contact signs;
 * selecting a sign the model lacks clears the current index.
 */
#include "recent_list.h"

#include "core/recent_contacts_model.h"

namespace telmir {

RecentList::RecentList(telmir::RecentContactsModel& recent, QWidget* parent) : ContactListView(parent), recent_(recent)
{
    setModel(&recent_);
}

QString RecentList::signOfRow(int row) const { return recent_.signAt(row); }

void RecentList::selectContact(const QString& sign)
{
    const int row = recent_.rowOf(sign);
    setCurrentIndex(row < 0 ? QModelIndex() : recent_.index(row));
}

} // namespace telmir
