/*
 * Holds the message history in memory as records in ascending handle order and writes each change
 * through to the attached MsgDb.dat. Writers take fileMutex_ first and hold mutex_ only while
 * touching records_, so the file write happens outside mutex_. persistRecord writes one record in
 * place when the file's size matches the records it should already hold, and otherwise rewrites
 * the whole file. Per-contact queries go through positions_, which append extends and the next
 * query rebuilds once it is marked stale.
 */
#include "store/history_store.h"

#include "codec/share.h"
#include "store/contact_record.h"
#include "store/store_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <limits>

namespace telmir {

QString HistoryStore::fileName() { return QDir(userFolder()).filePath(QStringLiteral("MsgDb.dat")); }

int HistoryStore::indexOfHandle(std::uint32_t handle) const
{
    // The binary search holds because handles come from the increasing nextHandle_, records are
    // appended at the end, and deletion keeps the remaining order.
    const auto found = std::lower_bound(records_.begin(), records_.end(), handle,
                                        [](const HistoryRecord& r, std::uint32_t h) { return r.handle() < h; });
    if (found == records_.end() || found->handle() != handle)
        return -1;
    return int(found - records_.begin());
}

std::uint32_t HistoryStore::append(const telmir::HistoryMessage& message)
{
    // An invalid time stores nothing and returns 0; handles start at 1.
    if (!message.time.isValid())
        return 0;
    HistoryRecord record;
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
        // A stale index is left alone; the next query rebuilds it with this record included.
        if (!positionsStale_)
            positions_[indexKey(ContactRecord::signKey(message.sign))].push_back(std::uint32_t(index));
    }
    // countBefore equals index here: with 5 earlier records the file must be exactly 5 records
    // long, and the new record goes into slot 5, extending it.
    persistRecord(index, index, record);
    return record.handle();
}

QStringList HistoryStore::recentSigns() const
{
    QStringList signs;
    QSet<QString> seen;
    std::lock_guard lock(mutex_);
    // Walks from the newest record and keeps the first spelling met for each sign, case ignored:
    // records "Ann", "bob", "ann" (newest last) give ["ann", "bob"].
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

QList<std::pair<QString, int>> HistoryStore::unreadSenders() const
{
    QList<std::pair<QString, int>> senders;
    QHash<QString, qsizetype> positions; // by lower-case sign
    std::lock_guard lock(mutex_);
    for (const HistoryRecord& record : records_) {
        // Only received records that are still unread count.
        if (record.read() || record.outgoing())
            continue;
        const QString sign = record.userSign();
        const auto found = positions.constFind(sign.toLower());
        if (found != positions.constEnd()) {
            ++senders[*found].second;
        } else {
            // positions maps each lower-case sign to its entry in senders, so later messages add
            // to the count under the first spelling seen: unread messages from "Bob", "ann", "BOB"
            // give [("Bob", 2), ("ann", 1)].
            positions.insert(sign.toLower(), senders.size());
            senders.append({sign, 1});
        }
    }
    return senders;
}

bool HistoryStore::contains(std::uint32_t handle) const
{
    std::lock_guard lock(mutex_);
    return indexOfHandle(handle) >= 0;
}

bool HistoryStore::get(std::uint32_t handle, HistoryRecord& copy) const
{
    std::lock_guard lock(mutex_);
    const int index = indexOfHandle(handle);
    if (index < 0)
        return false;
    copy = records_[index];
    return true;
}

bool HistoryStore::setRead(std::uint32_t handle, bool read)
{
    std::lock_guard fileLock(fileMutex_);
    qint64 index, count;
    HistoryRecord changed;
    {
        std::lock_guard lock(mutex_);
        index = indexOfHandle(handle);
        if (index < 0 || records_[index].read() == read)
            return false;
        records_[index].setRead(read);
        changed = records_[index];
        // count is the whole history here, so the in-place write is used only if the file already
        // holds every record.
        count = qint64(records_.size());
    }
    persistRecord(index, count, changed);
    return true;
}

bool HistoryStore::attached() const
{
    std::lock_guard fileLock(fileMutex_);
    return !attachedFile_.isEmpty();
}

bool HistoryStore::updateMessage(const HistoryRecord& copy)
{
    std::lock_guard fileLock(fileMutex_);
    qint64 index, count;
    {
        std::lock_guard lock(mutex_);
        index = indexOfHandle(copy.handle());
        if (index < 0)
            return false;
        // An identical copy counts as success and skips the write.
        if (records_[index] == copy)
            return true;
        // Only a change of sign moves the record to another contact's positions, so only then is
        // the index marked stale.
        if (!records_[index].hasSignKey(ContactRecord::signKey(copy.userSign())))
            positionsStale_ = true;
        records_[index] = copy;
        count = qint64(records_.size());
    }
    persistRecord(index, count, copy);
    return true;
}

QList<HistoryRecord> HistoryStore::markReadFrom(const QString& sign)
{
    std::lock_guard fileLock(fileMutex_);
    QList<HistoryRecord> marked;
    QList<qint64> indexes;
    qint64 count;
    const QByteArray key = ContactRecord::signKey(sign);
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < records_.size(); ++i) {
            HistoryRecord& record = records_[i];
            // Matches any unread record with the sign, sent or received; scanning by position
            // keeps marked oldest first and indexes aligned with it.
            if (!record.read() && record.hasSignKey(key)) {
                record.setRead(true);
                marked.append(record);
                indexes.append(qint64(i));
            }
        }
        count = qint64(records_.size());
    }
    // attachedFile_ is read outside mutex_; every change to it happens with fileMutex_ held, as it
    // is here.
    if (marked.isEmpty() || attachedFile_.isEmpty())
        return marked;
    // One write of every marked record: a chat opening on a long backlog must not wait for a
    // file open per message.
    std::vector<std::pair<qint64, const char*>> writes;
    for (qsizetype i = 0; i < marked.size(); ++i)
        writes.emplace_back(indexes[i], marked[i].data());
    // The batch is used only when the file's size matches the whole current history; otherwise, or
    // when the batch write fails, the file is rewritten whole.
    const bool mirrored = QFileInfo(attachedFile_).size() == storeFileSize(count, HistoryRecord::Size);
    if (!mirrored || !writeStoreRecords(attachedFile_, writes, HistoryRecord::Size))
        rewriteFile();
    return marked;
}

