#pragma once
#include "store/history_record.h"
#include "store/contact_record.h"

#include <QList>
#include <QString>

namespace telmir {

// What a peer's stores hold on disk right now.
QList<ContactRecord> readContacts(const QString& userFolder);
QList<HistoryRecord> readMessages(const QString& userFolder);
// The contact with the sign, or a zero record (empty sign) when there is none.
ContactRecord findContactRecord(const QList<ContactRecord>& records, const QString& sign);
// True when the contact is there with this status.
bool hasContactWithStatus(const QList<ContactRecord>& records, const QString& sign, int status);

} // namespace telmir
