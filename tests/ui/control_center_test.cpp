// The main window's content frame: the own information strip.
#include "core/contact_list_model.h"
#include "core/recent_contacts_model.h"
#include "mainwindow/control_center.h"
#include "support/qstring_printer.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace telmir {

namespace {

TEST(ControlCenterTest, ALongSignatureEndsInAnEllipsisAndGrowsBackWithTheWindow)
{
    telmir::ContactListModel contacts;
    telmir::RecentContactsModel recent(contacts);
    ControlCenter center(contacts, recent);
    center.resize(280, 600);
    center.show();
    // Mixed CJK and Latin text, far wider than a 280 px window allows.
    const QString signing = QStringLiteral("今天的天气很好 and a long signature that never fits in one line 签名");
    center.showOwnInfo(QStringLiteral("Me [在线]"), signing, QString());
    telmir::ElidingLabel* label = center.signature();
    const QString shown = label->text();
    // U+2026, the one-character ellipsis.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Without its ellipsis, the shown text is a prefix of the original, so no character was split.
    EXPECT_TRUE(signing.startsWith(shown.chopped(1))) << "cut between whole characters";
    // The elided text fits the label's content width.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    // The full text is kept, so the label can be widened again later.
    EXPECT_EQ(label->fullText(), signing);

    center.resize(1000, 600);
    EXPECT_EQ(label->text(), signing) << "room enough: the whole signature";
    center.resize(280, 600);
    // Narrowing again gives the same cut as before.
    EXPECT_EQ(label->text(), shown);

    center.showOwnInfo(QStringLiteral("Me [在线]"), QStringLiteral("short"), QString());
    EXPECT_EQ(label->text(), QStringLiteral("short"));
    EXPECT_FALSE(label->isElided());
}

} // namespace

} // namespace telmir
