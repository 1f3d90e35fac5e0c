// The contact list without a view: ordering, counts, groups, moving and deleting, second rows
// of the search results and their filter, the recent contacts, the waiting animation.
#include "core/contact_commands.h"
#include "core/contact_filter_model.h"
#include "core/contact_list_model.h"
#include "core/recent_contacts_model.h"
#include "support/qstring_printer.h"

#include <QMimeData>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// Both are system groups, added in SetUp before each test.
const QString Home = defaultGroupName;
const QString Blacklist = blacklistGroupName;

// The nickname falls back to the sign. searchFields holds only the nickname unless a test replaces
// it.
ContactValues Contact(const QString& sign, int status, const QString& name = {}, int sex = 0)
{
    ContactValues values;
    values.sign = sign;
    values.status = status;
    values.nickName = name.isEmpty() ? sign : name;
    values.sex = sex;
    values.searchFields = {values.nickName};
    return values;
}

class ContactListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The true flag makes them system groups. User groups added later are placed before
        // Blacklist by passing it as the neighbour.
        model.addGroup(Home, true);
        model.addGroup(Blacklist, true);
    }
    // The display text of the group row, written as "name [present/total]".
    QString caption(const QString& group) const { return model.groupIndex(group).data().toString(); }

    ContactListModel model;
};

TEST_F(ContactListModelTest, PresentContactsLeadTheirGroupAndTheCaptionCountsThem)
{
    ASSERT_TRUE(model.addOrUpdateContact(Home, Contact("a", StatusOffline)));
    ASSERT_TRUE(model.addOrUpdateContact(Home, Contact("b", StatusOnline)));
    ASSERT_TRUE(model.addOrUpdateContact(Home, Contact("c", StatusAway)));
    ASSERT_TRUE(model.addOrUpdateContact(Home, Contact("d", StatusInvisible)));
    // New present contacts go to the head and absent ones to the end. Online b and then away c
    // give c, b, and offline a and then invisible d follow as a, d. Two of the four are present.
    EXPECT_EQ(model.groupMembers(Home), QStringList({"c", "b", "a", "d"}));
    EXPECT_EQ(caption(Home), QStringLiteral("我的联系人 [2/4]"));

    // Coming online moves to the head, going offline to the end; the caption follows.
    model.addOrUpdateContact(Home, Contact("a", StatusOnline));
    model.addOrUpdateContact(Home, Contact("c", StatusOffline));
    EXPECT_EQ(model.groupMembers(Home), QStringList({"a", "b", "d", "c"}));
    EXPECT_EQ(caption(Home), QStringLiteral("我的联系人 [2/4]"));

    // An invisible contact looks offline; signs are matched without regard to case.
    model.addOrUpdateContact(Home, Contact("B", StatusInvisible, "Bea", 1));
    EXPECT_EQ(caption(Home), QStringLiteral("我的联系人 [1/4]"));
    const QModelIndex b = model.contactIndex("b");
    EXPECT_EQ(b.data().toString(), QStringLiteral("Bea"));
    EXPECT_EQ(b.data(ContactListModel::SignRole).toString(), QStringLiteral("b")) << "the first spelling stays";
    EXPECT_FALSE(b.data(ContactListModel::PresentRole).toBool());
    EXPECT_EQ(b.data(ContactListModel::SexRole).toInt(), 1);

    // An unknown group, and a group name with a trailing space, are both rejected, so group names
    // are not trimmed.
    EXPECT_FALSE(model.addOrUpdateContact(QStringLiteral("nowhere"), Contact("e", StatusOnline)));
    EXPECT_FALSE(model.addOrUpdateContact(QStringLiteral("我的联系人 "), Contact("e", StatusOnline)));
}

