/*
 * Pages through one contact's stored conversation ten messages at a time and exports it as a text
 * list. historyPage reads the total and one page from the history store. The label and navigation
 * tests work only on firstShown and count. exportHistory looks up both names, builds the entries
 * and saves them.
 */
#include "history_pages.h"

#include "codec/share.h"
#include "store/contact_store.h"
#include "store/history_store.h"
#include "store/text_list_file.h"

#include <QFileInfo>

namespace telmir {

QString HistoryPage::label() const
{
    // Page numbers are 1-based and counted from firstShown: firstShown 11 with 25 messages gives
    // page 2 of 3, "(2-3页)"; with no messages both numbers are 0.
    const qint64 page = firstShown / PageSize + (count != 0 ? 1 : 0);
    const qint64 pages = count / PageSize + (count % PageSize != 0 ? 1 : 0);
    return QStringLiteral("(%1-%2页)").arg(page).arg(pages);
}

qint64 HistoryPage::lastPageStart(qint64 count)
{
    // With 25 messages the short rest starts at 21; with 30 the last full ten start at 21; with 0
    // the max gives 1.
    if (count % PageSize != 0)
        return count / PageSize * PageSize + 1;
    return std::max<qint64>(1, count - PageSize + 1);
}

HistoryPage historyPage(const HistoryStore& history, const QString& sign, qint64 firstShown)
{
    HistoryPage page;
    // A firstShown of 0 or less is raised to 1, so the store offset below is never negative.
    page.firstShown = std::max<qint64>(1, firstShown);
    page.count = history.countWith(sign);
    page.messages = history.messagesWith(sign, page.firstShown - 1, HistoryPage::PageSize);
    return page;
}

QStringList historyExportLines(const QList<HistoryRecord>& messages, const QString& ownName, const QString& contactName)
{
    QStringList lines;
    lines.reserve(messages.size() * 3);
    for (const HistoryRecord& message : messages) {
        lines.append((message.outgoing() ? ownName : contactName) + QLatin1Char('(') + dateTimeText(message.time())
                     + QLatin1Char(')'));
        lines.append(message.text());
        lines.append(QStringLiteral("\r\n"));
    }
    return lines;
}

QString exportHistory(const ContactStore& users, const HistoryStore& history, const QString& ownUserSign,
                      const QString& sign, const QString& file)
{
    ContactRecord contact;
    ContactRecord own;
    if (file.isEmpty() || !users.get(sign, contact) || !users.get(ownUserSign, own))
        return {};
    const QFileInfo info(file);
    // "a.log" becomes "a.txt" in the same folder; completeBaseName keeps inner dots, so "a.b.log"
    // becomes "a.b.txt".
    const QString target = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".txt");
    // The store is read with the sign as the contact record holds it, and the names written are
    // the two nicknames.
    const QStringList lines = historyExportLines(history.messagesWith(contact.userSign()), own.nickName(),
                                                 contact.nickName());
    return saveTextList(target, lines) ? target : QString();
}

} // namespace telmir
