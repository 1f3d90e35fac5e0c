#pragma once
#include "store/store_header.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Whole-file access to a store file: a header followed by fixed-size records.

enum class TStoreFileState {
    Missing,    // no file, or an empty one
    Loaded,     // header matched; every whole record was read
    Unreadable, // the file exists but is not a store of this kind (header mismatch, too short)
    Inaccessible // the file exists but could not be opened or read
};

struct TStoreFileRead {
    TStoreFileState state = TStoreFileState::Missing;
    qint64 recordCount = 0;
    qint64 partialBytes = 0; // bytes of a trailing partial record, skipped
};

// Reads the file and hands each whole record to onRecord (recordSize bytes).
TStoreFileRead ReadStoreFile(const QString& path, TStoreKind kind, int recordSize,
                             const std::function<void(const char* record)>& onRecord);

// Writes header and records (records.size() a multiple of the record size) through a
// temporary file and a rename, so a crash leaves either the old file or the new one.
bool WriteStoreFile(const QString& path, TStoreKind kind, const QByteArray& records);

// Writes one record at its place in an existing file: offset header + index * size, which
// must be at or before the end of the file (never leaves a gap).
bool WriteStoreRecord(const QString& path, qint64 index, const char* record, int recordSize);

// Size of a file that holds `count` records.
qint64 StoreFileSize(qint64 count, int recordSize);

// Renames a file that cannot be used to "<path>.unreadable-<time>" so that nothing ever
// writes over it. Returns the new path, or empty when it could not be renamed.
QString KeepFileAside(const QString& path);