TEST_F(ContactListModelTest, GroupsAreInsertedBeforeTheirNeighbourAndNamesAreUnique)
{
    // The third argument inserts the new group before that neighbour. Adding an existing name
    // fails.
    EXPECT_TRUE(model.addGroup(QStringLiteral("Work"), false, Blacklist));
    EXPECT_FALSE(model.addGroup(QStringLiteral("Work"), false));
    EXPECT_EQ(model.groupNames(), QStringList({Home, "Work", Blacklist}));
    // The display role adds the counts, and the edit role gives the bare name used for renaming.
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Work [0/0]"));
    EXPECT_EQ(model.index(1, 0).data(Qt::EditRole).toString(), QStringLiteral("Work")) << "edited bare";
    // Lookups by group name ignore letter case and return the stored spelling.
    EXPECT_TRUE(model.groupExists(QStringLiteral("work")));
    EXPECT_EQ(model.groupName(QStringLiteral("WORK")), QStringLiteral("Work"));
    EXPECT_TRUE(model.flags(model.groupIndex("Work")) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.groupIndex(Home)) & Qt::ItemIsEditable) << "a system group is never edited";

    // freeGroupName picks the lowest number not in use. With 1 and 3 taken, it returns 2.
    EXPECT_EQ(model.freeGroupName(), QStringLiteral("新建组 1"));
    model.addGroup(QStringLiteral("新建组 1"), false, Blacklist);
    model.addGroup(QStringLiteral("新建组 3"), false, Blacklist);
    EXPECT_EQ(model.freeGroupName(), QStringLiteral("新建组 2"));
}

TEST_F(ContactListModelTest, RenamingAGroupRenamesItsMembersGroup)
{
    model.addGroup(QStringLiteral("Work"), false, Blacklist);
    model.addOrUpdateContact(QStringLiteral("Work"), Contact("a", StatusOnline));
    // The old name may be written in any case. Each member's group field follows the rename, and a
    // blank new name is rejected.
    ASSERT_TRUE(model.renameGroup(QStringLiteral("work"), QStringLiteral("Office")));
    EXPECT_EQ(model.groupNames(), QStringList({Home, "Office", Blacklist}));
    EXPECT_EQ(caption(QStringLiteral("Office")), QStringLiteral("Office [1/1]"));
    EXPECT_EQ(model.contact("a")->group, QStringLiteral("Office"));
    EXPECT_FALSE(model.renameGroup(QStringLiteral("Office"), QStringLiteral("  ")));
}

TEST_F(ContactListModelTest, DeletingAGroupMovesItsMembersToTheTarget)
{
    model.addGroup(QStringLiteral("Work"), false);
    model.addOrUpdateContact(Home, Contact("x", StatusOnline));
    model.addOrUpdateContact(Home, Contact("y", StatusOffline));
    model.addOrUpdateContact(QStringLiteral("Work"), Contact("a", StatusOffline));
    model.addOrUpdateContact(QStringLiteral("Work"), Contact("b", StatusOnline));
    model.addOrUpdateContact(QStringLiteral("Work"), Contact("c", StatusOnline));
    ASSERT_EQ(model.groupMembers(QStringLiteral("Work")), QStringList({"c", "b", "a"}));

    // deleteGroup fails for a system group, for a target that is the group itself in other letter
    // case, and for a missing target.
    EXPECT_FALSE(model.deleteGroup(Home, QStringLiteral("Work"))); // a system group stays
    EXPECT_FALSE(model.deleteGroup(QStringLiteral("Work"), QStringLiteral("work")));
    EXPECT_FALSE(model.deleteGroup(QStringLiteral("Work"), QStringLiteral("nowhere")));

    EXPECT_TRUE(model.deleteGroup(QStringLiteral("Work"), Home));
    EXPECT_FALSE(model.groupExists(QStringLiteral("Work")));
    // Members move in Work's order (c, b, a). Present c and then b each go to the head, giving b,
    // c, x, y, and absent a goes to the end. The count becomes 3/5.
    EXPECT_EQ(model.groupMembers(Home), QStringList({"b", "c", "x", "y", "a"}));
    EXPECT_EQ(caption(Home), QStringLiteral("我的联系人 [3/5]"));
    EXPECT_EQ(model.contact("a")->group, Home);
}

