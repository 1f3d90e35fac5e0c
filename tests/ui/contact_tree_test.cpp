// The contact tree and the recent list as views: in-place renaming and its refusals, new
// groups, folding groups, the waiting animation as the tree shows it, dragged contacts and
// dropped files, and how a row lays out its text.
#include "core/contact_commands.h"
#include "core/contact_list_model.h"
#include "core/recent_contacts_model.h"
#include "mainwindow/contact_tree.h"
#include "mainwindow/message_box_hooks.h"
#include "mainwindow/recent_list.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace telmir {

namespace {

// The default group under a short name; most tests put their contacts here.
const QString Home = defaultGroupName;

// Builds one contact's values, with the nickname falling back to the sign when no name is given:
// Contact("a", StatusOnline) yields nickName "a". A sex of 1 is what the tests pair with the women
// pictures.
ContactValues Contact(const QString& sign, int status, const QString& name = {}, int sex = 0)
{
    ContactValues values;
    values.sign = sign;
    values.status = status;
    values.nickName = name.isEmpty() ? sign : name;
    values.sex = sex;
    return values;
}

// Each test gets a fresh model with a tree viewing it. Error boxes are turned into "caption|text"
// entries in errors, so refusals can be checked without a modal loop.
class ContactTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        messageBoxHooks.error = [this](const QString& text, const QString& caption) {
            errors.append(caption + QLatin1Char('|') + text);
        };
        // The two system groups exist before any test adds its own.
        contacts.addGroup(Home, true);
        contacts.addGroup(blacklistGroupName, true);
    }
    // Clears the hook so no later test sees this fixture's lambda, which captures a dead this.
    void TearDown() override { messageBoxHooks = {}; }

    // The group row's display text, which carries its counts, as in "Work [1/1]".
    QString caption(const QString& group) const { return tree.groupRow(group).data().toString(); }
    void show()
    {
        tree.resize(250, 300);
        tree.show();
        // Contact rows need to be expanded before they have visual rectangles and before editors
        // can open over them.
        tree.expandAll();
    }
    // The editor the tree shows now.
    QLineEdit* openEditor() const
    {
        // A closed editor can linger as a hidden child, so visibility and not mere existence tells
        // which one is open.
        for (QLineEdit* editor : tree.findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    static void pressEnter(QWidget* editor)
    {
        // Return commits the editor the way a user would, through the key handling of the widget
        // that has it.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
    }

    ContactListModel contacts;
    // Declared after contacts, so the tree is destroyed before the model it views.
    ContactTree tree {contacts};
    QStringList errors;
};

TEST_F(ContactTreeTest, RenamingAGroupIsRefusedForTakenNamesAndWhenTheOwnerSaysNo)
{
    // This "Home" differs from the system group; the renames below are measured against it.
    contacts.addGroup(QStringLiteral("Work"), false);
    contacts.addGroup(QStringLiteral("Home"), false);
    contacts.addOrUpdateContact(QStringLiteral("Work"), Contact("a", StatusOnline));
    QStringList renames;
    bool allow = true;
    // Records every rename the owner is asked about and answers with allow.
    tree.onRenameGroup = [&](const QString& from, const QString& to, bool& canRename) {
        renames.append(from + "->" + to);
        canRename = allow;
    };

    tree.selectGroup(QStringLiteral("Work"));
    tree.editGroupName();
    // "HOME" differs from the existing "Home" only in case and is still refused. It shows the
    // error box, never reaches the owner, and leaves the caption as it was.
    tree.finishEdit(tree.currentIndex(), QStringLiteral("HOME"));
    EXPECT_EQ(errors, QStringList({"错误|组 HOME 已经存在，请重新输入新的名称。"}));
    EXPECT_TRUE(renames.isEmpty());
    EXPECT_EQ(caption(QStringLiteral("Work")), QStringLiteral("Work [1/1]"));

    // The owner refuses, so the group keeps its name even though the name is free.
    allow = false;
    tree.editGroupName();
    tree.finishEdit(tree.currentIndex(), QStringLiteral("Office"));
    EXPECT_TRUE(contacts.groupExists(QStringLiteral("Work")));
    EXPECT_FALSE(contacts.groupExists(QStringLiteral("Office")));

    allow = true;
    tree.editGroupName();
    tree.finishEdit(tree.currentIndex(), QStringLiteral("Office"));
    // Both the refused and the accepted attempt asked the owner; the taken-name attempt never did.
    EXPECT_EQ(renames, QStringList({"Work->Office", "Work->Office"}));
    EXPECT_EQ(caption(QStringLiteral("Office")), QStringLiteral("Office [1/1]"));
    // The member follows its group to the new name.
    EXPECT_EQ(contacts.contact("a")->group, QStringLiteral("Office"));

    // An empty name keeps the old one; a system group is never edited.
    tree.editGroupName();
    tree.finishEdit(tree.currentIndex(), QStringLiteral("  "));
    EXPECT_TRUE(contacts.groupExists(QStringLiteral("Office")));
    tree.selectGroup(Home);
    tree.editGroupName();
    tree.finishEdit(tree.currentIndex(), QStringLiteral("Renamed"));
    EXPECT_TRUE(contacts.groupExists(Home));
    // Neither the blank name nor the system group reached the owner.
    EXPECT_EQ(renames.size(), 2);
}

TEST_F(ContactTreeTest, ANewGroupKeepsItsDefaultNameOrTheOneTyped)
{
    show();
    // The argument names the group the new one goes before, as the order checked below shows.
    tree.newGroup(blacklistGroupName);
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // The editor shows the proposed name without the "[n/m]" counts the caption carries.
    EXPECT_EQ(editor->text(), QStringLiteral("新建组 1")) << "the bare name in the editor";
    // Enter with the text untouched keeps the proposed name.
    pressEnter(editor);
    // The commit may be delivered through the event loop, so the test waits for the editor to
    // close.
    ASSERT_TRUE(testsupport::waitFor([&] { return openEditor() == nullptr; }));
    tree.newGroup(blacklistGroupName);
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Family"));
    pressEnter(editor);
    ASSERT_TRUE(testsupport::waitFor([&] { return contacts.groupExists(QStringLiteral("Family")); }));
    // Both new groups sit ahead of the blacklist, in the order they were made.
    EXPECT_EQ(contacts.groupNames(), QStringList({Home, "新建组 1", "Family", blacklistGroupName}));
    EXPECT_EQ(caption(QStringLiteral("Family")), QStringLiteral("Family [0/0]"));
}

TEST_F(ContactTreeTest, TheInPlaceEditorRenamesAContactWhenEnterIsPressed)
{
    contacts.addOrUpdateContact(Home, Contact("a", StatusOnline, "Alice"));
    show();
    QStringList renames;
    // The owner is told the sign, the new name and the old one, in that order.
    tree.onRenameUser = [&](const QString& sign, const QString& name, const QString& old) {
        renames.append(sign + ":" + old + "->" + name);
    };
    tree.selectContact("a");
    tree.editUserName();
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Alice"));
    editor->setText(QStringLiteral("Alicia"));
    pressEnter(editor);
    ASSERT_TRUE(testsupport::waitFor([&] { return !renames.isEmpty(); }));
    EXPECT_EQ(renames, QStringList({"a:Alice->Alicia"}));
    // The row shows the new name straight away.
    EXPECT_EQ(tree.contactRow("a").data().toString(), QStringLiteral("Alicia"));
    EXPECT_EQ(openEditor(), nullptr);
}

TEST_F(ContactTreeTest, ARefusedRenameShowsItsBoxOnlyAfterTheEditorClosed)
{
    // The real modal box: it runs its own event loop and takes the focus from the editor.
    messageBoxHooks.error = nullptr;
    QStringList boxes;
    // Polls every 20 ms for an open modal box. It records the box's text, checks that the editor
    // had already closed, and dismisses the box; without it the box's own loop would block the
    // test.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            EXPECT_EQ(openEditor(), nullptr) << "the box came while the editor was open";
            box->done(QMessageBox::Ok);
        }
    });
    closer.start();
    contacts.addGroup(QStringLiteral("Work"), false);
    contacts.addGroup(QStringLiteral("Home"), false);
    show();
    // The window must be active so the editor can take focus, and so a box taking that focus away
    // would be seen.
    tree.activateWindow();
    tree.selectGroup(QStringLiteral("Work"));
    tree.editGroupName();
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // Taken under a different case, as at the start of the first test.
    editor->setText(QStringLiteral("home"));
    pressEnter(editor);
    ASSERT_TRUE(testsupport::waitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList({QStringLiteral("组 home 已经存在，请重新输入新的名称。")}));
    // The refused rename leaves the caption untouched.
    EXPECT_EQ(caption(QStringLiteral("Work")), QStringLiteral("Work [0/0]"));

    // The tree goes on working: the next rename is accepted.
    tree.selectGroup(QStringLiteral("Work"));
    tree.editGroupName();
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Office"));
    pressEnter(editor);
    ASSERT_TRUE(testsupport::waitFor([&] { return contacts.groupExists(QStringLiteral("Office")); }));
    // The accepted rename showed no further box.
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(ContactTreeTest, AClickOnAGroupCaptionFoldsOrUnfoldsIt)
{
    contacts.addOrUpdateContact(Home, Contact("a", StatusOnline));
    // No expandAll here, so Home starts folded.
    tree.resize(250, 300);
    tree.show();
    ASSERT_FALSE(tree.isGroupExpanded(Home));
    // The centre of the caption row, in viewport coordinates, as the mouse events expect.
    const QPoint caption = tree.visualRect(tree.groupRow(Home)).center();
    auto click = [&] {
        // A press and a release sent straight to the viewport, making one plain click.
        QMouseEvent press(QEvent::MouseButtonPress, caption, tree.viewport()->mapToGlobal(caption), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, caption, tree.viewport()->mapToGlobal(caption), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &press);
        QApplication::sendEvent(tree.viewport(), &release);
    };
    click();
    EXPECT_TRUE(tree.isGroupExpanded(Home));
    // The group's picture follows its fold state.
    EXPECT_EQ(tree.imageIndexOf(tree.groupRow(Home)), tree.pictureRoles().groupExpanded);
    click();
    EXPECT_FALSE(tree.isGroupExpanded(Home));
    EXPECT_EQ(tree.imageIndexOf(tree.groupRow(Home)), tree.pictureRoles().groupCollapsed);
    // A group that does not exist reports itself as expanded.
    EXPECT_TRUE(tree.isGroupExpanded(QStringLiteral("nowhere")));
}

