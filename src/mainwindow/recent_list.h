#pragma once
#include "mainwindow/contact_list_view.h"

namespace telmir {

class RecentContactsModel;

// The flat list of recent contacts: a view of the recent contacts, whose rows show what the
// contact list holds, so a change shown in the tree shows here too.
class RecentList : public ContactListView {
    Q_OBJECT
public:
    explicit RecentList(telmir::RecentContactsModel& recent, QWidget* parent = nullptr);

    telmir::RecentContactsModel& recent() const { return recent_; }
    QString signOfRow(int row) const;
    void selectContact(const QString& sign);

protected:
    void editAccepted(const QModelIndex&, const QString&) override { }

private:
    telmir::RecentContactsModel& recent_;
};

} // namespace telmir
