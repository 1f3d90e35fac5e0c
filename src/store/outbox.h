#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <mutex>

namespace telmir {

class HistoryStore;

// Messages written to a contact that could not take them (offline or invisible), in the
// order written. Each is an outgoing message of the history (tied to its record by handle)
// and the record to send when the contact announces itself. Kept in userFolder()/outbox.json,
// rewritten atomically on every change; the history's own file keeps its layout.
class Outbox {
public:
    struct Entry {
        QString sign;             // the addressee
        std::uint32_t handle = 0; // its outgoing history record
        QString record;           // the instant message as it will be sent
    };

    static QString fileName(); // userFolder()/outbox.json

    // Reads the file and ties each entry to its history record (same contact, time and text,
    // outgoing); an entry whose record is gone waits no more. A file that cannot be read is
    // kept aside and the outbox starts empty. False only when the file is kept aside.
    bool load(const HistoryStore& chats);
    void clear(); // in memory only; the file is no longer written

    void add(const QString& sign, std::uint32_t handle, const QString& record);
    bool isWaiting(std::uint32_t handle) const;
    QList<Entry> waiting() const; // all, in the order written
    QList<Entry> waitingFor(const QString& sign) const;
    // Removes the contact's entries and returns them in the order written.
    QList<Entry> take(const QString& sign);
    // Drops entries whose history record is gone (the conversation was cleared).
    void dropVanished(const HistoryStore& chats);

private:
    void saveLocked() const;

    mutable std::mutex mutex_;
    QList<Entry> entries_;
    QString attachedFile_; // written while set
};

} // namespace telmir