bool HistoryStore::deleteContact(const QString& sign)
{
    const QByteArray key = ContactRecord::signKey(sign);
    std::lock_guard fileLock(fileMutex_);
    {
        std::lock_guard lock(mutex_);
        const auto removed = std::erase_if(records_, [&](const HistoryRecord& r) { return r.hasSignKey(key); });
        // erase_if keeps the remaining records in order, so handles stay ascending, but positions
        // shift and the index goes stale.
        positionsStale_ = positionsStale_ || removed != 0;
        if (removed == 0)
            return true;
    }
    // A removal cannot be written in place, so the file is rewritten; without an attached file
    // there is nothing to write.
    return attachedFile_.isEmpty() || rewriteFile();
}

QList<HistoryRecord> HistoryStore::messagesWith(const QString& sign) const
{
    return messagesWith(sign, 0, std::numeric_limits<qint64>::max());
}

const std::vector<std::uint32_t>* HistoryStore::positionsOf(const QString& sign) const
{
    if (positionsStale_) {
        positions_.clear();
        for (std::size_t i = 0; i < records_.size(); ++i)
            positions_[indexKey(ContactRecord::signKey(records_[i].userSign()))].push_back(std::uint32_t(i));
        positionsStale_ = false;
    }
    const auto found = positions_.constFind(indexKey(ContactRecord::signKey(sign)));
    // The pointer points into positions_ and should be used only while mutex_ is held, since a
    // later rebuild or insertion changes positions_; both callers copy out under the lock.
    return found == positions_.cend() ? nullptr : &found.value();
}

qint64 HistoryStore::countWith(const QString& sign) const
{
    std::lock_guard lock(mutex_);
    const std::vector<std::uint32_t>* positions = positionsOf(sign);
    return positions ? qint64(positions->size()) : 0;
}

