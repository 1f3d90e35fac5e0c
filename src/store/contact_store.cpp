/*
 * Keeps the contact records in a vector guarded by mutex_ and mirrors them into one attached file.
 * Each change that alters a record calls scheduleSave; the DelayedSaver thread later calls
 * writeFile, which takes fileMutex_, snapshots the vector under mutex_ and rewrites the whole
 * file. load and save take fileMutex_ first, attach a path, cancel any pending delayed write and
 * write directly when needed. Until one of them attaches a file, writeFileLocked refuses to write.
 * fileMutex_ is always taken before mutex_, never inside it.
 */
#include "store/contact_store.h"

#include "codec/identity.h"
#include "codec/share.h"
#include "store/record_fields.h"
#include "store/store_file.h"

#include <QDir>
#include <QFileInfo>

namespace telmir {

namespace {

// A change waits at least this long so that a burst of edits shares one write: a change at 0 ms is
// written at about 400 ms, and a second change at 500 ms waits until 1400 ms because of
// SaveInterval.
constexpr auto SaveDelay = std::chrono::milliseconds(400);
// The whole file is rewritten on a save: a stream of changes (a sweep's answers, a flood of
// presence) must not turn into a stream of rewrites.
constexpr auto SaveInterval = std::chrono::milliseconds(1000);

// The record a user's own store starts with: a computed sign, the address as user id, the computer
// name as nickname, the default group, the local network identity and the current time; status
// stays zero from the zero fill, which is StatusOnline.
ContactRecord newOwnRecord(const QString& address, const QString& computerName)
{
    ContactRecord own;
    own.setUserSign(computeUserSign());
    own.setUserId(address);
    own.setNickName(computerName);
    own.setGroupName(defaultGroupName);
    own.setLanIp(localAddress);
    own.setMacText(localMac);
    own.setLastDt(QDateTime::currentDateTime());
    return own;
}

// An empty file counts as holding no data, so it may be written over.
bool fileHoldsData(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.size() > 0;
}

} // namespace

// The saver's callback is writeFile, which runs on the saver's thread and takes fileMutex_ itself.
ContactStore::ContactStore() : saver_([this] { writeFile(); }, SaveDelay, SaveInterval) { }

ContactStore::~ContactStore() = default;

QString ContactStore::fileName() { return QDir(userFolder()).filePath(QStringLiteral("UserDB.dat")); }

int ContactStore::indexOf(const QString& sign) const
{
    // The key is built once and reused for every record; the scan runs backwards, so of two
    // records with one sign the later index is returned.
    const QByteArray key = ContactRecord::signKey(sign);
    for (int i = int(records_.size()) - 1; i >= 0; --i)
        if (records_[i].hasSignKey(key))
            return i;
    return -1;
}

void ContactStore::scheduleSave() { saver_.schedule(); }

bool ContactStore::get(const QString& sign, ContactRecord& copy) const
{
    std::lock_guard lock(mutex_);
    const int index = indexOf(sign);
    if (index < 0)
        return false;
    copy = records_[index];
    return true;
}

bool ContactStore::exists(const QString& sign) const
{
    std::lock_guard lock(mutex_);
    return indexOf(sign) >= 0;
}

bool ContactStore::update(const ContactRecord& copy)
{
    std::lock_guard lock(mutex_);
    const int index = indexOf(copy.userSign());
    if (index < 0)
        return false;
    // An equal copy schedules no write, yet the call still returns true because the record exists.
    if (!(records_[index] == copy)) {
        records_[index] = copy;
        scheduleSave();
    }
    return true;
}

bool ContactStore::modify(const QString& sign, const std::function<void(ContactRecord&)>& change)
{
    std::lock_guard lock(mutex_);
    const int index = indexOf(sign);
    if (index < 0)
        return false;
    // The change works on a copy, and the stored record is replaced only if the result differs.
    ContactRecord changed = records_[index];
    // Runs with mutex_ held; a change that calls back into the store would lock the same
    // std::mutex again on this thread, which std::mutex does not allow.
    change(changed);
    changed.setUserSign(records_[index].userSign()); // the key of a record never changes here
    if (!(records_[index] == changed)) {
        records_[index] = changed;
        scheduleSave();
    }
    return true;
}

bool ContactStore::add(const QString& sign)
{
    std::lock_guard lock(mutex_);
    // An empty sign, or one already present, is refused before any record is built.
    if (sign.isEmpty() || indexOf(sign) >= 0)
        return false;
    ContactRecord record;
    record.setUserSign(sign);
    record.setStatus(StatusOffline);
    records_.push_back(record);
    scheduleSave();
    return true;
}

bool ContactStore::remove(const QString& sign)
{
    std::lock_guard lock(mutex_);
    const int index = indexOf(sign);
    if (index < 0)
        return false;
    // Only the record indexOf found, the last with that sign, is removed; an earlier duplicate
    // stays.
    records_.erase(records_.begin() + index);
    scheduleSave();
    return true;
}

void ContactStore::renameGroup(const QString& oldName, const QString& newName)
{
    // The old name is cut to the stored width before comparing, since stored group names hold at
    // most 32 units: a 40-unit oldName would otherwise never equal its stored form.
    const QString oldGroup = recordfields::cutToUnits(oldName, ContactRecord::GroupNameUnits);
    std::lock_guard lock(mutex_);
    bool renamed = false;
    for (ContactRecord& record : records_) {
        if (record.groupName().compare(oldGroup, Qt::CaseInsensitive) == 0) {
            record.setGroupName(newName);
            renamed = true;
        }
    }
    if (renamed)
        scheduleSave();
}

bool ContactStore::load()
{
    // fileMutex_ is held for the whole load, so no delayed write can run between reading the file
    // and replacing the records.
    std::lock_guard fileLock(fileMutex_);
    const QString path = fileName();
    std::vector<ContactRecord> loaded;
    const StoreFileRead read = readStoreRecords(path, StoreKind::Contacts, loaded);
    bool keptAside = false;
    // When acceptStoreRead refuses the read, the store is emptied and unattached, so nothing later
    // writes over that file.
    if (!acceptStoreRead(read, path, keptAside)) {
        detach();
        return false;
    }
    // A file kept aside still yields a working fresh store, but load then reports false.
    bool usable = !keptAside;
    // A skipped damaged tail forces a rewrite so the file matches the records kept.
    bool rewrite = read.state == StoreFileState::Loaded && read.partialBytes > 0;

    // A store without an own record (kept aside, or holding a header only) starts afresh.
    if (loaded.empty() && read.state != StoreFileState::Missing) {
        // A missing file stays absent with an empty store; any other empty result gets a fresh own
        // record and a rewrite.
        loaded.push_back(newOwnRecord(userFolderName, localHostName));
        rewrite = true;
    }
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        // Chat windows and presence do not carry over between runs: every record starts with no
        // chat window and offline.
        loaded[i].setChatWindow(0);
        loaded[i].setStatus(StatusOffline);
    }
    if (!loaded.empty()) {
        // The first record is the own one; it gets this run's sign, address and hardware address,
        // and is the only one set online.
        ContactRecord& own = loaded.front();
        own.setUserSign(computeUserSign());
        own.setLanIp(localAddress);
        own.setMacText(localMac);
        own.setStatus(StatusOnline);
        ownSign = own.userSign();
    }
    {
        std::lock_guard lock(mutex_);
        // Replacing the vector under mutex_ keeps concurrent readers from seeing a half-built
        // store.
        records_ = std::move(loaded);
    }
    attachedFile_ = path;
    // Any write scheduled before the load belonged to the replaced records and is dropped.
    saver_.cancel();
    if (rewrite)
        usable = writeFileLocked() && usable;
    return usable;
}

