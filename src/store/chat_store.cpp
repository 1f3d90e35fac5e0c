#include "store/chat_store.h"

#include "codec/share.h"
#include "store/contact_record.h"
#include "store/store_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

QString Tchat::FileName() { return QDir(UserFolder()).filePath(QStringLiteral("MsgDb.dat")); }

int Tchat::IndexOfHandle(std::uint32_t handle) const
{
    const auto found = std::lower_bound(records_.begin(), records_.end(), handle,
                                        [](const TChatRecord& r, std::uint32_t h) { return r.Handle() < h; });
    if (found == records_.end() || found->Handle() != handle)
        return -1;
    return int(found - records_.begin());
}

std::uint32_t Tchat::Append(const telmir::HistoryMessage& message)
{
    if (!message.time.isValid())
        return 0;
    TChatRecord record;
    record.SetUserSign(message.sign);
    record.SetText(message.text);
    record.SetTime(message.time);
    record.SetOutgoing(message.outgoing);
    record.SetRead(message.read);

    std::lock_guard fileLock(fileMutex_);
    qint64 index;
    {
        std::lock_guard lock(mutex_);
        record.SetHandle(nextHandle_++);
        records_.push_back(record);
        index = qint64(records_.size()) - 1;
    }
    PersistRecord(index, index, record);
    return record.Handle();
}

QStringList Tchat::RecentSigns() const
{
    QStringList signs;
    QSet<QString> seen;
    std::lock_guard lock(mutex_);
    for (auto it = records_.rbegin(); it != records_.rend() && signs.size() < RecentLimit; ++it) {
        const QString sign = it->UserSign();
        const QString key = sign.toLower();
        if (!seen.contains(key)) {
            seen.insert(key);
            signs.append(sign);
        }
    }
    return signs;
}

bool Tchat::Contains(std::uint32_t handle) const
{
    std::lock_guard lock(mutex_);
    return IndexOfHandle(handle) >= 0;
}

bool Tchat::Get(std::uint32_t handle, TChatRecord& copy) const
{
    std::lock_guard lock(mutex_);
    const int index = IndexOfHandle(handle);
    if (index < 0)
        return false;
    copy = records_[index];
    return true;
}

bool Tchat::SetRead(std::uint32_t handle, bool read)
{
    std::lock_guard fileLock(fileMutex_);
    qint64 index, count;
    TChatRecord changed;
    {
        std::lock_guard lock(mutex_);
        index = IndexOfHandle(handle);
        if (index < 0 || records_[index].Read() == read)
            return false;
        records_[index].SetRead(read);
        changed = records_[index];
        count = qint64(records_.size());
    }
    PersistRecord(index, count, changed);
    return true;
}

bool Tchat::Attached() const
{
    std::lock_guard fileLock(fileMutex_);
    return !attachedFile_.isEmpty();
}

bool Tchat::UpdateMessage(const TChatRecord& copy)
{
    std::lock_guard fileLock(fileMutex_);
    qint64 index, count;
    {
        std::lock_guard lock(mutex_);
        index = IndexOfHandle(copy.Handle());
        if (index < 0)
            return false;
        if (records_[index] == copy)
            return true;
        records_[index] = copy;
        count = qint64(records_.size());
    }
    PersistRecord(index, count, copy);
    return true;
}

QList<TChatRecord> Tchat::MarkReadFrom(const QString& sign)
{
    std::lock_guard fileLock(fileMutex_);
    QList<TChatRecord> marked;
    QList<qint64> indexes;
    qint64 count;
    const QByteArray key = TContactRecord::SignKey(sign);
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < records_.size(); ++i) {
            TChatRecord& record = records_[i];
            if (!record.Read() && record.HasSignKey(key)) {
                record.SetRead(true);
                marked.append(record);
                indexes.append(qint64(i));
            }
        }
        count = qint64(records_.size());
    }
    if (marked.isEmpty() || attachedFile_.isEmpty())
        return marked;
    // One write of every marked record: a chat opening on a long backlog must not wait for a
    // file open per message.
    std::vector<std::pair<qint64, const char*>> writes;
    for (qsizetype i = 0; i < marked.size(); ++i)
        writes.emplace_back(indexes[i], marked[i].Data());
    const bool mirrored = QFileInfo(attachedFile_).size() == StoreFileSize(count, TChatRecord::Size);
    if (!mirrored || !WriteStoreRecords(attachedFile_, writes, TChatRecord::Size))
        RewriteFile();
    return marked;
}