TEST_F(ContactListModelTest, MovingAndDeletingContactsKeepsEveryRowConsistent)
{
    // The filter and recent models are attached before any change, to show that they follow the
    // source model's updates.
    ContactFilterModel filter;
    filter.setSourceModel(&model);
    RecentContactsModel recent(model);
    model.addOrUpdateContact(Home, Contact("a", StatusOnline));
    model.addOrUpdateContact(Home, Contact("b", StatusOffline));
    ASSERT_TRUE(recent.addContact("a"));

    // The sign is matched without regard to case. Both group captions update their counts.
    model.moveContact("A", Blacklist);
    EXPECT_EQ(model.groupMembers(Blacklist), QStringList({"a"}));
    EXPECT_EQ(caption(Home), QStringLiteral("我的联系人 [0/1]"));
    EXPECT_EQ(caption(Blacklist), QStringLiteral("黑名单 [1/1]"));
    EXPECT_EQ(model.contactIndex("a").parent(), model.groupIndex(Blacklist));

    // A second row shares the contact's values; its own row stays where it was.
    model.addGroup(QStringLiteral("Friends"), false);
    // addContactToGroup adds a second row, marked by OwnRowRole being false. The contact's own row
    // stays under Blacklist, and a rename shows in both rows.
    ASSERT_TRUE(model.addContactToGroup(QStringLiteral("Friends"), "a"));
    EXPECT_EQ(model.groupMembers(QStringLiteral("Friends")), QStringList({"a"}));
    EXPECT_FALSE(model.index(0, 0, model.groupIndex("Friends")).data(ContactListModel::OwnRowRole).toBool());
    EXPECT_EQ(model.contactIndex("a").parent(), model.groupIndex(Blacklist));
    model.renameContact("a", QStringLiteral("Ann"));
    EXPECT_EQ(model.index(0, 0, model.groupIndex("Friends")).data().toString(), QStringLiteral("Ann"));

    QStringList removed;
    QObject::connect(&model, &ContactListModel::contactRemoved, [&](const QString& sign) { removed.append(sign); });
    // Deleting removes every row, emits contactRemoved once, and drops the contact from the recent
    // list and the filter. A second delete fails.
    ASSERT_TRUE(model.deleteContact("a"));
    EXPECT_FALSE(model.deleteContact("a"));
    EXPECT_EQ(removed, QStringList({"a"}));
    EXPECT_EQ(model.contact("a"), nullptr);
    EXPECT_TRUE(model.groupMembers(QStringLiteral("Friends")).isEmpty());
    EXPECT_EQ(recent.rowCount(), 0) << "gone from the recent list too";
    EXPECT_EQ(caption(Blacklist), QStringLiteral("黑名单 [0/0]"));
    EXPECT_EQ(filter.rowCount(filter.mapFromSource(model.groupIndex(Blacklist))), 0);

    // A group removed with the own row of a contact takes the contact along.
    model.moveContact("b", QStringLiteral("Friends"));
    model.removeGroup(QStringLiteral("Friends"));
    EXPECT_EQ(model.contact("b"), nullptr);
}

TEST_F(ContactListModelTest, SearchResultsShowTheMatchingContactsButNeverTheUser)
{
    ContactFilterModel filter;
    filter.setSourceModel(&model);
    ContactValues alice = Contact("a", StatusOnline, "Alice");
    alice.searchFields = {"Alice", "likes Tea"};
    model.addOrUpdateContact(Home, alice);
    model.addOrUpdateContact(Home, Contact("c", StatusOffline, "Carl"));
    ContactValues me = Contact("me", StatusOnline, "Me");
    me.searchFields = {"Me", "Tea for one"};
    model.addOrUpdateContact(Home, me);
    auto shown = [&] {
        QStringList names;
        const QModelIndex group = filter.mapFromSource(model.groupIndex(searchResultsGroupName));
        for (int row = 0; row < filter.rowCount(group); ++row)
            names.append(filter.index(row, 0, group).data().toString());
        return names;
    };

    // "ME" is taken as the user's sign without regard to case. The user's fields contain "Tea",
    // yet the user never appears in the results.
    model.showSearchGroup("ME");
    EXPECT_EQ(model.groupNames().last(), searchResultsGroupName);
    EXPECT_TRUE(model.isSystemGroup(searchResultsGroupName));
    // The key is a case-sensitive substring match on searchFields. "Tea" matches only "likes Tea",
    // "tea" matches nothing, and "a" matches "likes Tea" and "Carl".
    filter.setSearchKey(QStringLiteral("Tea"));
    EXPECT_EQ(shown(), QStringList({"Alice"}));
    // The caption in the filter counts only the rows shown.
    EXPECT_EQ(filter.mapFromSource(model.groupIndex(searchResultsGroupName)).data().toString(),
              QStringLiteral("搜索结果 [1/1]"));
    filter.setSearchKey(QStringLiteral("tea")); // letter case counts
    EXPECT_TRUE(shown().isEmpty());
    filter.setSearchKey(QStringLiteral("a"));
    EXPECT_EQ(shown(), QStringList({"Alice", "Carl"}));

    // The results follow the contacts: a new one that matches, a deleted one.
    model.addOrUpdateContact(Home, Contact("d", StatusOnline, "Dana"));
    // Dana matches "a" and is present, so she is shown first. Deleting Carl removes his result
    // row.
    EXPECT_EQ(shown(), QStringList({"Dana", "Alice", "Carl"}));
    model.deleteContact("c");
    EXPECT_EQ(shown(), QStringList({"Dana", "Alice"}));
    EXPECT_EQ(filter.mapFromSource(model.groupIndex(searchResultsGroupName)).data().toString(),
              QStringLiteral("搜索结果 [2/2]"));

    model.removeGroup(searchResultsGroupName);
    EXPECT_FALSE(model.groupExists(searchResultsGroupName));
    EXPECT_NE(model.contact("a"), nullptr) << "second rows only";
}

