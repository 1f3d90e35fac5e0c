/*
 * Keeps the outgoing messages that still wait for their contacts and mirrors them in a JSON file
 * under the user folder. load matches each stored record against the history's outgoing messages
 * and keeps only the entries it can tie to a handle. Every change after that rewrites the whole
 * file through saveLocked while the mutex is held. clear detaches the file, so later changes stay
 * in memory only.
 */
#include "store/outbox.h"

#include "codec/message_record.h"
#include "codec/share.h"
#include "store/contact_record.h"
#include "store/history_store.h"
#include "store/store_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace telmir {

namespace {

// Written into the file as "version"; load does not look at it.
constexpr int FileVersion = 1;

// Letter case is ignored, so "Abc" and "abc" reach the same contact's entries.
bool sameSign(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The outgoing history record the message was stored as, not yet claimed by another entry.
std::uint32_t findRecord(const HistoryStore& chats, const QString& sign, const QString& record,
                         const QSet<std::uint32_t>& claimed)
{
    // Only the record's "msgtext" and "dt" fields take part in the match.
    const MessageRecord message = MessageRecord::fromText(record);
    // The text is cut to HistoryRecord::TextUnits before comparing, so a record longer than that
    // can still equal its stored text.
    const QString text = message.text(u"msgtext").left(HistoryRecord::TextUnits);
    const QDateTime time = parseDateTimeText(message.text(u"dt"));
    // Without a readable "dt" no history record can match, and 0 means none.
    if (!time.isValid())
        return 0;
    // The first unclaimed outgoing record of the contact with the same text and a time less than
    // one second away wins. For example, 12:00:00.200 against 12:00:00.900 is 700 ms and matches.
    // The claimed set sends two identical messages of the same second to two distinct records.
    for (const HistoryRecord& stored : chats.messagesWith(sign))
        if (stored.outgoing() && !claimed.contains(stored.handle()) && stored.text() == text
            && qAbs(stored.time().msecsTo(time)) < 1000)
            return stored.handle();
    return 0;
}

} // namespace

QString Outbox::fileName() { return QDir(userFolder()).filePath(QStringLiteral("outbox.json")); }

// The list is built without the lock and swapped in under it, so history lookups never hold the
// mutex.
bool Outbox::load(const HistoryStore& chats)
{
    const QString path = fileName();
    QList<Entry> loaded;
    bool usable = true;
    QFile file(path);
    // A missing file is no error: the outbox starts empty, stays attached and load returns true.
    if (file.exists()) {
        QJsonParseError error;
        const QJsonDocument document = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error)
                                                                      : QJsonDocument();
        file.close();
        const QJsonValue messages = document.object().value(QLatin1String("messages"));
        // A file that will not open, does not parse or lacks a "messages" array all end here.
        if (!document.isObject() || !messages.isArray()) {
            const QString aside = keepFileAside(path);
            writeLog(QStringLiteral("%1 could not be read; it was kept as %2 and no message waits.").arg(path, aside));
            usable = false;
        } else {
            QSet<std::uint32_t> claimed;
            for (const QJsonValue& value : messages.toArray()) {
                const QString sign = value.toObject().value(QLatin1String("sign")).toString();
                const QString record = value.toObject().value(QLatin1String("record")).toString();
                // An entry without a sign is dropped like one whose record is gone.
                const std::uint32_t handle = sign.isEmpty() ? 0 : findRecord(chats, sign, record, claimed);
                if (handle == 0) {
                    writeLog(QStringLiteral("A waiting message to %1 is no longer in the history; it waits no more.")
                                 .arg(sign));
                    continue;
                }
                claimed.insert(handle);
                loaded.append(Entry {sign, handle, record});
            }
        }
    }
    std::lock_guard lock(mutex_);
    entries_ = std::move(loaded);
    // Set even after the file was kept aside, so the next change writes a fresh file at the same
    // path.
    attachedFile_ = path;
    return usable;
}

void Outbox::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    attachedFile_.clear();
}

void Outbox::saveLocked() const
{
    if (attachedFile_.isEmpty())
        return;
    QJsonArray messages;
    for (const Entry& entry : entries_)
        messages.append(QJsonObject {{QLatin1String("sign"), entry.sign}, {QLatin1String("record"), entry.record}});
    const QJsonObject root {{QLatin1String("version"), FileVersion}, {QLatin1String("messages"), messages}};
    // QSaveFile replaces the file only on commit, so a failed write leaves the previous file in
    // place.
    QSaveFile file(attachedFile_);
    // A failure is only logged, and the in-memory list keeps the change.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        writeLog(QStringLiteral("%1 could not be written").arg(attachedFile_));
}

void Outbox::add(const QString& sign, std::uint32_t handle, const QString& record)
{
    std::lock_guard lock(mutex_);
    // No check for a handle already present, so the same handle can wait twice.
    entries_.append(Entry {sign, handle, record});
    saveLocked();
}

bool Outbox::isWaiting(std::uint32_t handle) const
{
    std::lock_guard lock(mutex_);
    // Handle 0 is never waiting, even if an entry holds it.
    return handle != 0
        && std::any_of(entries_.cbegin(), entries_.cend(), [handle](const Entry& e) { return e.handle == handle; });
}

QList<Outbox::Entry> Outbox::waiting() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

QList<Outbox::Entry> Outbox::waitingFor(const QString& sign) const
{
    QList<Entry> found;
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_)
        if (sameSign(entry.sign, sign))
            found.append(entry);
    return found;
}

QList<Outbox::Entry> Outbox::take(const QString& sign)
{
    QList<Entry> taken;
    std::lock_guard lock(mutex_);
    // The remaining entries keep their order, and the taken ones come out in the order written.
    entries_.removeIf([&](const Entry& entry) {
        if (!sameSign(entry.sign, sign))
            return false;
        taken.append(entry);
        return true;
    });
    // The file is rewritten only when something was removed.
    if (!taken.isEmpty())
        saveLocked();
    return taken;
}

void Outbox::dropVanished(const HistoryStore& chats)
{
    std::lock_guard lock(mutex_);
    // An entry goes when chats no longer holds its handle.
    if (entries_.removeIf([&](const Entry& entry) { return !chats.contains(entry.handle); }) > 0)
        saveLocked();
}

} // namespace telmir
