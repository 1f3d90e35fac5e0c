#pragma once
#include "store/contact_record.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;

namespace telmir {

// Online and away contacts are present; invisible ones look offline.
inline bool isPresent(int status) { return status == StatusOnline || status == StatusAway; }

// What the contact lists show of one contact; the owner fills it from the contact record.
struct ContactValues {
    QString sign;
    int status = StatusOffline;
    QString nickName;
    int sex = 0; // 1 = female
    QString signing;
    bool flashing = false;    // a message of the contact waits
    QStringList searchFields; // the record's texts a search looks in
};

// The contacts and groups of the contact tree: groups at the top level, captioned with their
// name and their counts of present and all members; contacts below them, present ones first
// (the latest arrival at the head), absent ones after. A contact may have a second row in
// another group (the search results) sharing its values. The model only holds what the lists
// show: the owner writes the contact store and then tells the model.
class ContactListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // Kind
        SignRole,                    // a contact's sign
        GroupNameRole,               // a group's name; for a contact, the name of its own group
        StatusRole,
        SexRole,
        SigningRole,
        PresentRole,
        FlashingRole,
        FlashOffsetRole, // the contact's icon displacement: -1, 0 or +1 pixel
        BlinkedOutRole,  // a collapsed group with a waiting member hides its caption now
        SystemGroupRole,
        OnlineCountRole,
        TotalCountRole,
        SearchFieldsRole,
        OwnRowRole, // the contact's row in its own group (not a second row)
    };
    enum Kind { GroupKind = 1, ContactKind = 2 };
    static constexpr int NewGroupNumbers = 1000;
    // Dragged contacts travel as their sign.
    static inline const QString contactMimeType = QStringLiteral("application/x-telmir-contact");

    struct Contact {
        ContactValues values;
        QString group; // the name of its own group
        int flashOffset = 0;
    };

    explicit ContactListModel(QObject* parent = nullptr);
    ~ContactListModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    static QString groupCaption(const QString& name, int online, int total);
    static QString draggedSign(const QMimeData* mime);

    // ---- groups ----
    // Fails when a group of exactly this name exists. Inserted before the group named
    // `before`, or appended.
    bool addGroup(const QString& name, bool system, const QString& before = {});
    // The first "新建组 n" that is not a group name yet.
    QString freeGroupName() const;
    bool groupExists(const QString& name) const;  // letter case ignored here and below
    QString groupName(const QString& name) const; // as the group spells it; empty when none
    QStringList groupNames() const;
    bool isSystemGroup(const QString& name) const;
    QModelIndex groupIndex(const QString& name) const;
    // The signs of the group's rows, in order.
    QStringList groupMembers(const QString& name) const;
    // The group and its own members take the new name (no rules checked here).
    bool renameGroup(const QString& oldName, const QString& newName);
    // Moves the members to the target (present ones to its head) and removes the group;
    // nothing for a system group, a missing one or the same name.
    bool deleteGroup(const QString& name, const QString& target);
    // Removes the group with its rows; contacts whose own row goes with it leave the model.
    void removeGroup(const QString& name);
    // The search results: a system group at the end with a second row of every contact other
    // than `excludedSign`, including those added later; a filter shows the ones that match.
    void showSearchGroup(const QString& excludedSign);

    // ---- contacts ----
    // Adds the contact to the group, or refreshes it where it is (a change between present
    // and absent moves it to the head or the end). False when the group does not exist.
    bool addOrUpdateContact(const QString& group, const ContactValues& values);
    // A second row of an existing contact in another group.
    bool addContactToGroup(const QString& group, const QString& sign);
    void moveContact(const QString& sign, const QString& group);
    bool deleteContact(const QString& sign);
    bool renameContact(const QString& sign, const QString& nickName);
    void setFlashing(const QString& sign, bool on);
    bool anyFlashing() const { return anyFlashing_; }
    // One step of the waiting animation: a waiting contact jiggles in an expanded group, and
    // a collapsed group with a waiting member blinks.
    void flashStep(const std::function<bool(const QString& group)>& expanded);
    const Contact* contact(const QString& sign) const;
    QModelIndex contactIndex(const QString& sign) const; // its row in its own group
    QStringList contactSigns() const;                    // in the order they came
    void clear();

signals:
    // A contact's values changed (also its icon displacement).
    void contactChanged(const QString& sign);
    void contactRemoved(const QString& sign);
    void flashingChanged(bool anyFlashing);

private:
    struct Group;
    struct Row {
        Contact* contact;
        Group* group;
    };
    struct Group {
        QString name;
        bool system = false;
        int online = 0;
        int total = 0;
        bool blinking = false;
        int blinkPhase = 0;
        std::vector<std::unique_ptr<Row>> rows;
    };

    Group* findGroup(const QString& name) const;
    Group* groupOf(const QModelIndex& index) const; // for a group index
    Row* rowOf(const QModelIndex& index) const;     // for a contact index
    Contact* findContact(const QString& sign) const;
    Row* ownRow(const Contact* contact) const;
    int groupPosition(const Group* group) const;
    int rowPosition(const Row* row) const;
    QModelIndex indexOf(const Group* group) const;
    QModelIndex indexOf(const Row* row) const;
    void insertRow(std::unique_ptr<Row> row, Group* group);
    std::unique_ptr<Row> takeRow(Row* row);
    void moveRow(Row* row, Group* target);
    void recount(Group* group);
    void contactRowsChanged(const Contact* contact);
    void updateAnyFlashing();

    std::vector<std::unique_ptr<Group>> groups_; // in display order
    std::vector<std::unique_ptr<Contact>> contacts_;
    QHash<QString, Contact*> contactsByKey_; // by lower-case sign
    QString searchExcluded_;
    bool anyFlashing_ = false;
};

} // namespace telmir
