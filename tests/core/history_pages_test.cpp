/*
 * Checks historyPage paging over a HistoryStore and the text export made by historyExportLines. A
 * page holds up to ten of one contact's messages and reports its label and whether moves back and
 * forward exist. The export gives each message three entries: a header with the writer's name and
 * time, the text, and a CR LF entry.
 */
#include "core/history_pages.h"

#include "codec/share.h"
#include "store/history_store.h"

#include <gtest/gtest.h>

namespace telmir {

namespace {

const QString Contact = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
const QString Other = QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}");

// `count` messages with the contact numbered 1..count, interleaved with another contact's.
void fill(HistoryStore& history, int count)
{
    // Contact's message n and Other's share the time start plus n seconds, so Other's entries sit
    // among Contact's and paging must filter them out.
    const QDateTime start(QDate(2026, 3, 1), QTime(9, 0));
    for (int n = 1; n <= count; ++n) {
        history.addMessage({Contact, QString::number(n), start.addSecs(n), n % 3 == 0, true});
        history.addMessage({Other, QStringLiteral("x"), start.addSecs(n), false, true});
    }
}

} // namespace

TEST(HistoryPages, LabelsButtonsAndLastPage)
{
    struct Case {
        int count;
        qint64 firstShown;
        const char* label;
        bool back, forward;
        QString firstText, lastText;
    };
    // Pages hold ten, so 25 messages start pages at 1, 11 and 21. lastPageStart gives 21 for 25,
    // 11 for 20 and 1 for 10. The label shows current and total page, and an empty history reports
    // 0 of 0 from either start.
    const Case cases[] = {
        {25, 1, "(1-3页)", false, true, "1", "10"},
        {25, 11, "(2-3页)", true, true, "11", "20"},
        {25, HistoryPage::lastPageStart(25), "(3-3页)", true, false, "21", "25"},
        {20, HistoryPage::lastPageStart(20), "(2-2页)", true, false, "11", "20"},
        {20, 1, "(1-2页)", false, true, "1", "10"},
        {10, HistoryPage::lastPageStart(10), "(1-1页)", false, false, "1", "10"},
        {0, 1, "(0-0页)", false, false, {}, {}},
        {0, HistoryPage::lastPageStart(0), "(0-0页)", false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " messages from " << c.firstShown);
        HistoryStore history;
        fill(history, c.count);
        const HistoryPage page = historyPage(history, Contact, c.firstShown);
        EXPECT_EQ(page.count, c.count);
        EXPECT_EQ(page.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(page.canGoBack(), c.back);
        EXPECT_EQ(page.canGoForward(), c.forward);
        EXPECT_EQ(page.messages.isEmpty() ? QString() : page.messages.front().text(), c.firstText);
        EXPECT_EQ(page.messages.isEmpty() ? QString() : page.messages.back().text(), c.lastText);
        // Only Contact's messages appear, never Other's interleaved ones.
        for (const HistoryRecord& message : page.messages)
            EXPECT_TRUE(message.hasSign(Contact));
    }
}

TEST(HistoryPages, ExportHasFourLinesAMessageWithTheWritersName)
{
    HistoryStore history;
    const QDateTime at(QDate(2026, 3, 1), QTime(9, 5, 7));
    // The first flag picks the writer: false heads the entry with the second name passed to
    // historyExportLines, and true with the first.
    history.addMessage({Contact, QStringLiteral("早"), at, false, true});
    history.addMessage({Contact, QStringLiteral("hi {ABC} pic"), at.addSecs(60), true, true});
    history.addMessage({Contact, QStringLiteral("bye"), at.addSecs(120), false, true});
    const QStringList lines = historyExportLines(history.messagesWith(Contact), QStringLiteral("我"),
                                                 QStringLiteral("小王"));
    // Headers use yyyy-MM-dd hh:mm:ss, following the stored times 60 seconds apart, and braces in
    // a text pass through unchanged.
    const QStringList expected = {
        "小王(2026-03-01 09:05:07)", "早",  "\r\n", "我(2026-03-01 09:06:07)", "hi {ABC} pic", "\r\n",
        "小王(2026-03-01 09:07:07)", "bye", "\r\n",
    };
    // Counting for the check below: nine entries joined give eight CR LF, the appended one makes
    // nine, and the three CR LF entries add three, so twelve.
    EXPECT_EQ(lines, expected);
    // Written as a text list every entry gets CR LF: twelve lines.
    EXPECT_EQ(lines.join(QStringLiteral("\r\n")).append(QStringLiteral("\r\n")).count(QStringLiteral("\r\n")), 12);
}

} // namespace telmir
