#include "store/contact_store.h"

#include "codec/identity.h"
#include "codec/share.h"
#include "store/record_fields.h"
#include "store/store_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr auto SaveDelay = std::chrono::milliseconds(400);
// The whole file is rewritten on a save: a stream of changes (a sweep's answers, a flood of
// presence) must not turn into a stream of rewrites.
constexpr auto SaveInterval = std::chrono::milliseconds(1000);

TContactRecord NewOwnRecord(const QString& address, const QString& computerName)
{
    TContactRecord own;
    own.SetUserSign(ComputeUserSign());
    own.SetUserId(address);
    own.SetNickName(computerName);
    own.SetGroupName(DefaultGroupName);
    own.SetLanIp(LocalAddress);
    own.SetMacText(LocalMac);
    own.SetLastDt(QDateTime::currentDateTime());
    return own;
}

bool FileHoldsData(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.size() > 0;
}

} // namespace

Tuser::Tuser() : saver_([this] { WriteFile(); }, SaveDelay, SaveInterval) {}

Tuser::~Tuser() = default;

QString Tuser::FileName() { return QDir(UserFolder()).filePath(QStringLiteral("UserDB.dat")); }

int Tuser::IndexOf(const QString& sign) const
{
    const QByteArray key = TContactRecord::SignKey(sign);
    for (int i = int(records_.size()) - 1; i >= 0; --i)
        if (records_[i].HasSignKey(key))
            return i;
    return -1;
}

void Tuser::Changed() { saver_.Schedule(); }

bool Tuser::Get(const QString& sign, TContactRecord& copy) const
{
    std::lock_guard lock(mutex_);
    const int index = IndexOf(sign);
    if (index < 0)
        return false;
    copy = records_[index];
    return true;
}

bool Tuser::Exists(const QString& sign) const
{
    std::lock_guard lock(mutex_);
    return IndexOf(sign) >= 0;
}

bool Tuser::Update(const TContactRecord& copy)
{
    std::lock_guard lock(mutex_);
    const int index = IndexOf(copy.UserSign());
    if (index < 0)
        return false;
    if (!(records_[index] == copy)) {
        records_[index] = copy;
        Changed();
    }
    return true;
}

bool Tuser::Modify(const QString& sign, const std::function<void(TContactRecord&)>& change)
{
    std::lock_guard lock(mutex_);
    const int index = IndexOf(sign);
    if (index < 0)
        return false;
    TContactRecord changed = records_[index];
    change(changed);
    changed.SetUserSign(records_[index].UserSign()); // the key of a record never changes here
    if (!(records_[index] == changed)) {
        records_[index] = changed;
        Changed();
    }
    return true;
}

bool Tuser::Add(const QString& sign)
{
    std::lock_guard lock(mutex_);
    if (sign.isEmpty() || IndexOf(sign) >= 0)
        return false;
    TContactRecord record;
    record.SetUserSign(sign);
    record.SetStatus(StatusOffline);
    records_.push_back(record);
    Changed();
    return true;
}

bool Tuser::Delete(const QString& sign)
{
    std::lock_guard lock(mutex_);
    const int index = IndexOf(sign);
    if (index < 0)
        return false;
    records_.erase(records_.begin() + index);
    Changed();
    return true;
}

void Tuser::RenameGroup(const QString& oldName, const QString& newName)
{
    const QString oldGroup = recordfields::CutToUnits(oldName, TContactRecord::GroupNameUnits);
    std::lock_guard lock(mutex_);
    bool renamed = false;
    for (TContactRecord& record : records_) {
        if (record.GroupName().compare(oldGroup, Qt::CaseInsensitive) == 0) {
            record.SetGroupName(newName);
            renamed = true;
        }
    }
    if (renamed)
        Changed();
}

bool Tuser::Load()
{
    std::lock_guard fileLock(fileMutex_);
    const QString path = FileName();
    std::vector<TContactRecord> loaded;
    const TStoreFileRead read = ReadStoreRecords(path, TStoreKind::Contacts, loaded);
    bool keptAside = false;
    if (!AcceptStoreRead(read, path, keptAside)) {
        Detach();
        return false;
    }
    bool usable = !keptAside;
    bool rewrite = read.state == TStoreFileState::Loaded && read.partialBytes > 0;

    // A store without an own record (kept aside, or holding a header only) starts afresh.
    if (loaded.empty() && read.state != TStoreFileState::Missing) {
        loaded.push_back(NewOwnRecord(UserFolderName, LocalHostName));
        rewrite = true;
    }
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        loaded[i].SetChatWindow(0);
        loaded[i].SetStatus(StatusOffline);
    }
    if (!loaded.empty()) {
        TContactRecord& own = loaded.front();
        own.SetUserSign(ComputeUserSign());
        own.SetLanIp(LocalAddress);
        own.SetMacText(LocalMac);
        own.SetStatus(StatusOnline);
        OwnSign = own.UserSign();
    }
    {
        std::lock_guard lock(mutex_);
        records_ = std::move(loaded);
    }
    attachedFile_ = path;
    saver_.Cancel();
    if (rewrite)
        usable = WriteFileLocked() && usable;
    return usable;
}

bool Tuser::Save()
{
    std::lock_guard fileLock(fileMutex_);
    if (attachedFile_.isEmpty()) {
        // Never write over a file this store did not load.
        const QString path = FileName();
        if (FileHoldsData(path) && KeepFileAside(path).isEmpty())
            return false;
        attachedFile_ = path;
    }
    saver_.Cancel();
    return WriteFileLocked();
}

bool Tuser::Attached() const
{
    std::lock_guard fileLock(fileMutex_);
    return !attachedFile_.isEmpty();
}

void Tuser::Clear()
{
    std::lock_guard fileLock(fileMutex_);
    Detach();
}

void Tuser::Detach()
{
    {
        std::lock_guard lock(mutex_);
        records_.clear();
    }
    attachedFile_.clear();
    saver_.Cancel();
}

Tuser::TCreateResult Tuser::CreateIfMissing(const QString& address, const QString& computerName)
{
    const QString path = QDir(UserDataFolder()).filePath(address + QStringLiteral("/UserDB.dat"));
    if (FileHoldsData(path))
        return TCreateResult::Exists;
    const TContactRecord own = NewOwnRecord(address, computerName);
    return WriteStoreFile(path, TStoreKind::Contacts, own.Bytes()) ? TCreateResult::Created
                                                                    : TCreateResult::Failed;
}

void Tuser::WriteFile()
{
    std::lock_guard fileLock(fileMutex_);
    WriteFileLocked();
}

bool Tuser::WriteFileLocked()
{
    if (attachedFile_.isEmpty())
        return false;
    QByteArray records;
    {
        std::lock_guard lock(mutex_);
        records.reserve(qsizetype(records_.size()) * TContactRecord::Size);
        for (const TContactRecord& record : records_)
            records.append(record.Data(), TContactRecord::Size);
    }
    if (WriteStoreFile(attachedFile_, TStoreKind::Contacts, records))
        return true;
    WriteLog(QStringLiteral("%1 could not be written").arg(attachedFile_));
    return false;
}
