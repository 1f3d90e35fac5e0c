#include "store_reading.h"

#include "store/store_file.h"
#include "store/store_header.h"

QList<TContactRecord> ReadContacts(const QString& userFolder)
{
    QList<TContactRecord> records;
    ReadStoreFile(userFolder + "/UserDB.dat", TStoreKind::Contacts, TContactRecord::Size, [&](const char* bytes) {
        TContactRecord record;
        record.SetBytes(QByteArrayView(bytes, TContactRecord::Size));
        records.append(record);
    });
    return records;
}

QList<TChatRecord> ReadMessages(const QString& userFolder)
{
    QList<TChatRecord> records;
    ReadStoreFile(userFolder + "/MsgDb.dat", TStoreKind::Messages, TChatRecord::Size, [&](const char* bytes) {
        TChatRecord record;
        record.SetBytes(QByteArrayView(bytes, TChatRecord::Size));
        records.append(record);
    });
    return records;
}

TContactRecord FindContactRecord(const QList<TContactRecord>& records, const QString& sign)
{
    for (const TContactRecord& record : records)
        if (record.HasSign(sign))
            return record;
    return {};
}

bool HasContactWithStatus(const QList<TContactRecord>& records, const QString& sign, int status)
{
    const TContactRecord record = FindContactRecord(records, sign);
    return record.HasSign(sign) && !sign.isEmpty() && record.Status() == status;
}