QList<HistoryRecord> HistoryStore::messagesWith(const QString& sign, qint64 first, qint64 count) const
{
    QList<HistoryRecord> messages;
    std::lock_guard lock(mutex_);
    const std::vector<std::uint32_t>* positions = positionsOf(sign);
    if (!positions || first < 0 || first >= qint64(positions->size()) || count <= 0)
        return messages;
    // Compares the remaining positions with count instead of adding first + count, which would
    // overflow at the qint64 maximum: with 10 positions, first 4 and count 3, end is 7; with count
    // unbounded, end is 10.
    const qint64 end = qint64(positions->size()) - first < count ? qint64(positions->size()) : first + count;
    messages.reserve(end - first);
    for (qint64 i = first; i < end; ++i)
        messages.append(records_[(*positions)[std::size_t(i)]]);
    return messages;
}

bool HistoryStore::load()
{
    std::lock_guard fileLock(fileMutex_);
    const QString path = fileName();
    std::vector<HistoryRecord> loaded;
    const StoreFileRead read = readStoreRecords(path, StoreKind::Messages, loaded);
    // After a skipped partial record the next write finds the file longer than its records
    // and rewrites it whole.
    bool keptAside = false;
    if (!acceptStoreRead(read, path, keptAside)) {
        detach();
        return false;
    }
    const bool usable = !keptAside;

    std::lock_guard lock(mutex_);
    // Handles continue from nextHandle_ instead of restarting, so handles given out before the
    // load are not reused.
    for (HistoryRecord& record : loaded)
        record.setHandle(nextHandle_++);
    // When keptAside is set, the records are still taken and the file attached, but load returns
    // false.
    records_ = std::move(loaded);
    positionsStale_ = true;
    attachedFile_ = path;
    // Only a complete read with no partial bytes counts as mirroring, so the first save after any
    // other read rewrites the file.
    fileMirrorsHistory_ = read.state == StoreFileState::Loaded && read.partialBytes == 0;
    return usable;
}

bool HistoryStore::save()
{
    std::lock_guard fileLock(fileMutex_);
    if (attachedFile_.isEmpty()) {
        // Never write over a file this history did not load.
        const QString path = fileName();
        // A non-empty file at the path is moved aside first; if that fails, nothing is written and
        // save returns false.
        if (QFileInfo(path).size() > 0 && keepFileAside(path).isEmpty())
            return false;
        attachedFile_ = path;
    }
    // Every change has reached the file already, unless a write failed.
    if (fileMirrorsHistory_ && QFileInfo(attachedFile_).size() == storeFileSize(count(), HistoryRecord::Size))
        return true;
    return rewriteFile();
}

void HistoryStore::clear()
{
    std::lock_guard fileLock(fileMutex_);
    // Holding fileMutex_ waits for any write in progress; afterwards attachedFile_ is empty, so
    // later changes stay in memory.
    detach();
}

void HistoryStore::detach()
{
    std::lock_guard lock(mutex_);
    records_.clear();
    positionsStale_ = true;
    attachedFile_.clear();
    fileMirrorsHistory_ = false;
}

void HistoryStore::persistRecord(qint64 index, qint64 countBefore, const HistoryRecord& record)
{
    if (attachedFile_.isEmpty())
        return;
    // The file must hold exactly countBefore records for a single write at index to land in the
    // right slot; a size mismatch or a failed write rewrites the file from memory.
    const bool mirrored = QFileInfo(attachedFile_).size() == storeFileSize(countBefore, HistoryRecord::Size);
    if (mirrored && writeStoreRecord(attachedFile_, index, record.data(), HistoryRecord::Size))
        return;
    rewriteFile();
}

bool HistoryStore::rewriteFile()
{
    // Cleared first so a failed rewrite leaves it false and the next save writes the whole file
    // again.
    fileMirrorsHistory_ = false;
    QByteArray records;
    {
        // The records are copied into one buffer under mutex_, and the file is written after the
        // lock is released.
        std::lock_guard lock(mutex_);
        records.reserve(qsizetype(records_.size()) * HistoryRecord::Size);
        for (const HistoryRecord& record : records_)
            records.append(record.data(), HistoryRecord::Size);
    }
    fileMirrorsHistory_ = writeStoreFile(attachedFile_, StoreKind::Messages, records);
    return fileMirrorsHistory_;
}

} // namespace telmir
