#pragma once
#include "store/contact_record.h"
#include "store/delayed_saver.h"
#include "store/record_list.h"

#include <QList>
#include <QString>
#include <functional>
#include <mutex>
#include <vector>

namespace telmir {

// The contact store: one ContactRecord per known user, the own record first, kept in
// userFolder()/UserDB.dat. Every operation holds the lock for its duration and hands out
// copies. Signs are compared without regard to letter case; a search goes from the last
// record to the first, so of two records with one sign the later is found.
//
// Once loaded (or saved), the store keeps its file current: every change is written, by
// an atomic replace, within about half a second; a stream of changes rewrites it at most
// about once a second. A file that cannot be read is renamed aside (*.unreadable-<time>)
// and never written over.
class ContactStore : public RecordList<ContactRecord> {
public:
    enum class CreateResult { Created, Exists, Failed };

    ContactStore();
    ~ContactStore(); // writes a change that is still due

    bool get(const QString& sign, ContactRecord& copy) const;
    bool exists(const QString& sign) const;
    // Replaces the record whose sign equals the copy's; false when there is none.
    bool update(const ContactRecord& copy);
    // Changes the record in place under the lock, so that two threads changing different
    // fields of one record never undo each other's change (as a get followed by an update
    // could). The change must not call into the store. False when there is no such record.
    bool modify(const QString& sign, const std::function<void(ContactRecord&)>& change);
    // Appends a zero-filled record with this sign and status offline, unless the sign is
    // known or empty; true when a record was added.
    bool add(const QString& sign);
    bool remove(const QString& sign);
    // Every record in group oldName (letter case ignored, at most 32 units) moves to newName.
    void renameGroup(const QString& oldName, const QString& newName);

    // count and allRecords come from RecordList.

    // Reads UserDB.dat: the own record gets this run's sign (also put in ownSign), address,
    // hardware address and status online; every other record is offline. A missing file
    // leaves the store empty. A file that does not load is kept aside and the store starts
    // with a fresh own record; false then, and when the file could not be read at all.
    bool load();
    // Writes the whole store now (atomic replace).
    bool save();
    void clear(); // empties the store in memory; its file is no longer written
    // True while the store keeps a file current (after a load or save that could use it).
    bool attached() const;

    // Creates UserData/<address>/UserDB.dat with the own record, unless it exists. The own
    // sign comes from computeUserSign(), so userFolderName must already be set.
    CreateResult createIfMissing(const QString& address, const QString& computerName);

    static QString fileName(); // userFolder()/UserDB.dat

    ContactStore(const ContactStore&) = delete;
    ContactStore& operator=(const ContactStore&) = delete;

private:
    int indexOf(const QString& sign) const; // lock held; -1 when absent
    void scheduleSave();                    // lock held: schedule the write
    void writeFile();                       // the delayed save: takes fileMutex_
    bool writeFileLocked();                 // fileMutex_ held: snapshot and write to the attached file
    void detach();                          // fileMutex_ held: empty the store and forget its file

    mutable std::mutex fileMutex_; // orders writers; taken before mutex_, never inside it
    QString attachedFile_;         // the file this store keeps current; empty before load/save
    DelayedSaver saver_;           // last member: stopped before the rest goes away
};

} // namespace telmir
