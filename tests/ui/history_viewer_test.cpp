// The history viewer and the information windows over a running engine's stores.
#include "chat/rich_text_view.h"
#include "mainwindow/history_viewer.h"
#include "mainwindow/user_info_window.h"
#include "running_engine.h"
#include "store/history_store.h"
#include "store/image_cache.h"
#include "store/text_list_file.h"
#include "support/qstring_printer.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace telmir {

namespace {

// Two 32-character contact signs; each test adds them with addContact before any message refers to
// them.
const QString SignA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString SignB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// Builds on RunningEngine, which supplies core, home, ownSign, own(), addContact and the asked,
// informed and answer fields that record and answer the viewer's message boxes.
class HistoryViewerTest : public RunningEngine {
protected:
    // Message n reads 消息n and is stamped n seconds after 08:00 on 2026-02-03. The fourth field is
    // true for even n, and such messages are headed by the user's own nickname, so message 2 shows
    // as outgoing at 08:00:02. The fifth field is true for all of them.
    void addMessages(const QString& sign, int count)
    {
        const QDateTime start(QDate(2026, 2, 3), QTime(8, 0));
        // Counting from 1 makes the first stamp 08:00:01, which matches the header
        // Alice(2026-02-03 08:00:01) checked below.
        for (int n = 1; n <= count; ++n)
            core.chats().addMessage({sign, QStringLiteral("消息%1").arg(n), start.addSecs(n), n % 2 == 0, true});
    }
};

} // namespace

TEST_F(HistoryViewerTest, TreeLeavesOutTheOwnRecordAndPagesThroughTenAtATime)
{
    // Alice goes into the group 同事 and Bob into the default group, which decides the tree order
    // checked below.
    addContact(SignA, "Alice", "同事");
    addContact(SignB, "Bob");
    addMessages(SignA, 25);
    addMessages(SignB, 3);
    HistoryViewer viewer(core);
    viewer.showHistory();
    EXPECT_EQ(viewer.treeSigns(), (QStringList {SignB, SignA})); // 我的联系人, then 同事, before 黑名单
    // The user's own sign is absent whatever its letter case.
    EXPECT_FALSE(viewer.treeSigns().contains(ownSign, Qt::CaseInsensitive));
    // With no contact chosen the label reads page 0 of 0.
    EXPECT_EQ(viewer.pageLabel(), "(0-0页)");

    // 25 messages at ten per page give three pages: 1-10, 11-20 and 21-25.
    viewer.showHistoryOf(SignA);
    EXPECT_EQ(viewer.pageLabel(), "(1-3页)");
    EXPECT_TRUE(viewer.view()->toPlainText().contains("消息10"));
    EXPECT_FALSE(viewer.view()->toPlainText().contains("消息11"));
    // Message 2 is even, so it is headed by the user's nickname rather than Alice's.
    EXPECT_TRUE(viewer.view()->toPlainText().contains(own().nickName() + "(2026-02-03 08:00:02)"));
    EXPECT_TRUE(viewer.view()->toPlainText().contains("Alice(2026-02-03 08:00:01)"));
    viewer.nextPage();
    EXPECT_EQ(viewer.pageLabel(), "(2-3页)");
    viewer.lastPage();
    EXPECT_EQ(viewer.pageLabel(), "(3-3页)");
    // The last page holds only the five messages 21 to 25.
    EXPECT_EQ(viewer.page().messages.front().text(), "消息21");
    EXPECT_EQ(viewer.page().messages.back().text(), "消息25");
    EXPECT_FALSE(viewer.page().canGoForward());

    // A message arriving while the window is open shows at the next paging action.
    addMessages(SignA, 1);
    // The count is taken again on paging, so the message added after the window opened makes 26.
    viewer.firstPage();
    EXPECT_EQ(viewer.page().count, 26);
}

