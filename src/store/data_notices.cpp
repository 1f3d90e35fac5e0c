/*
 * Holds process-wide state about the user's files behind one mutex: a queue of notices that
 * takeDataNotices drains, a flag that stays set once an Unreadable notice arrives, and the paths
 * whose last write failed. Each report is logged before the lock is taken, and clearDataNotices
 * resets all three.
 */
#include "store/data_notices.h"

#include "codec/share.h"

#include <QDir>
#include <QMap>
#include <mutex>

namespace telmir {

namespace {

std::mutex noticeMutex;
QList<DataNotice> notices;
bool unreadable = false;
// Used as a set; QMap keeps its keys ordered, so unwrittenFiles lists paths in sorted order.
QMap<QString, bool> failedWrites; // by path: true while the last write failed

} // namespace

void noteDataNotice(const DataNotice& notice)
{
    writeLog(dataNoticeText(notice));
    const std::lock_guard lock(noticeMutex);
    notices.append(notice);
    // Sticky: draining the notices leaves it set, and only clearDataNotices resets it.
    unreadable = unreadable || notice.kind == DataNotice::Kind::Unreadable;
}

QList<DataNotice> takeDataNotices()
{
    const std::lock_guard lock(noticeMutex);
    // Swaps in an empty list, so each notice is handed out once.
    return std::exchange(notices, {});
}

bool hasUnreadableData()
{
    const std::lock_guard lock(noticeMutex);
    return unreadable;
}

void noteWriteResult(const QString& path, bool written)
{
    if (!written)
        writeLog(QStringLiteral("%1 could not be written").arg(path));
    const std::lock_guard lock(noticeMutex);
    // A later success for the same path removes its failure.
    if (written)
        failedWrites.remove(path);
    else
        failedWrites.insert(path, true);
}

QStringList unwrittenFiles()
{
    const std::lock_guard lock(noticeMutex);
    return failedWrites.keys();
}

QString dataNoticeText(const DataNotice& notice)
{
    const QString file = QDir::toNativeSeparators(notice.file);
    switch (notice.kind) {
    case DataNotice::Kind::KeptAside:
        return QStringLiteral("%1 is damaged and could not be loaded: it was kept as %2 and a fresh one is used.")
            .arg(file, QDir::toNativeSeparators(notice.keptAs));
    case DataNotice::Kind::PartialRecord:
        return QStringLiteral(
                   "%1: a damaged record at its end (%2 bytes) was skipped; everything before it was loaded.")
            .arg(file)
            .arg(notice.bytes);
    case DataNotice::Kind::Unreadable:
        return QStringLiteral("%1 cannot be read (%2); it was left as it is.").arg(file, notice.reason);
    case DataNotice::Kind::FolderReadOnly:
        // Falls out of the switch to the folder message below, with notice.file as the folder.
        break;
    }
    return QStringLiteral("The folder %1 cannot be written: what changes in this run (messages, contacts, settings) "
                          "cannot be kept.")
        .arg(file);
}

void clearDataNotices()
{
    const std::lock_guard lock(noticeMutex);
    notices.clear();
    unreadable = false;
    failedWrites.clear();
}

} // namespace telmir
