// The contact tree and the recent list: ordering, counts, renaming, group deletion,
// flashing and dropped files.
#include "mainwindow/contact_tree.h"
#include "mainwindow/message_boxes.h"
#include "mainwindow/recent_list.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QPainter>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TUserInfo Contact(const QString& sign, int status, const QString& name = {}, int sex = 0)
{
    TUserInfo user;
    user.ID = sign;
    user.Status = status;
    user.NickName = name.isEmpty() ? sign : name;
    user.Sex = sex;
    return user;
}

class ContactTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageBoxHooks.Error = [this](const QString& text, const QString& caption) {
            errors.append(caption + QLatin1Char('|') + text);
        };
        tree.AddGroup(QStringLiteral("我的联系人"), true);
        tree.AddGroup(QStringLiteral("黑名单"), true);
    }
    void TearDown() override { MessageBoxHooks = {}; }

    QStringList Children(const QString& group) const
    {
        QStringList signs;
        const QTreeWidgetItem* node = tree.FindNode(group);
        for (int i = 0; node && i < node->childCount(); ++i)
            signs.append(TContactListView::UserOfItem(node->child(i))->ID);
        return signs;
    }
    QString Caption(const QString& group) const { return tree.FindNode(group)->text(0); }

    TIMTreeList tree;
    QStringList errors;
};

TEST_F(ContactTreeTest, PresentContactsLeadTheirGroupAndTheCaptionCountsThem)
{
    const QString group = QStringLiteral("我的联系人");
    ASSERT_TRUE(tree.AddOrUpdateUser(group, Contact("a", S_OFFLINE)));
    ASSERT_TRUE(tree.AddOrUpdateUser(group, Contact("b", S_ONLINE)));
    ASSERT_TRUE(tree.AddOrUpdateUser(group, Contact("c", S_LEAVE)));
    ASSERT_TRUE(tree.AddOrUpdateUser(group, Contact("d", S_HIDE)));
    EXPECT_EQ(Children(group), QStringList({"c", "b", "a", "d"}));
    EXPECT_EQ(Caption(group), QStringLiteral("我的联系人 [2/4]"));

    // Coming online moves to the head, going offline to the end; the caption follows.
    tree.AddOrUpdateUser(group, Contact("a", S_ONLINE));
    tree.AddOrUpdateUser(group, Contact("c", S_OFFLINE));
    EXPECT_EQ(Children(group), QStringList({"a", "b", "d", "c"}));
    EXPECT_EQ(Caption(group), QStringLiteral("我的联系人 [2/4]"));

    // An invisible contact looks offline; signs are matched without regard to case.
    tree.AddOrUpdateUser(group, Contact("B", S_HIDE));
    EXPECT_EQ(Caption(group), QStringLiteral("我的联系人 [1/4]"));
    EXPECT_EQ(tree.FindUser("b")->ImageIndex, tree.Images.ManOffline);
    tree.AddOrUpdateUser(group, Contact("b", S_LEAVE, "b", 1));
    EXPECT_EQ(tree.FindUser("b")->ImageIndex, tree.Images.WomenLeave);

    EXPECT_FALSE(tree.AddOrUpdateUser(QStringLiteral("nowhere"), Contact("e", S_ONLINE)));
}

TEST_F(ContactTreeTest, GroupsAreInsertedBeforeTheirNeighbourAndNamesAreUnique)
{
    EXPECT_TRUE(tree.AddGroup(QStringLiteral("Work"), false, tree.FindNode(QStringLiteral("黑名单"))));
    EXPECT_FALSE(tree.AddGroup(QStringLiteral("Work"), false));
    EXPECT_EQ(tree.GroupNames(), QStringList({"我的联系人", "Work", "黑名单"}));
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("Work [0/0]"));
    EXPECT_TRUE(tree.GroupExists(QStringLiteral("work")));

    tree.NewGroup(tree.FindNode(QStringLiteral("黑名单")));
    tree.FinishEdit(tree.currentItem(), QStringLiteral("新建组 1")); // the default name accepted
    tree.NewGroup(tree.FindNode(QStringLiteral("黑名单")));
    tree.FinishEdit(tree.currentItem(), std::nullopt);
    EXPECT_EQ(tree.GroupNames(), QStringList({"我的联系人", "Work", "新建组 1", "新建组 2", "黑名单"}));
    EXPECT_EQ(tree.FindNode(QStringLiteral("新建组 2"))->text(0), QStringLiteral("新建组 2 [0/0]"));
}