bool ContactStore::save()
{
    std::lock_guard fileLock(fileMutex_);
    if (attachedFile_.isEmpty()) {
        // Never write over a file this store did not load.
        const QString path = fileName();
        // A non-empty file this store never loaded is moved aside first; if that fails, save
        // returns false and writes nothing.
        if (fileHoldsData(path) && keepFileAside(path).isEmpty())
            return false;
        attachedFile_ = path;
    }
    saver_.cancel();
    return writeFileLocked();
}

bool ContactStore::attached() const
{
    std::lock_guard fileLock(fileMutex_);
    return !attachedFile_.isEmpty();
}

void ContactStore::clear()
{
    std::lock_guard fileLock(fileMutex_);
    detach();
}

void ContactStore::detach()
{
    {
        std::lock_guard lock(mutex_);
        records_.clear();
    }
    // With the path cleared, any later delayed write ends at once in writeFileLocked.
    attachedFile_.clear();
    saver_.cancel();
}

ContactStore::CreateResult ContactStore::createIfMissing(const QString& address, const QString& computerName)
{
    // The path is under userDataFolder(), keyed by the address rather than fileName(); the
    // in-memory store and its attached file are left untouched.
    const QString path = QDir(userDataFolder()).filePath(address + QStringLiteral("/UserDB.dat"));
    if (fileHoldsData(path))
        return CreateResult::Exists;
    const ContactRecord own = newOwnRecord(address, computerName);
    return writeStoreFile(path, StoreKind::Contacts, own.bytes()) ? CreateResult::Created : CreateResult::Failed;
}

void ContactStore::writeFile()
{
    std::lock_guard fileLock(fileMutex_);
    writeFileLocked();
}

bool ContactStore::writeFileLocked()
{
    if (attachedFile_.isEmpty())
        return false;
    QByteArray records;
    {
        // The records are copied under mutex_, and the lock is released before the disk write so
        // store operations do not wait for the file, while fileMutex_ keeps writers in order;
        // three records give 3 × 1160 = 3480 bytes.
        std::lock_guard lock(mutex_);
        records.reserve(qsizetype(records_.size()) * ContactRecord::Size);
        for (const ContactRecord& record : records_)
            records.append(record.data(), ContactRecord::Size);
    }
    return writeStoreFile(attachedFile_, StoreKind::Contacts, records);
}

} // namespace telmir
