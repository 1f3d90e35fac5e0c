#pragma once
#include "store/chat_record.h"
#include "store/contact_record.h"

#include <QList>
#include <QString>

// What a peer's stores hold on disk right now.
QList<TContactRecord> readContacts(const QString& userFolder);
QList<TChatRecord> readMessages(const QString& userFolder);
// The contact with the sign, or a zero record (empty sign) when there is none.
TContactRecord findContactRecord(const QList<TContactRecord>& records, const QString& sign);
// True when the contact is there with this status.
bool hasContactWithStatus(const QList<TContactRecord>& records, const QString& sign, int status);