TEST_F(ContactTreeTest, RenamingAGroupIsRefusedForTakenNamesAndWhenTheOwnerSaysNo)
{
    tree.AddGroup(QStringLiteral("Work"), false);
    tree.AddGroup(QStringLiteral("Home"), false);
    tree.AddOrUpdateUser(QStringLiteral("Work"), Contact("a", S_ONLINE));
    QStringList renames;
    bool allow = true;
    tree.OnRenameGroup = [&](const QString& from, const QString& to, bool& canRename) {
        renames.append(from + "->" + to);
        canRename = allow;
    };

    tree.setCurrentItem(tree.FindNode(QStringLiteral("Work")));
    tree.EditGroupName();
    tree.FinishEdit(tree.currentItem(), QStringLiteral("HOME"));
    EXPECT_EQ(errors, QStringList({"错误|组 HOME 已经存在，请重新输入新的名称。"}));
    EXPECT_TRUE(renames.isEmpty());
    EXPECT_EQ(tree.FindNode(QStringLiteral("Work"))->text(0), QStringLiteral("Work [1/1]"));

    allow = false;
    tree.EditGroupName();
    tree.FinishEdit(tree.currentItem(), QStringLiteral("Office"));
    EXPECT_TRUE(tree.GroupExists(QStringLiteral("Work")));
    EXPECT_FALSE(tree.GroupExists(QStringLiteral("Office")));

    allow = true;
    tree.EditGroupName();
    tree.FinishEdit(tree.currentItem(), QStringLiteral("Office"));
    EXPECT_EQ(renames, QStringList({"Work->Office", "Work->Office"}));
    EXPECT_EQ(tree.FindNode(QStringLiteral("Office"))->text(0), QStringLiteral("Office [1/1]"));
    EXPECT_EQ(tree.FindUser("a")->Group, QStringLiteral("Office"));

    // An empty name keeps the old one; a system group is never edited.
    tree.EditGroupName();
    tree.FinishEdit(tree.currentItem(), QStringLiteral("  "));
    EXPECT_TRUE(tree.GroupExists(QStringLiteral("Office")));
    tree.setCurrentItem(tree.FindNode(QStringLiteral("我的联系人")));
    tree.EditGroupName();
    EXPECT_FALSE(tree.currentItem()->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("我的联系人 [0/0]"));
}

TEST_F(ContactTreeTest, TheInPlaceEditorRenamesAContactWhenEnterIsPressed)
{
    tree.resize(250, 300);
    tree.show();
    tree.AddOrUpdateUser(QStringLiteral("我的联系人"), Contact("a", S_ONLINE, "Alice"));
    tree.expandAll();
    QStringList renames;
    tree.OnRenameUser = [&](const QString& sign, const QString& name, const QString& old) {
        renames.append(sign + ":" + old + "->" + name);
    };
    tree.setCurrentItem(tree.FindUserNode("a"));
    tree.EditUserName();
    auto* editor = tree.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Alice"));
    editor->setText(QStringLiteral("Alicia"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !renames.isEmpty(); }));
    EXPECT_EQ(renames, QStringList({"a:Alice->Alicia"}));
    EXPECT_EQ(tree.FindUser("a")->NickName, QStringLiteral("Alicia"));
    EXPECT_EQ(tree.FindUserNode("a")->text(0), QStringLiteral("Alicia"));
    EXPECT_FALSE(tree.FindUserNode("a")->flags() & Qt::ItemIsEditable);
}

