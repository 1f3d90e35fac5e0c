#pragma once
#include "store/history_record.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace telmir {

class ContactStore;
class HistoryStore;

// Paging through the stored conversation with one contact, ten messages a page, and its
// export as text: what the history viewer and the console show.
struct HistoryPage {
    static constexpr qint64 PageSize = 10;

    qint64 firstShown = 1; // 1-based number of the page's first message
    qint64 count = 0;      // messages stored with the contact
    QList<HistoryRecord> messages;

    QString label() const; // "(%d-%d页)": this page and the number of pages
    bool canGoForward() const { return count >= firstShown + PageSize; }
    bool canGoBack() const { return firstShown > 1; }
    // Where the last page starts: the last full ten, or the start of the short rest.
    static qint64 lastPageStart(qint64 count);
};

// The page of the conversation with `sign` that starts at message `firstShown`.
HistoryPage historyPage(const HistoryStore& history, const QString& sign, qint64 firstShown);

// The export's entries: for every message, oldest first, the writer's name with the time in
// brackets, the text as stored, and an entry of CR LF, so that every message ends in two
// empty lines once the entries are written as a text list.
QStringList historyExportLines(const QList<HistoryRecord>& messages, const QString& ownName,
                               const QString& contactName);
// Writes the conversation with `sign` to `file` (its extension replaced by ".txt") as a
// text list; the file written, or empty when the contact, the own record or the file failed.
QString exportHistory(const ContactStore& users, const HistoryStore& history, const QString& ownUserSign,
                      const QString& sign, const QString& file);

} // namespace telmir
