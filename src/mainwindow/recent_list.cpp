#include "recent_list.h"

#include "core/recent_contacts_model.h"

TIMNewlyList::TIMNewlyList(telmir::RecentContactsModel& recent, QWidget* parent)
    : TContactListView(parent), recent_(recent)
{
    setModel(&recent_);
}

QString TIMNewlyList::signOfRow(int row) const { return recent_.signAt(row); }

void TIMNewlyList::selectContact(const QString& sign)
{
    const int row = recent_.rowOf(sign);
    setCurrentIndex(row < 0 ? QModelIndex() : recent_.index(row));
}
