#pragma once
#include <QList>
#include <QString>

namespace telmir {

// What happened to the user's files that the user must hear of: a file kept aside, a damaged
// record skipped, a file or folder that cannot be read or written. The stores and settings
// note it here (any thread); the front ends show it at start and at exit.
struct DataNotice {
    enum class Kind {
        KeptAside,     // did not load: renamed to `keptAs`, a fresh one is used
        PartialRecord, // a damaged record at the end (`bytes` long) was skipped
        Unreadable,    // exists but cannot be read (rights): left as it is, the start stops
        FolderReadOnly // the folder cannot be written: changes of the run cannot be kept
    };
    Kind kind = Kind::KeptAside;
    QString file;
    QString keptAs;
    qint64 bytes = 0;
    QString reason; // Unreadable: the system's reason
    bool operator==(const DataNotice&) const = default;
};

void noteDataNotice(const DataNotice& notice);
// The notices since the last call, oldest first.
QList<DataNotice> takeDataNotices();
bool hasUnreadableData();

// Every write of a file of the user's data reports here; a failure stays noted until a later
// write of the same file succeeds.
void noteWriteResult(const QString& path, bool written);
// The files whose last write failed: what the run could not keep.
QStringList unwrittenFiles();

// One line for the console and the log.
QString dataNoticeText(const DataNotice& notice);

// Forgets everything noted (a new start in tests).
void clearDataNotices();

} // namespace telmir
