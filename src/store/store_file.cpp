/*
 * Reads and writes store files, a header followed by fixed-size records. readStoreFile reports its
 * outcome as a StoreFileRead, and acceptStoreRead turns that into notices or a rename through
 * keepFileAside. Whole rewrites go through QSaveFile so a failed write leaves the old file, while
 * writeStoreRecord and writeStoreRecords overwrite records inside the existing file.
 */
#include "store/store_file.h"

#include "codec/share.h"
#include "store/data_notices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <vector>

namespace telmir {

qint64 storeFileSize(qint64 count, int recordSize) { return StoreHeaderSize + count * recordSize; }

StoreFileRead readStoreFile(const QString& path, StoreKind kind, int recordSize,
                            const std::function<void(const char* record)>& onRecord)
{
    StoreFileRead result;
    QFile file(path);
    // An empty file counts as Missing, like an absent one, so it loads as an empty store instead
    // of being moved aside.
    if (!file.exists() || file.size() == 0)
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.state = StoreFileState::Inaccessible;
        result.error = file.errorString();
        return result;
    }
    // A file shorter than the header yields fewer bytes, which isStoreHeader rejects, so it is
    // Unreadable.
    if (!isStoreHeader(file.read(StoreHeaderSize), kind)) {
        result.state = StoreFileState::Unreadable;
        return result;
    }
    std::vector<char> record(recordSize);
    for (;;) {
        const qint64 got = file.read(record.data(), recordSize);
        if (got < 0) {
            result.state = StoreFileState::Inaccessible;
            result.error = file.errorString();
            return result;
        }
        // A short read ends the loop; with record size 100, a 273-byte file gives two records and
        // partialBytes 50, and an exact fit gives partialBytes 0.
        if (got < recordSize) {
            result.partialBytes = got;
            break;
        }
        onRecord(record.data());
        ++result.recordCount;
    }
    result.state = StoreFileState::Loaded;
    return result;
}

bool writeStoreFile(const QString& path, StoreKind kind, const QByteArray& records)
{
    ensureFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(storeHeaderBytes(kind));
        file.write(records);
        written = file.commit();
    }
    noteWriteResult(path, written);
    return written;
}

bool writeStoreRecord(const QString& path, qint64 index, const char* record, int recordSize)
{
    QFile file(path);
    const qint64 offset = storeFileSize(index, recordSize);
    // The offset may equal the file size, which appends one record. With size 100 and two records
    // (223 bytes), index 2 is accepted and index 3 is refused.
    if (!file.exists() || file.size() < offset || !file.open(QIODevice::ReadWrite))
        return false;
    return file.seek(offset) && file.write(record, recordSize) == recordSize && file.flush();
}

bool writeStoreRecords(const QString& path, const std::vector<std::pair<qint64, const char*>>& records, int recordSize)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    for (const auto& [index, record] : records) {
        const qint64 offset = storeFileSize(index, recordSize);
        // The size is taken once, so only an index landing at the original end can append; a later
        // index fails, and records already written stay written.
        if (size < offset || !file.seek(offset) || file.write(record, recordSize) != recordSize)
            return false;
    }
    return file.flush();
}

bool acceptStoreRead(const StoreFileRead& read, const QString& path, bool& keptAside)
{
    keptAside = false;
    switch (read.state) {
    case StoreFileState::Missing:
        return true;
    case StoreFileState::Loaded:
        if (read.partialBytes > 0)
            noteDataNotice({DataNotice::Kind::PartialRecord, path, {}, read.partialBytes, {}});
        return true;
    case StoreFileState::Unreadable:
        if (!keepFileAside(path).isEmpty()) {
            keptAside = true;
            return true;
        }
        writeLog(QStringLiteral("%1 cannot be loaded and cannot be moved aside").arg(path));
        return false;
    case StoreFileState::Inaccessible:
        noteDataNotice({DataNotice::Kind::Unreadable, path, {}, 0, read.error});
        return false;
    }
    return false;
}

QString keepFileAside(const QString& path)
{
    const QString stem = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    // Suffixes -1, -2 and so on keep an earlier copy moved aside in the same second from being
    // replaced.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    QFile file(path);
    // This open is only a rights check; a file it cannot open is left in place.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    file.close();
    if (!QFile::rename(path, target))
        return QString();
    noteDataNotice({DataNotice::Kind::KeptAside, path, target, 0, {}});
    return target;
}

} // namespace telmir
