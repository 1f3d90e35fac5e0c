/*
 * Keeps the message history in memory, sorted by handle, and mirrors it record for record in
 * MsgDb.dat. Every change updates records_ under mutex_ and then, with fileMutex_ held for the
 * whole call, does one of two things. When the file's size shows it still matches the history,
 * only the changed record is written; otherwise the whole file is rewritten. fileMirrorsHistory_
 * tells save whether a full write is needed. load attaches the file, clear and a failed load
 * detach it, and while nothing is attached, changes stay in memory until save. Wherever both locks
 * are held, fileMutex_ is taken first.
 */
#include "store/chat_store.h"

#include "codec/share.h"
#include "store/contact_record.h"
#include "store/store_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

QString Tchat::fileName() { return QDir(userFolder()).filePath(QStringLiteral("MsgDb.dat")); }

// Binary search, so records_ must stay sorted by handle: handles come from nextHandle_, which is
// only ever incremented, and erasing keeps order. With handles 1, 2, 5, looking up 3 lands on 5
// and gives -1. The caller holds mutex_.
int Tchat::indexOfHandle(std::uint32_t handle) const
{
    const auto found = std::lower_bound(records_.begin(), records_.end(), handle,
                                        [](const TChatRecord& r, std::uint32_t h) { return r.Handle() < h; });
    if (found == records_.end() || found->Handle() != handle)
        return -1;
    return int(found - records_.begin());
}

std::uint32_t Tchat::append(const telmir::HistoryMessage& message)
{
    // A message without a valid time is not stored, and 0 is returned.
    if (!message.time.isValid())
        return 0;
    TChatRecord record;
    record.setUserSign(message.sign);
    record.setText(message.text);
    record.setTime(message.time);
    record.setOutgoing(message.outgoing);
    record.setRead(message.read);

    std::lock_guard fileLock(fileMutex_);
    qint64 index;
    {
        std::lock_guard lock(mutex_);
        record.setHandle(nextHandle_++);
        records_.push_back(record);
        index = qint64(records_.size()) - 1;
    }
    // The file held index records before this one, so its expected size is for index records, and
    // the new record is written at its end.
    persistRecord(index, index, record);
    return record.Handle();
}

QStringList Tchat::recentSigns() const
{
    QStringList signs;
    QSet<QString> seen;
    std::lock_guard lock(mutex_);
    // Walks newest first, so each sign appears once, in the letter case of its most recent
    // message.
    for (auto it = records_.rbegin(); it != records_.rend() && signs.size() < RecentLimit; ++it) {
        const QString sign = it->userSign();
        const QString key = sign.toLower();
        if (!seen.contains(key)) {
            seen.insert(key);
            signs.append(sign);
        }
    }
    return signs;
}

bool Tchat::contains(std::uint32_t handle) const
{
    std::lock_guard lock(mutex_);
    return indexOfHandle(handle) >= 0;
}

bool Tchat::get(std::uint32_t handle, TChatRecord& copy) const
{
    std::lock_guard lock(mutex_);
    const int index = indexOfHandle(handle);
    if (index < 0)
        return false;
    copy = records_[index];
    return true;
}

bool Tchat::setRead(std::uint32_t handle, bool read)
{
    std::lock_guard fileLock(fileMutex_);
    qint64 index, count;
    TChatRecord changed;
    {
        std::lock_guard lock(mutex_);
        index = indexOfHandle(handle);
        // Nothing is written when the record is missing or already in that state.
        if (index < 0 || records_[index].read() == read)
            return false;
        records_[index].setRead(read);
        changed = records_[index];
        count = qint64(records_.size());
    }
    persistRecord(index, count, changed);
    return true;
}

bool Tchat::attached() const
{
    std::lock_guard fileLock(fileMutex_);
    return !attachedFile_.isEmpty();
}

bool Tchat::updateMessage(const TChatRecord& copy)
{
    std::lock_guard fileLock(fileMutex_);
    qint64 index, count;
    {
        std::lock_guard lock(mutex_);
        index = indexOfHandle(copy.Handle());
        if (index < 0)
            return false;
        // An identical record counts as saved without touching the file.
        if (records_[index] == copy)
            return true;
        records_[index] = copy;
        count = qint64(records_.size());
    }
    persistRecord(index, count, copy);
    return true;
}