TEST_F(ContactListModelTest, OnlyOnlineHidesAbsentContactsUnlessTheirMessageWaits)
{
    ContactFilterModel filter;
    filter.setSourceModel(&model);
    model.addOrUpdateContact(Home, Contact("a", StatusOnline));
    model.addOrUpdateContact(Home, Contact("b", StatusOffline));
    model.addOrUpdateContact(Home, Contact("c", StatusInvisible));
    // Counts the rows the filter shows under Home.
    const auto shownRows = [&] { return filter.rowCount(filter.mapFromSource(model.groupIndex(Home))); };
    EXPECT_EQ(shownRows(), 3);
    filter.setOnlyOnline(true);
    // Only online a is shown, because invisible c counts as absent.
    EXPECT_EQ(shownRows(), 1);
    EXPECT_EQ(filter.mapFromSource(model.groupIndex(Home)).data().toString(), QStringLiteral("我的联系人 [1/3]"))
        << "the caption counts every member";
    // A waiting (flashing) contact is shown even though it is offline. Once c comes online, all
    // three are shown.
    model.setFlashing("b", true);
    EXPECT_EQ(shownRows(), 2);
    model.addOrUpdateContact(Home, Contact("c", StatusOnline));
    EXPECT_EQ(shownRows(), 3);
    filter.setOnlyOnline(false);
    EXPECT_EQ(shownRows(), 3);
}

TEST_F(ContactListModelTest, RecentContactsShareTheContactsValues)
{
    RecentContactsModel recent(model);
    model.addOrUpdateContact(Home, Contact("a", StatusOffline, "Ann"));
    model.addOrUpdateContact(Home, Contact("b", StatusOnline, "Bob"));
    // Adding a contact that is already there (in any case) or an unknown one fails. Present
    // contacts are listed first.
    EXPECT_TRUE(recent.addContact("a"));
    EXPECT_TRUE(recent.addContact("B"));
    EXPECT_FALSE(recent.addContact("b"));
    EXPECT_FALSE(recent.addContact("nobody"));
    EXPECT_EQ(recent.signs(), QStringList({"b", "a"})); // present first

    QList<int> changed;
    QObject::connect(&recent, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex&) { changed.append(from.row()); });
    // The update in the main model reaches the recent list as dataChanged on row 1, where a sits,
    // with the new name and presence.
    model.addOrUpdateContact(Home, Contact("a", StatusOnline, "Annie"));
    EXPECT_EQ(changed, QList<int>({1}));
    EXPECT_EQ(recent.index(1).data().toString(), QStringLiteral("Annie"));
    EXPECT_TRUE(recent.index(1).data(ContactListModel::PresentRole).toBool());

    // A removed contact can be added again.
    EXPECT_TRUE(recent.removeContact("a"));
    EXPECT_EQ(recent.signs(), QStringList({"b"}));
    EXPECT_TRUE(recent.addContact("a"));
}