TEST_F(HistoryViewerTest, ClearAsksThenEmptiesTheContactOnlyAndExportWritesTheConversation)
{
    addContact(SignA, "Alice");
    addContact(SignB, "Bob");
    addMessages(SignA, 3);
    addMessages(SignB, 2);
    // Snapshot of the recent list, compared after clearing to show one sign fewer.
    const QStringList recent = core.chats().recentSigns();
    HistoryViewer viewer(core);
    viewer.showHistory();
    // Exporting with no contact chosen writes nothing and returns an empty path.
    EXPECT_TRUE(viewer.exportTo(home.path() + "/none.txt").isEmpty()); // no contact chosen
    viewer.clearHistory();
    // Clearing with no contact chosen does not ask.
    EXPECT_TRUE(asked.isEmpty());

    viewer.showHistoryOf(SignA);
    // The chosen .doc name is replaced by .txt, and the returned path is the file actually
    // written.
    const QString written = viewer.exportTo(home.path() + "/alice.doc");
    EXPECT_EQ(written, home.path() + "/alice.txt");
    QStringList lines;
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(decodeTextList(file.readAll(), lines));
    EXPECT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.value(4), own().nickName() + "(2026-02-03 08:00:02)");

    // Declining the confirmation leaves Alice's three messages in the store.
    answer = false;
    viewer.clearHistory();
    EXPECT_EQ(asked, QStringList {"确认|您确定要将好友 Alice 的交谈记录全部清空吗？这个操作是无法恢复的。"});
    EXPECT_EQ(core.chats().messagesWith(SignA).size(), 3);
    answer = true;
    viewer.clearHistory();
    // Once confirmed, an information box reports success and the viewer falls back to page 0 of 0.
    EXPECT_EQ(informed, QStringList {"信息|所有好友交谈记录已经成功清除。"});
    EXPECT_EQ(viewer.pageLabel(), "(0-0页)");
    EXPECT_TRUE(core.chats().messagesWith(SignA).isEmpty());
    // Only the chosen contact's history is emptied; Bob keeps his two messages.
    EXPECT_EQ(core.chats().messagesWith(SignB).size(), 2);
    EXPECT_EQ(core.chats().recentSigns().size(), recent.size() - 1);
}

TEST_F(HistoryViewerTest, InformationWindowIsReadOnlyForContactsAndStoresTheOwnRecord)
{
    addContact(SignA, "Alice");
    core.users().modify(SignA, [](ContactRecord& contact) { contact.setSigning("忙"); });
    // The contact's window is read-only; the own sign given in upper case is still recognised as
    // the user, whose fields can be edited.
    const struct {
        QString sign;
        bool editable;
    } cases[] = {{SignA, false}, {ownSign.toUpper(), true}};
    const char* const editable[] = {"uname", "sex", "constellation", "age", "Communication", "phone", "email", "qqmsn"};
    const char* const memos[] = {"signing", "area", "mytext"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sign.toStdString());
        UserInfoWindow window(core, c.sign);
        EXPECT_EQ(window.showsOwnInformation(), c.editable);
        // The uid field is read-only in both windows.
        EXPECT_TRUE(window.findChild<QLineEdit*>("uid")->isReadOnly());
        for (const char* name : editable)
            EXPECT_EQ(window.findChild<QLineEdit*>(name)->isReadOnly(), !c.editable) << name;
        for (const char* name : memos)
            EXPECT_EQ(window.findChild<QPlainTextEdit*>(name)->isReadOnly(), !c.editable) << name;
        // No picture of its own: the default avatar.
        EXPECT_EQ(window.findChild<QLabel*>("avatar")->pixmap().isNull(),
                  QPixmap(ImageCache::defaultAvatarFile()).isNull());
    }

    UserInfoWindow contact(core, SignA);
    EXPECT_EQ(contact.windowTitle(), "Alice 的资料");
    EXPECT_EQ(contact.findChild<QPlainTextEdit*>("signing")->toPlainText(), "忙");
    // Saving a contact's window rewrites the record with the values shown, so before and after
    // must compare equal.
    ContactRecord before;
    core.users().get(SignA, before);
    contact.saveUserInfo(); // writes the shown values back unchanged
    ContactRecord after;
    core.users().get(SignA, after);
    EXPECT_EQ(after, before);

    // On the own window, the edited nickname and memo reach the own record through saveUserInfo.
    UserInfoWindow mine(core, ownSign);
    mine.findChild<QLineEdit*>("uname")->setText("新昵称");
    mine.findChild<QPlainTextEdit*>("mytext")->setPlainText("备注");
    mine.saveUserInfo();
    EXPECT_EQ(own().nickName(), "新昵称");
    EXPECT_EQ(own().memo(), "备注");

    // An unknown sign opens with the generic title and an empty uid field.
    UserInfoWindow unknown(core, "cccccccccccccccccccccccccccccccc");
    EXPECT_EQ(unknown.windowTitle(), "好友资料");
    EXPECT_TRUE(unknown.findChild<QLineEdit*>("uid")->text().isEmpty());
}

TEST(AboutBoxTest, ShowsTheBuildVersionAndOpensTheSite)
{
    AboutBox box;
    EXPECT_EQ(box.findChild<QLabel*>("version")->text(),
              QStringLiteral("产品版本: ") + QStringLiteral(TELMIR_TEST_VERSION));
    QUrl opened;
    // Replacing openLink lets the test capture the URL that the homeSite label passes on when its
    // linkActivated signal is emitted.
    box.openLink = [&](const QUrl& url) { opened = url; };
    emit box.findChild<QLabel*>("homeSite")->linkActivated("https://www.orvane.example/");
    EXPECT_EQ(opened, QUrl("https://www.orvane.example/"));
}

} // namespace telmir
