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

TContactRecord newOwnRecord(const QString& address, const QString& computerName)
{
    TContactRecord own;
    own.setUserSign(computeUserSign());
    own.setUserId(address);
    own.setNickName(computerName);
    own.setGroupName(defaultGroupName);
    own.setLanIp(localAddress);
    own.setMacText(localMac);
    own.setLastDt(QDateTime::currentDateTime());
    return own;
}

bool fileHoldsData(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.size() > 0;
}

} // namespace

Tuser::Tuser() : saver_([this] { writeFile(); }, SaveDelay, SaveInterval) {}

Tuser::~Tuser() = default;

QString Tuser::fileName() { return QDir(userFolder()).filePath(QStringLiteral("UserDB.dat")); }

int Tuser::indexOf(const QString& sign) const
{
    const QByteArray key = TContactRecord::signKey(sign);
    for (int i = int(records_.size()) - 1; i >= 0; --i)
        if (records_[i].hasSignKey(key))
            return i;
    return -1;
}

void Tuser::scheduleSave() { saver_.schedule(); }

bool Tuser::get(const QString& sign, TContactRecord& copy) const
{
    std::lock_guard lock(mutex_);
    const int index = indexOf(sign);
    if (index < 0)
        return false;
    copy = records_[index];
    return true;
}

bool Tuser::Exists(const QString& sign) const
{
    std::lock_guard lock(mutex_);
    return indexOf(sign) >= 0;
}

bool Tuser::update(const TContactRecord& copy)
{
    std::lock_guard lock(mutex_);
    const int index = indexOf(copy.userSign());
    if (index < 0)
        return false;
    if (!(records_[index] == copy)) {
        records_[index] = copy;
        scheduleSave();
    }
    return true;
}

bool Tuser::modify(const QString& sign, const std::function<void(TContactRecord&)>& change)
{
    std::lock_guard lock(mutex_);
    const int index = indexOf(sign);
    if (index < 0)
        return false;
    TContactRecord changed = records_[index];
    change(changed);
    changed.setUserSign(records_[index].userSign()); // the key of a record never changes here
    if (!(records_[index] == changed)) {
        records_[index] = changed;
        scheduleSave();
    }
    return true;
}

bool Tuser::add(const QString& sign)
{
    std::lock_guard lock(mutex_);
    if (sign.isEmpty() || indexOf(sign) >= 0)
        return false;
    TContactRecord record;
    record.setUserSign(sign);
    record.setStatus(StatusOffline);
    records_.push_back(record);
    scheduleSave();
    return true;
}

bool Tuser::remove(const QString& sign)
{
    std::lock_guard lock(mutex_);
    const int index = indexOf(sign);
    if (index < 0)
        return false;
    records_.erase(records_.begin() + index);
    scheduleSave();
    return true;
}

void Tuser::renameGroup(const QString& oldName, const QString& newName)
{
    const QString oldGroup = recordfields::cutToUnits(oldName, TContactRecord::GroupNameUnits);
    std::lock_guard lock(mutex_);
    bool renamed = false;
    for (TContactRecord& record : records_) {
        if (record.groupName().compare(oldGroup, Qt::CaseInsensitive) == 0) {
            record.setGroupName(newName);
            renamed = true;
        }
    }
    if (renamed)
        scheduleSave();
}

bool Tuser::load()
{
    std::lock_guard fileLock(fileMutex_);
    const QString path = fileName();
    std::vector<TContactRecord> loaded;
    const TStoreFileRead read = readStoreRecords(path, TStoreKind::Contacts, loaded);
    bool keptAside = false;
    if (!acceptStoreRead(read, path, keptAside)) {
        detach();
        return false;
    }
    bool usable = !keptAside;
    bool rewrite = read.state == TStoreFileState::Loaded && read.partialBytes > 0;

    // A store without an own record (kept aside, or holding a header only) starts afresh.
    if (loaded.empty() && read.state != TStoreFileState::Missing) {
        loaded.push_back(newOwnRecord(userFolderName, localHostName));
        rewrite = true;
    }
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        loaded[i].setChatWindow(0);
        loaded[i].setStatus(StatusOffline);
    }
    if (!loaded.empty()) {
        TContactRecord& own = loaded.front();
        own.setUserSign(computeUserSign());
        own.setLanIp(localAddress);
        own.setMacText(localMac);
        own.setStatus(StatusOnline);
        ownSign = own.userSign();
    }
    {
        std::lock_guard lock(mutex_);
        records_ = std::move(loaded);
    }
    attachedFile_ = path;
    saver_.cancel();
    if (rewrite)
        usable = writeFileLocked() && usable;
    return usable;
}

bool Tuser::save()
{
    std::lock_guard fileLock(fileMutex_);
    if (attachedFile_.isEmpty()) {
        // Never write over a file this store did not load.
        const QString path = fileName();
        if (fileHoldsData(path) && keepFileAside(path).isEmpty())
            return false;
        attachedFile_ = path;
    }
    saver_.cancel();
    return writeFileLocked();
}

bool Tuser::attached() const
{
    std::lock_guard fileLock(fileMutex_);
    return !attachedFile_.isEmpty();
}

void Tuser::clear()
{
    std::lock_guard fileLock(fileMutex_);
    detach();
}

void Tuser::detach()
{
    {
        std::lock_guard lock(mutex_);
        records_.clear();
    }
    attachedFile_.clear();
    saver_.cancel();
}

Tuser::TCreateResult Tuser::createIfMissing(const QString& address, const QString& computerName)
{
    const QString path = QDir(userDataFolder()).filePath(address + QStringLiteral("/UserDB.dat"));
    if (fileHoldsData(path))
        return TCreateResult::Exists;
    const TContactRecord own = newOwnRecord(address, computerName);
    return writeStoreFile(path, TStoreKind::Contacts, own.bytes()) ? TCreateResult::Created
                                                                    : TCreateResult::Failed;
}

void Tuser::writeFile()
{
    std::lock_guard fileLock(fileMutex_);
    writeFileLocked();
}

bool Tuser::writeFileLocked()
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
    if (writeStoreFile(attachedFile_, TStoreKind::Contacts, records))
        return true;
    writeLog(QStringLiteral("%1 could not be written").arg(attachedFile_));
    return false;
}