TEST_F(ContactTreeTest, ARefusedRenameShowsItsBoxOnlyAfterTheEditorClosed)
{
    // The real modal box: it runs its own event loop and takes the focus from the editor.
    MessageBoxHooks.Error = nullptr;
    QStringList boxes;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            for (const QLineEdit* editor : tree.findChildren<QLineEdit*>())
                EXPECT_FALSE(editor->isVisible()) << "the box came while the editor was open";
            box->done(QMessageBox::Ok);
        }
    });
    closer.start();
    tree.AddGroup(QStringLiteral("Work"), false);
    tree.AddGroup(QStringLiteral("Home"), false);
    tree.resize(250, 300);
    tree.show();
    tree.activateWindow();
    tree.setCurrentItem(tree.FindNode(QStringLiteral("Work")));
    tree.EditGroupName();
    auto* editor = tree.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText(QStringLiteral("home"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList({QStringLiteral("组 home 已经存在，请重新输入新的名称。")}));
    EXPECT_EQ(tree.FindNode(QStringLiteral("Work"))->text(0), QStringLiteral("Work [0/0]"));

    // The tree goes on working: the next rename is accepted.
    tree.setCurrentItem(tree.FindNode(QStringLiteral("Work")));
    tree.EditGroupName();
    editor = nullptr;
    for (QLineEdit* open : tree.findChildren<QLineEdit*>())
        if (open->isVisible())
            editor = open;
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Office"));
    QApplication::sendEvent(editor, &enter);
    ASSERT_TRUE(testsupport::WaitFor([&] { return tree.GroupExists(QStringLiteral("Office")); }));
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(ContactTreeTest, DeletingAGroupMovesItsMembersToTheTarget)
{
    const QString home = QStringLiteral("我的联系人");
    tree.AddGroup(QStringLiteral("Work"), false);
    tree.AddOrUpdateUser(home, Contact("x", S_ONLINE));
    tree.AddOrUpdateUser(home, Contact("y", S_OFFLINE));
    tree.AddOrUpdateUser(QStringLiteral("Work"), Contact("a", S_OFFLINE));
    tree.AddOrUpdateUser(QStringLiteral("Work"), Contact("b", S_ONLINE));
    tree.AddOrUpdateUser(QStringLiteral("Work"), Contact("c", S_ONLINE));
    ASSERT_EQ(Children(QStringLiteral("Work")), QStringList({"c", "b", "a"}));
    QStringList deleting;
    tree.OnDeletingGroup = [&](const QString& name, bool) { deleting.append(name); };

    EXPECT_FALSE(tree.DeleteGroup(home, QStringLiteral("Work"))); // a system group stays
    EXPECT_FALSE(tree.DeleteGroup(QStringLiteral("Work"), QStringLiteral("work")));
    EXPECT_FALSE(tree.DeleteGroup(QStringLiteral("Work"), QStringLiteral("nowhere")));
    EXPECT_TRUE(deleting.isEmpty());

    EXPECT_TRUE(tree.DeleteGroup(QStringLiteral("Work"), home));
    EXPECT_EQ(deleting, QStringList({"Work"}));
    EXPECT_FALSE(tree.GroupExists(QStringLiteral("Work")));
    EXPECT_EQ(Children(home), QStringList({"b", "c", "x", "y", "a"}));
    EXPECT_EQ(Caption(home), QStringLiteral("我的联系人 [3/5]"));
    EXPECT_EQ(tree.FindUser("a")->Group, home);
}

TEST_F(ContactTreeTest, MovingAndDeletingContactsKeepsEveryNodeConsistent)
{
    const QString home = QStringLiteral("我的联系人");
    const QString blacklist = QStringLiteral("黑名单");
    TIMNewlyList recent;
    tree.AddOrUpdateUser(home, Contact("a", S_ONLINE));
    tree.AddOrUpdateUser(home, Contact("b", S_OFFLINE));
    ASSERT_TRUE(recent.AddUser(tree.FindUserNode("a")));

    tree.MoveUser("A", blacklist);
    EXPECT_EQ(Children(blacklist), QStringList({"a"}));
    EXPECT_EQ(Caption(home), QStringLiteral("我的联系人 [0/1]"));
    EXPECT_EQ(Caption(blacklist), QStringLiteral("黑名单 [1/1]"));

    // A search result is a second node sharing the contact's record.
    tree.AddGroup(QStringLiteral("搜索结果"), true);
    ASSERT_TRUE(tree.AddUserToGroup(QStringLiteral("搜索结果"), "a"));
    EXPECT_EQ(Children(QStringLiteral("搜索结果")), QStringList({"a"}));
    EXPECT_EQ(tree.FindUserNode("a")->parent(), tree.FindNode(blacklist));

    QStringList deleted;
    tree.OnDeletingUser = [&](const QString& sign, const QString&, bool) { deleted.append(sign); };
    EXPECT_FALSE(tree.DeleteUser(tree.FindNode(home))); // not a contact node
    ASSERT_TRUE(tree.DeleteUser(tree.FindUserNode("a")));
    EXPECT_EQ(deleted, QStringList({"a"}));
    EXPECT_EQ(tree.FindUser("a"), nullptr);
    EXPECT_TRUE(Children(QStringLiteral("搜索结果")).isEmpty());
    EXPECT_EQ(recent.topLevelItemCount(), 0);
    EXPECT_EQ(Caption(blacklist), QStringLiteral("黑名单 [0/0]"));

    tree.RemoveGroup(QStringLiteral("搜索结果"));
    EXPECT_FALSE(tree.GroupExists(QStringLiteral("搜索结果")));
    EXPECT_NE(tree.FindUser("b"), nullptr);
}

TEST_F(ContactTreeTest, RecentListSharesTheTreeRecords)
{
    const QString home = QStringLiteral("我的联系人");
    TIMNewlyList recent;
    tree.AddOrUpdateUser(home, Contact("a", S_OFFLINE, "Ann"));
    tree.AddOrUpdateUser(home, Contact("b", S_ONLINE, "Bob"));
    EXPECT_TRUE(recent.AddUser(tree.FindUserNode("a")));
    EXPECT_TRUE(recent.AddUser(tree.FindUserNode("b")));
    EXPECT_FALSE(recent.AddUser(tree.FindUserNode("b")));
    EXPECT_FALSE(recent.AddUser(tree.FindNode(home)));
    EXPECT_FALSE(recent.AddUser(nullptr));
    EXPECT_EQ(recent.SignOfNode(recent.topLevelItem(0)), QStringLiteral("b")); // present first
    EXPECT_EQ(recent.SignOfNode(recent.topLevelItem(1)), QStringLiteral("a"));

    tree.AddOrUpdateUser(home, Contact("a", S_ONLINE, "Annie"));
    EXPECT_EQ(recent.topLevelItem(1)->text(0), QStringLiteral("Annie"));
    EXPECT_EQ(recent.ImageIndexOf(recent.topLevelItem(1)), tree.Images.ManOnline);

    EXPECT_TRUE(recent.RemoveUser(recent.topLevelItem(1)));
    EXPECT_EQ(tree.FindUser("a")->RecentNode, nullptr);
    EXPECT_TRUE(recent.AddUser(tree.FindUserNode("a")));
}

TEST_F(ContactTreeTest, AWaitingContactJigglesInAnOpenGroupAndBlinksAClosedOne)
{
    const QString home = QStringLiteral("我的联系人");
    tree.AddOrUpdateUser(home, Contact("a", S_ONLINE));
    TGroupData* group = tree.FindGroup(home);
    TUserInfo* user = tree.FindUser("a");
    bool lastSignal = false;
    QObject::connect(&tree, &TIMTreeList::FlashingChanged, [&](bool any) { lastSignal = any; });
    EXPECT_FALSE(tree.Animating());

    tree.SetUserFlashing("A", true);
    EXPECT_TRUE(tree.Animating());
    EXPECT_TRUE(lastSignal);

    // Collapsed: the caption blinks, the icon stays.
    tree.FlashStep();
    EXPECT_TRUE(group->Flashing);
    EXPECT_EQ(group->BlinkPhase, 1);
    tree.FlashStep();
    EXPECT_EQ(group->BlinkPhase, 0);
    EXPECT_EQ(user->FlashOffset, 0);

    // Expanded: the icon cycles 0 -> -1 -> +1 -> 0 and the group stops blinking.
    group->Node->setExpanded(true);
    QList<int> offsets;
    for (int step = 0; step < 3; ++step) {
        tree.FlashStep();
        offsets.append(user->FlashOffset);
    }
    EXPECT_EQ(offsets, QList<int>({-1, 1, 0}));
    EXPECT_FALSE(group->Flashing);

    // A refresh with a record that is not flashing stops it all.
    tree.FlashStep();
    group->Node->setExpanded(false);
    tree.FlashStep();
    tree.AddOrUpdateUser(home, Contact("a", S_ONLINE));
    EXPECT_FALSE(user->Flashing);
    EXPECT_EQ(user->FlashOffset, 0);
    EXPECT_FALSE(tree.Animating());
    EXPECT_FALSE(lastSignal);
    EXPECT_FALSE(group->Flashing);
}

TEST_F(ContactTreeTest, TwoWaitingContactsInOneClosedGroupStillBlinkIt)
{
    const QString home = QStringLiteral("我的联系人");
    tree.AddOrUpdateUser(home, Contact("a", S_ONLINE));
    tree.AddOrUpdateUser(home, Contact("b", S_ONLINE));
    tree.SetUserFlashing("a", true);
    tree.SetUserFlashing("b", true);
    tree.FlashStep();
    EXPECT_EQ(tree.FindGroup(home)->BlinkPhase, 1);
    tree.FlashStep();
    EXPECT_EQ(tree.FindGroup(home)->BlinkPhase, 0);
}

TEST_F(ContactTreeTest, DroppedFilesArriveOnceJoinedByCarriageReturns)
{
    tree.resize(250, 300);
    tree.show();
    tree.AddOrUpdateUser(QStringLiteral("我的联系人"), Contact("a", S_ONLINE));
    tree.expandAll();
    QStringList drops;
    tree.OnDropFile = [&](const QString& files) { drops.append(files); };

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/one.txt"), QUrl::fromLocalFile("/tmp/two words.txt"),
                  QUrl::fromLocalFile("/tmp/three")});
    const QPoint onContact = tree.visualItemRect(tree.FindUserNode("a")).center();
    QDragEnterEvent enter(onContact, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    QDropEvent drop(QPointF(onContact), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);

    EXPECT_EQ(drops, QStringList({QStringLiteral("/tmp/one.txt\r/tmp/two words.txt\r/tmp/three")}));
    EXPECT_EQ(tree.currentItem(), tree.FindUserNode("a")); // offered to the contact under the drop
}

