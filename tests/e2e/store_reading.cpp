#include "store_reading.h"

#include "store/store_file.h"
#include "store/store_header.h"

QList<TContactRecord> readContacts(const QString& userFolder)
{
    QList<TContactRecord> records;
    readStoreFile(userFolder + "/UserDB.dat", TStoreKind::Contacts, TContactRecord::Size, [&](const char* bytes) {
        TContactRecord record;
        record.setBytes(QByteArrayView(bytes, TContactRecord::Size));
        records.append(record);
    });
    return records;
}

QList<TChatRecord> readMessages(const QString& userFolder)
{
    QList<TChatRecord> records;
    readStoreFile(userFolder + "/MsgDb.dat", TStoreKind::Messages, TChatRecord::Size, [&](const char* bytes) {
        TChatRecord record;
        record.setBytes(QByteArrayView(bytes, TChatRecord::Size));
        records.append(record);
    });
    return records;
}

TContactRecord findContactRecord(const QList<TContactRecord>& records, const QString& sign)
{
    for (const TContactRecord& record : records)
        if (record.hasSign(sign))
            return record;
    return {};
}

bool hasContactWithStatus(const QList<TContactRecord>& records, const QString& sign, int status)
{
    const TContactRecord record = findContactRecord(records, sign);
    return record.hasSign(sign) && !sign.isEmpty() && record.status() == status;
}