TEST_F(ContactTreeTest, AWaitingContactJigglesWhereItsGroupIsOpenAndBlinksItWhereItIsClosed)
{
    contacts.addOrUpdateContact(Home, Contact("a", StatusOnline, "Ann", 1));
    // Sex 1 and online select the women-online picture.
    EXPECT_EQ(tree.imageIndexOf(tree.contactRow("a")), tree.pictureRoles().womenOnline);
    EXPECT_FALSE(tree.animating());
    contacts.setFlashing("a", true);
    EXPECT_TRUE(tree.animating());

    tree.setGroupExpanded(Home, false);
    // With the group folded, one step blinks the group caption out and leaves the contact's offset
    // at 0.
    tree.flashStep();
    EXPECT_TRUE(tree.groupRow(Home).data(ContactListModel::BlinkedOutRole).toBool());
    EXPECT_EQ(tree.contactRow("a").data(ContactListModel::FlashOffsetRole).toInt(), 0);

    tree.setGroupExpanded(Home, true);
    // With the group open, the step moves the contact row by -1 instead and no longer blinks the
    // caption.
    tree.flashStep();
    EXPECT_FALSE(tree.groupRow(Home).data(ContactListModel::BlinkedOutRole).toBool());
    EXPECT_EQ(tree.contactRow("a").data(ContactListModel::FlashOffsetRole).toInt(), -1);

    contacts.setFlashing("a", false);
    // Clearing the only flashing contact stops the animation.
    EXPECT_FALSE(tree.animating());
}