QList<TChatRecord> Tchat::markReadFrom(const QString& sign)
{
    std::lock_guard fileLock(fileMutex_);
    QList<TChatRecord> marked;
    QList<qint64> indexes;
    qint64 count;
    const QByteArray key = TContactRecord::signKey(sign);
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < records_.size(); ++i) {
            TChatRecord& record = records_[i];
            if (!record.read() && record.hasSignKey(key)) {
                record.setRead(true);
                marked.append(record);
                indexes.append(qint64(i));
            }
        }
        count = qint64(records_.size());
    }
    // Records are marked in memory even with no attached file.
    if (marked.isEmpty() || attachedFile_.isEmpty())
        return marked;
    // One write of every marked record: a chat opening on a long backlog must not wait for a
    // file open per message.
    std::vector<std::pair<qint64, const char*>> writes;
    for (qsizetype i = 0; i < marked.size(); ++i)
        writes.emplace_back(indexes[i], marked[i].Data());
    // Each record is written at its own index, which holds only while the file's size matches the
    // history; otherwise, or on a failed write, the whole file is rewritten.
    const bool mirrored = QFileInfo(attachedFile_).size() == storeFileSize(count, TChatRecord::Size);
    if (!mirrored || !writeStoreRecords(attachedFile_, writes, TChatRecord::Size))
        rewriteFile();
    return marked;
}

bool Tchat::deleteContact(const QString& sign)
{
    const QByteArray key = TContactRecord::signKey(sign);
    std::lock_guard fileLock(fileMutex_);
    {
        std::lock_guard lock(mutex_);
        const auto removed = std::erase_if(records_, [&](const TChatRecord& r) { return r.hasSignKey(key); });
        // When nothing was removed, the file is left alone.
        if (removed == 0)
            return true;
    }
    // Removal shifts later records, so the file is rewritten whole, not record by record.
    return attachedFile_.isEmpty() || rewriteFile();
}

QList<TChatRecord> Tchat::messagesWith(const QString& sign) const
{
    QList<TChatRecord> messages;
    const QByteArray key = TContactRecord::signKey(sign);
    std::lock_guard lock(mutex_);
    for (const TChatRecord& record : records_)
        if (record.hasSignKey(key))
            messages.append(record);
    return messages;
}

bool Tchat::load()
{
    std::lock_guard fileLock(fileMutex_);
    const QString path = fileName();
    std::vector<TChatRecord> loaded;
    const TStoreFileRead read = readStoreRecords(path, TStoreKind::Messages, loaded);
    // After a skipped partial record the next write finds the file longer than its records
    // and rewrites it whole.
    bool keptAside = false;
    // A read the store rejects leaves an empty, detached history, so nothing is written over that
    // file.
    if (!acceptStoreRead(read, path, keptAside)) {
        detach();
        return false;
    }
    const bool usable = !keptAside;

    std::lock_guard lock(mutex_);
    // Fresh handles from nextHandle_ keep every handle unique and rising across loads.
    for (TChatRecord& record : loaded)
        record.setHandle(nextHandle_++);
    records_ = std::move(loaded);
    attachedFile_ = path;
    // Only a complete read with no partial bytes lets save skip writing.
    fileMirrorsHistory_ = read.state == TStoreFileState::Loaded && read.partialBytes == 0;
    return usable;
}

bool Tchat::save()
{
    std::lock_guard fileLock(fileMutex_);
    if (attachedFile_.isEmpty()) {
        // Never write over a file this history did not load.
        const QString path = fileName();
        // An existing file is set aside before this history claims the path; if that fails, save
        // gives up.
        if (QFileInfo(path).size() > 0 && keepFileAside(path).isEmpty())
            return false;
        attachedFile_ = path;
    }
    // Every change has reached the file already, unless a write failed.
    if (fileMirrorsHistory_ && QFileInfo(attachedFile_).size() == storeFileSize(count(), TChatRecord::Size))
        return true;
    return rewriteFile();
}

void Tchat::clear()
{
    std::lock_guard fileLock(fileMutex_);
    detach();
}

void Tchat::detach()
{
    std::lock_guard lock(mutex_);
    records_.clear();
    attachedFile_.clear();
    fileMirrorsHistory_ = false;
}

void Tchat::persistRecord(qint64 index, qint64 countBefore, const TChatRecord& record)
{
    if (attachedFile_.isEmpty())
        return;
    // A single write is trusted only on a file of exactly countBefore records; otherwise the whole
    // file is rewritten.
    const bool mirrored = QFileInfo(attachedFile_).size() == storeFileSize(countBefore, TChatRecord::Size);
    if (mirrored && writeStoreRecord(attachedFile_, index, record.Data(), TChatRecord::Size))
        return;
    rewriteFile();
}

bool Tchat::rewriteFile()
{
    // Cleared first so that after a failed write save rewrites again. This takes mutex_ itself, so
    // callers hold only fileMutex_.
    fileMirrorsHistory_ = false;
    QByteArray records;
    {
        std::lock_guard lock(mutex_);
        records.reserve(qsizetype(records_.size()) * TChatRecord::Size);
        for (const TChatRecord& record : records_)
            records.append(record.Data(), TChatRecord::Size);
    }
    if (writeStoreFile(attachedFile_, TStoreKind::Messages, records)) {
        fileMirrorsHistory_ = true;
        return true;
    }
    writeLog(QStringLiteral("%1 could not be written").arg(attachedFile_));
    return false;
}