TEST_F(ContactListModelTest, AWaitingContactJigglesInAnOpenGroupAndBlinksAClosedOne)
{
    model.addOrUpdateContact(Home, Contact("a", StatusOnline));
    QList<bool> flashing;
    // Emitted only when anyFlashing changes: once true here and once false at the end.
    QObject::connect(&model, &ContactListModel::flashingChanged, [&](bool any) { flashing.append(any); });
    const QModelIndex group = model.groupIndex(Home);
    auto blinkedOut = [&] { return group.data(ContactListModel::BlinkedOutRole).toBool(); };
    auto offset = [&] { return model.contactIndex("a").data(ContactListModel::FlashOffsetRole).toInt(); };
    EXPECT_FALSE(model.anyFlashing());

    model.setFlashing("A", true);
    EXPECT_TRUE(model.anyFlashing());
    EXPECT_EQ(flashing, QList<bool>({true}));

    // Collapsed: the caption blinks, the icon stays.
    bool expanded = false;
    // flashStep asks this predicate, for each group name, whether the group is expanded.
    const auto isExpanded = [&](const QString&) { return expanded; };
    // Collapsed, the caption toggles blinked out on each step, and the icon offset stays 0.
    model.flashStep(isExpanded);
    EXPECT_TRUE(blinkedOut());
    model.flashStep(isExpanded);
    EXPECT_FALSE(blinkedOut());
    EXPECT_EQ(offset(), 0);

    // Expanded: the icon cycles 0 -> -1 -> +1 -> 0 and the group stops blinking.
    model.flashStep(isExpanded);
    ASSERT_TRUE(blinkedOut());
    expanded = true;
    QList<int> offsets;
    for (int step = 0; step < 3; ++step) {
        model.flashStep(isExpanded);
        offsets.append(offset());
    }
    EXPECT_EQ(offsets, QList<int>({-1, 1, 0}));
    EXPECT_FALSE(blinkedOut());

    // A refresh with values that do not wait stops it all.
    model.flashStep(isExpanded);
    expanded = false;
    model.flashStep(isExpanded);
    // Values without flashing reset the offset and the blink, and anyFlashing becomes false.
    model.addOrUpdateContact(Home, Contact("a", StatusOnline));
    EXPECT_EQ(offset(), 0);
    EXPECT_FALSE(model.anyFlashing());
    EXPECT_EQ(flashing, QList<bool>({true, false}));
    EXPECT_FALSE(blinkedOut());
}

TEST_F(ContactListModelTest, TwoWaitingContactsInOneClosedGroupStillBlinkIt)
{
    model.addOrUpdateContact(Home, Contact("a", StatusOnline));
    model.addOrUpdateContact(Home, Contact("b", StatusOnline));
    model.setFlashing("a", true);
    model.setFlashing("b", true);
    const auto collapsed = [](const QString&) { return false; };
    // The blink toggles once per step for the group, not once per waiting member. Two toggles in
    // one step would cancel out.
    model.flashStep(collapsed);
    EXPECT_TRUE(model.groupIndex(Home).data(ContactListModel::BlinkedOutRole).toBool());
    model.flashStep(collapsed);
    EXPECT_FALSE(model.groupIndex(Home).data(ContactListModel::BlinkedOutRole).toBool());
}

TEST_F(ContactListModelTest, AContactIsDraggedAsItsSignAndDroppedOnlyOnGroups)
{
    model.addOrUpdateContact(Home, Contact("a", StatusOnline));
    // Dragging a contact yields mime data carrying its sign. A group row yields none.
    std::unique_ptr<QMimeData> mime(model.mimeData({model.contactIndex("a")}));
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(ContactListModel::draggedSign(mime.get()), QStringLiteral("a"));
    EXPECT_TRUE(model.flags(model.contactIndex("a")) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(model.flags(model.groupIndex(Blacklist)) & Qt::ItemIsDropEnabled);
    // The search results group accepts no drops, although the other groups do.
    model.showSearchGroup(QString());
    EXPECT_FALSE(model.flags(model.groupIndex(searchResultsGroupName)) & Qt::ItemIsDropEnabled);
    EXPECT_EQ(model.mimeData({model.groupIndex(Home)}), nullptr);
}

} // namespace

} // namespace telmir