TEST_F(ContactTreeTest, AContactDraggedOntoAnotherGroupIsOfferedToTheOwner)
{
    // The third argument puts Work ahead of the blacklist.
    contacts.addGroup(QStringLiteral("Work"), false, blacklistGroupName);
    contacts.addOrUpdateContact(Home, Contact("a", StatusOnline));
    contacts.addOrUpdateContact(QStringLiteral("Work"), Contact("b", StatusOnline));
    // An empty query still shows the search-results group, which is needed as a drop target below.
    contacts.showSearchGroup(QString());
    show();
    QStringList moves;
    tree.onDropContact = [&](const QString& sign, const QString& group) { moves.append(sign + "->" + group); };
    // Runs a full enter, move and drop sequence on one target and returns whether the move was
    // accepted. The mime data comes from the model's own drag encoding, and the unique_ptr owns
    // it.
    auto drop = [&](const QModelIndex& target) {
        std::unique_ptr<QMimeData> mime(contacts.mimeData({contacts.contactIndex("a")}));
        const QPoint at = tree.visualRect(target).center();
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
        const bool accepted = move.isAccepted();
        QDropEvent dropped(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &dropped);
        return accepted;
    };
    EXPECT_TRUE(drop(tree.groupRow(QStringLiteral("Work"))));
    // A drop on a member counts as a drop on that member's group.
    EXPECT_TRUE(drop(tree.contactRow("b"))) << "onto a member: into its group";
    // Accepted, yet it raises no call, as the two entries in moves show.
    EXPECT_TRUE(drop(tree.groupRow(Home))); // its own group: nothing to do
    // The search-results group refuses the drag already at the move.
    EXPECT_FALSE(drop(tree.groupRow(searchResultsGroupName)));
    EXPECT_EQ(moves, QStringList({"a->Work", "a->Work"}));
    // The tree only reports the drop; the contact stays where it was until the owner moves it.
    EXPECT_EQ(contacts.contact("a")->group, Home) << "the owner moves it";
}