// The ink of a picture: the rows and columns holding pixels darker than the background.
QRect InkBounds(const QImage& image, const QRect& area)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST_F(ContactTreeTest, RowTextKeepsItsDescendersAndCjkGlyphsWhole)
{
    // Latin descenders and CJK glyphs, which come from a fallback font with a taller line.
    const QString caption = QStringLiteral("gjpqy 汉字");
    const QString signing = QStringLiteral("签名 jgy");
    TUserInfo values = Contact("a", S_ONLINE, caption);
    values.Signing = signing;
    tree.SetItemHeigth(22);
    tree.resize(400, 200);
    tree.show();
    tree.AddOrUpdateUser(QStringLiteral("我的联系人"), values);
    tree.expandAll();
    const QRect row = tree.visualItemRect(tree.FindUserNode("a"));
    ASSERT_GE(row.height(), 22);
    const QImage shown = tree.viewport()->grab().toImage();
    // Only the texts: to the right of the icon.
    const QRect texts(row.left() + tree.LevelIndent + 24, row.top(), row.width() - tree.LevelIndent - 24, row.height());
    const QRect drawn = InkBounds(shown, texts);

    // The same texts drawn freely, with nothing around them to cut them.
    QImage free(800, 200, QImage::Format_RGB32);
    free.fill(Qt::white);
    {
        QPainter painter(&free);
        painter.setFont(tree.font());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(10, 100), caption + QStringLiteral("  (") + signing + QLatin1Char(')'));
    }
    const QRect whole = InkBounds(free, free.rect());
    ASSERT_FALSE(whole.isEmpty());
    EXPECT_GE(drawn.height(), whole.height()) << "the row cuts off part of its text";
    EXPECT_GT(drawn.top(), row.top());
    EXPECT_LT(drawn.bottom(), row.bottom());
}

} // namespace
