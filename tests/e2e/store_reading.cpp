/*
 * Reads a peer's contact and message stores from its user folder into lists of records, and finds
 * a contact by sign in such a list. Both readers give readStoreFile a file name, a store kind and
 * the fixed record size. For each record, the callback copies its bytes into a new record and
 * appends it, so records keep the order they are delivered in.
 */
#include "store_reading.h"

#include "store/store_file.h"
#include "store/store_header.h"

namespace telmir {

QList<ContactRecord> readContacts(const QString& userFolder)
{
    QList<ContactRecord> records;
    readStoreFile(userFolder + "/UserDB.dat", StoreKind::Contacts, ContactRecord::Size, [&](const char* bytes) {
        ContactRecord record;
        record.setBytes(QByteArrayView(bytes, ContactRecord::Size));
        records.append(record);
    });
    return records;
}

QList<HistoryRecord> readMessages(const QString& userFolder)
{
    QList<HistoryRecord> records;
    readStoreFile(userFolder + "/MsgDb.dat", StoreKind::Messages, HistoryRecord::Size, [&](const char* bytes) {
        HistoryRecord record;
        record.setBytes(QByteArrayView(bytes, HistoryRecord::Size));
        records.append(record);
    });
    return records;
}

ContactRecord findContactRecord(const QList<ContactRecord>& records, const QString& sign)
{
    for (const ContactRecord& record : records)
        if (record.hasSign(sign))
            return record;
    return {};
}

bool hasContactWithStatus(const QList<ContactRecord>& records, const QString& sign, int status)
{
    const ContactRecord record = findContactRecord(records, sign);
    // An empty sign is refused outright, so a lookup for it never counts the not-found zero record
    // as a match.
    return record.hasSign(sign) && !sign.isEmpty() && record.status() == status;
}

} // namespace telmir