TEST_F(ContactTreeTest, DroppedFilesArriveOnceJoinedByCarriageReturns)
{
    contacts.addOrUpdateContact(Home, Contact("a", StatusOnline));
    show();
    QStringList drops;
    tree.onDropFile = [&](const QString& files) { drops.append(files); };

    QMimeData mime;
    // Three local files, one with a space in its name, to show that paths are passed unquoted.
    mime.setUrls({QUrl::fromLocalFile("/tmp/one.txt"), QUrl::fromLocalFile("/tmp/two words.txt"),
                  QUrl::fromLocalFile("/tmp/three")});
    const QPoint onContact = tree.visualRect(tree.contactRow("a")).center();
    QDragEnterEvent enter(onContact, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    QDropEvent drop(QPointF(onContact), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);

    // One call carries all three paths, separated by '\r'.
    EXPECT_EQ(drops, QStringList({QStringLiteral("/tmp/one.txt\r/tmp/two words.txt\r/tmp/three")}));
    // The drop selects the row under it, so the owner knows the contact the files are meant for.
    EXPECT_EQ(tree.selectedSign(), QStringLiteral("a")) << "offered to the contact under the drop";
}

TEST_F(ContactTreeTest, TheRecentListShowsTheTreesContactsAndOpensThemOnADoubleClick)
{
    // Recent rows resolve through the contact model, which is why the update at 308 changes the
    // picture and the name shown.
    telmir::RecentContactsModel recent(contacts);
    RecentList list(recent);
    contacts.addOrUpdateContact(Home, Contact("a", StatusOffline, "Ann", 1));
    recent.addContact("a");
    list.resize(250, 300);
    list.show();
    const QModelIndex row = recent.index(0);
    EXPECT_EQ(list.imageIndexOf(row), list.pictureRoles().womenOffline);
    contacts.addOrUpdateContact(Home, Contact("a", StatusAway, "Annie", 1));
    // Away, for a woman, selects the women-leave picture.
    EXPECT_EQ(list.imageIndexOf(row), list.pictureRoles().womenLeave);
    EXPECT_EQ(row.data().toString(), QStringLiteral("Annie"));

    QStringList opened;
    QObject::connect(&list, &ContactListView::contactActivated, [&](const QString& sign) { opened.append(sign); });
    const QPoint at = list.visualRect(row).center();
    const QPoint global = list.viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The events a real double-click produces. The single click before it opens nothing, since
    // opened holds one entry only.
    for (QMouseEvent* event : {&press, &release, &twice, &release})
        QApplication::sendEvent(list.viewport(), event);
    EXPECT_EQ(opened, QStringList({"a"}));
}

// The ink of a picture: the rows and columns holding pixels darker than the background.
QRect inkBounds(const QImage& image, const QRect& area)
{
    // Unites 1×1 rectangles for each pixel below gray 200. Pixels at (3,5) and (7,9) give
    // QRect(3,5,5,5); an area with no such pixels gives an empty rectangle.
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
    ContactValues values = Contact("a", StatusOnline, caption);
    values.signing = signing;
    // A small item height makes a clipped line likely if the row did not grow to fit.
    tree.setItemHeight(22);
    tree.resize(400, 200);
    tree.show();
    contacts.addOrUpdateContact(Home, values);
    tree.expandAll();
    const QRect row = tree.visualRect(tree.contactRow("a"));
    ASSERT_GE(row.height(), 22);
    const QImage shown = tree.viewport()->grab().toImage();
    // Only the texts: to the right of the icon.
    const QRect texts(row.left() + tree.levelIndent() + 24, row.top(), row.width() - tree.levelIndent() - 24,
                      row.height());
    const QRect drawn = inkBounds(shown, texts);

    // The same texts drawn freely, with nothing around them to cut them.
    QImage free(800, 200, QImage::Format_RGB32);
    free.fill(Qt::white);
    {
        QPainter painter(&free);
        painter.setFont(tree.font());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(10, 100), caption + QStringLiteral("  (") + signing + QLatin1Char(')'));
    }
    const QRect whole = inkBounds(free, free.rect());
    ASSERT_FALSE(whole.isEmpty());
    // If the row's ink is shorter than the free ink, the row clipped part of a glyph.
    EXPECT_GE(drawn.height(), whole.height()) << "the row cuts off part of its text";
    // The ink stays strictly inside the row, away from both edges.
    EXPECT_GT(drawn.top(), row.top());
    EXPECT_LT(drawn.bottom(), row.bottom());
}

} // namespace

} // namespace telmir