bool Tchat::DeleteContact(const QString& sign)
{
    const QByteArray key = TContactRecord::SignKey(sign);
    std::lock_guard fileLock(fileMutex_);
    {
        std::lock_guard lock(mutex_);
        const auto removed = std::erase_if(records_, [&](const TChatRecord& r) { return r.HasSignKey(key); });
        if (removed == 0)
            return true;
    }
    return attachedFile_.isEmpty() || RewriteFile();
}

QList<TChatRecord> Tchat::MessagesWith(const QString& sign) const
{
    QList<TChatRecord> messages;
    const QByteArray key = TContactRecord::SignKey(sign);
    std::lock_guard lock(mutex_);
    for (const TChatRecord& record : records_)
        if (record.HasSignKey(key))
            messages.append(record);
    return messages;
}

bool Tchat::Load()
{
    std::lock_guard fileLock(fileMutex_);
    const QString path = FileName();
    std::vector<TChatRecord> loaded;
    const TStoreFileRead read = ReadStoreRecords(path, TStoreKind::Messages, loaded);
    // After a skipped partial record the next write finds the file longer than its records
    // and rewrites it whole.
    bool keptAside = false;
    if (!AcceptStoreRead(read, path, keptAside)) {
        Detach();
        return false;
    }
    const bool usable = !keptAside;

    std::lock_guard lock(mutex_);
    for (TChatRecord& record : loaded)
        record.SetHandle(nextHandle_++);
    records_ = std::move(loaded);
    attachedFile_ = path;
    fileMirrorsHistory_ = read.state == TStoreFileState::Loaded && read.partialBytes == 0;
    return usable;
}

bool Tchat::Save()
{
    std::lock_guard fileLock(fileMutex_);
    if (attachedFile_.isEmpty()) {
        // Never write over a file this history did not load.
        const QString path = FileName();
        if (QFileInfo(path).size() > 0 && KeepFileAside(path).isEmpty())
            return false;
        attachedFile_ = path;
    }
    // Every change has reached the file already, unless a write failed.
    if (fileMirrorsHistory_ && QFileInfo(attachedFile_).size() == StoreFileSize(Count(), TChatRecord::Size))
        return true;
    return RewriteFile();
}

void Tchat::Clear()
{
    std::lock_guard fileLock(fileMutex_);
    Detach();
}

void Tchat::Detach()
{
    std::lock_guard lock(mutex_);
    records_.clear();
    attachedFile_.clear();
    fileMirrorsHistory_ = false;
}

void Tchat::PersistRecord(qint64 index, qint64 countBefore, const TChatRecord& record)
{
    if (attachedFile_.isEmpty())
        return;
    const bool mirrored = QFileInfo(attachedFile_).size() == StoreFileSize(countBefore, TChatRecord::Size);
    if (mirrored && WriteStoreRecord(attachedFile_, index, record.Data(), TChatRecord::Size))
        return;
    RewriteFile();
}

bool Tchat::RewriteFile()
{
    fileMirrorsHistory_ = false;
    QByteArray records;
    {
        std::lock_guard lock(mutex_);
        records.reserve(qsizetype(records_.size()) * TChatRecord::Size);
        for (const TChatRecord& record : records_)
            records.append(record.Data(), TChatRecord::Size);
    }
    if (WriteStoreFile(attachedFile_, TStoreKind::Messages, records)) {
        fileMirrorsHistory_ = true;
        return true;
    }
    WriteLog(QStringLiteral("%1 could not be written").arg(attachedFile_));
    return false;
}
