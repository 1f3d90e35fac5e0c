#pragma once
#include "store/history_record.h"
#include "store/record_list.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <mutex>
#include <vector>

namespace telmir {

// One message as the history takes it, read from a received record or from what was sent.
struct HistoryMessage {
    QString sign; // the other party
    QString text;
    QDateTime time;
    bool outgoing = false;
    bool read = false;
};

// The message history: every message sent or received, all contacts, in the order added,
// kept in userFolder()/MsgDb.dat. Every operation holds the lock for its duration and hands
// out copies.
//
// Once loaded (or saved), the file follows every change at once: a new message is appended,
// marking one read rewrites it in place, and deleting rewrites the file atomically. A file
// that cannot be read is renamed aside (*.unreadable-<time>) and never written over.
class HistoryStore : public RecordList<HistoryRecord> { // records in ascending handles
public:
    static constexpr int RecentLimit = 20;

    HistoryStore() = default;

    // Stores a message (its text cut to the record's width); false, and nothing stored, when
    // its time is not valid.
    bool addMessage(const telmir::HistoryMessage& message) { return append(message) != 0; }
    // The same, returning the stored record's handle (0 when nothing was stored).
    std::uint32_t append(const telmir::HistoryMessage& message);

    // Up to 20 distinct signs, most recently used first.
    QStringList recentSigns() const;
    // The senders of received messages not read yet, each once with the number of its unread
    // messages, in the order of their oldest unread message.
    QList<std::pair<QString, int>> unreadSenders() const;

    bool contains(std::uint32_t handle) const;
    bool get(std::uint32_t handle, HistoryRecord& copy) const;
    // Sets the read mark of one message; true when it changed (false when it had it already,
    // or the message is no longer stored).
    bool setRead(std::uint32_t handle, bool read);
    // Replaces the record with the copy's handle; false when it is no longer stored.
    bool updateMessage(const HistoryRecord& copy);
    // Marks every unread message of the sign read and returns them (now read), oldest first.
    QList<HistoryRecord> markReadFrom(const QString& sign);
    // Removes every message with the sign, both directions; false only when the file could
    // not be rewritten.
    bool deleteContact(const QString& sign);

    // count and allRecords (oldest first) come from RecordList.
    QList<HistoryRecord> messagesWith(const QString& sign) const; // snapshot, oldest first
    // The number of messages with the sign, and `count` of them from the 0-based `first`
    // on, oldest first. Both read a per-contact index instead of the whole history, so a
    // viewer paging through one contact of a large history stays quick.
    qint64 countWith(const QString& sign) const;
    QList<HistoryRecord> messagesWith(const QString& sign, qint64 first, qint64 count) const;

    // Reads MsgDb.dat (a trailing partial record is skipped). A missing file gives an empty
    // history; a file that does not load is kept aside (false) and the history starts empty.
    bool load();
    // Writes the whole history now (atomic replace).
    bool save();
    void clear(); // empties the history in memory; its file is no longer written
    // True while the history keeps a file current (after a load or save that could use it).
    bool attached() const;

    static QString fileName(); // userFolder()/MsgDb.dat

    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

private:
    int indexOfHandle(std::uint32_t handle) const; // lock held; -1 when absent
    // fileMutex_ held. Writes record `index` of a history of `count` records at its place,
    // or the whole file when the file no longer mirrors the first `index` records.
    void persistRecord(qint64 index, qint64 countBefore, const HistoryRecord& record);
    bool rewriteFile();
    void detach();

    // lock held: the positions of the sign's records, the index rebuilt first when stale.
    const std::vector<std::uint32_t>* positionsOf(const QString& sign) const;
    static QByteArray indexKey(QByteArrayView signKey) { return signKey.toByteArray().toLower(); }

    std::uint32_t nextHandle_ = 1;
    // Positions in records_ by lower-case sign key. Appending extends it; anything that moves
    // records (deleting, loading) only marks it stale, and the next query rebuilds it.
    mutable QHash<QByteArray, std::vector<std::uint32_t>> positions_;
    mutable bool positionsStale_ = true;

    mutable std::mutex fileMutex_;    // orders writers; taken before mutex_, never inside it
    QString attachedFile_;            // the file this history keeps current; empty before load/save
    bool fileMirrorsHistory_ = false; // no write has failed since the file last matched
};

} // namespace telmir
