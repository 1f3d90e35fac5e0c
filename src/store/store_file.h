#pragma once
#include "store/store_header.h"

#include <QByteArray>
#include <QString>
#include <QByteArrayView>
#include <functional>
#include <vector>

namespace telmir {

// Whole-file access to a store file: a header followed by fixed-size records.

enum class StoreFileState {
    Missing,     // no file, or an empty one
    Loaded,      // header matched; every whole record was read
    Unreadable,  // the file exists but is not a store of this kind (header mismatch, too short)
    Inaccessible // the file exists but could not be opened or read
};

struct StoreFileRead {
    StoreFileState state = StoreFileState::Missing;
    qint64 recordCount = 0;
    qint64 partialBytes = 0; // bytes of a trailing partial record, skipped
    QString error;           // Inaccessible: the system's reason
};

// Reads the file and hands each whole record to onRecord (recordSize bytes).
StoreFileRead readStoreFile(const QString& path, StoreKind kind, int recordSize,
                            const std::function<void(const char* record)>& onRecord);

// Reads every whole record of a store file into `records`.
template <class Record>
StoreFileRead readStoreRecords(const QString& path, StoreKind kind, std::vector<Record>& records)
{
    return readStoreFile(path, kind, Record::Size, [&](const char* bytes) {
        records.emplace_back();
        records.back().setBytes(QByteArrayView(bytes, Record::Size));
    });
}

// What a store does with what it read: a skipped partial record is noted for the user, a file
// that is not a store is kept aside (`keptAside`) and noted. False when the store cannot use
// its file at all: it cannot be read (noted, and left exactly as it is), or it is not a store
// and cannot be moved aside.
bool acceptStoreRead(const StoreFileRead& read, const QString& path, bool& keptAside);

// Writes header and records (records.size() a multiple of the record size) through a
// temporary file and a rename, so a crash leaves either the old file or the new one.
bool writeStoreFile(const QString& path, StoreKind kind, const QByteArray& records);

// Writes one record at its place in an existing file: offset header + index * size, which
// must be at or before the end of the file (never leaves a gap).
bool writeStoreRecord(const QString& path, qint64 index, const char* record, int recordSize);

// The same for several records (index, bytes) with the file opened once.
bool writeStoreRecords(const QString& path, const std::vector<std::pair<qint64, const char*>>& records, int recordSize);

// Size of a file that holds `count` records.
qint64 storeFileSize(qint64 count, int recordSize);

// Renames a file that cannot be used to "<path>.unreadable-<time>" so that nothing ever
// writes over it, and notes it for the user. Returns the new path, or empty when it could not be
// renamed. A file that cannot even be opened for reading (rights) is never moved: the user
// must be able to mend its rights and find it where it was.
QString keepFileAside(const QString& path);

} // namespace telmir
