/*
 * Holds the contact tree as groups at the top level and contact rows beneath them, bracketing
 * every change with begin and end calls so attached views and proxies stay in step. Contacts are
 * owned once in contacts_ and looked up by lower-case sign. Each Group owns its Row objects, and a
 * Row points to a contact and to its group, so one contact may appear in several groups while
 * ownRow picks the row in the group its record names. Public operations reuse insertRow, takeRow
 * and moveRow for structure, then call recount to refresh the cached caption counts, and emit
 * contactChanged, contactRemoved or flashingChanged for listeners outside the view.
 */
#include "contact_list_model.h"

#include "core/contact_commands.h"

#include <QMimeData>
#include <algorithm>

namespace telmir {

namespace {

// Used for look-ups that ignore letter case, such as findGroup and the check against the search
// exclusion.
bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Lowering the sign makes contactsByKey_ hits independent of case, so "Ann" and "ann" are one
// contact.
QString key(const QString& sign) { return sign.toLower(); }

} // namespace

ContactListModel::ContactListModel(QObject* parent) : QAbstractItemModel(parent) { }

ContactListModel::~ContactListModel() = default;

QString ContactListModel::groupCaption(const QString& name, int online, int total)
{
    // For example, name "Friends" with 3 present of 10 members gives "Friends [3/10]".
    return QStringLiteral("%1 [%2/%3]").arg(name).arg(online).arg(total);
}

// ---- the tree structure ----

ContactListModel::Group* ContactListModel::groupOf(const QModelIndex& index) const
{
    // A group index carries a null internal pointer and a contact index carries its Group, which
    // is how the two kinds are told apart; the row bound keeps a stale index from reading past
    // groups_.
    if (!index.isValid() || index.internalPointer() || index.row() < 0 || index.row() >= int(groups_.size()))
        return nullptr;
    return groups_[std::size_t(index.row())].get();
}

ContactListModel::Row* ContactListModel::rowOf(const QModelIndex& index) const
{
    // A contact index stores its owning Group as the internal pointer, so its row number is looked
    // up in that group's rows.
    if (!index.isValid() || !index.internalPointer())
        return nullptr;
    const auto* group = static_cast<const Group*>(index.internalPointer());
    if (index.row() < 0 || index.row() >= int(group->rows.size()))
        return nullptr;
    return group->rows[std::size_t(index.row())].get();
}

int ContactListModel::groupPosition(const Group* group) const
{
    // Linear search, returning -1 when the group is no longer held.
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].get() == group)
            return int(i);
    return -1;
}

int ContactListModel::rowPosition(const Row* row) const
{
    const auto& rows = row->group->rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get() == row)
            return int(i);
    return -1;
}

QModelIndex ContactListModel::indexOf(const Group* group) const
{
    const int position = group ? groupPosition(group) : -1;
    // Group indexes get a null internal pointer, matching the tests in groupOf and parent().
    return position < 0 ? QModelIndex() : createIndex(position, 0, nullptr);
}

QModelIndex ContactListModel::indexOf(const Row* row) const
{
    const int position = row ? rowPosition(row) : -1;
    // The row's group becomes the internal pointer so that parent() and rowOf can find it again.
    return position < 0 ? QModelIndex() : createIndex(position, 0, row->group);
}

QModelIndex ContactListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(groups_.size()) ? createIndex(row, 0, nullptr) : QModelIndex();
    const Group* group = groupOf(parent);
    // Only group indexes have children; a contact index yields no child index.
    if (!group || row >= int(group->rows.size()))
        return {};
    return createIndex(row, 0, group);
}

QModelIndex ContactListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !child.internalPointer())
        return {};
    // A contact's parent is its group's index; a group's parent is the invisible root.
    return indexOf(static_cast<const Group*>(child.internalPointer()));
}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(groups_.size());
    const Group* group = groupOf(parent);
    return group ? int(group->rows.size()) : 0;
}

int ContactListModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (const Group* group = groupOf(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return groupCaption(group->name, group->online, group->total);
        case Qt::EditRole:
        case GroupNameRole:
            return group->name;
        case KindRole:
            return int(GroupKind);
        case SystemGroupRole:
            return group->system;
        case OnlineCountRole:
            return group->online;
        case TotalCountRole:
            return group->total;
        case BlinkedOutRole:
            // Phase 1 of a blinking group is the moment its caption is hidden.
            return group->blinking && group->blinkPhase == 1;
        default:
            return {};
        }
    }
    const Row* row = rowOf(index);
    if (!row)
        return {};
    const Contact& contact = *row->contact;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return contact.values.nickName;
    case KindRole:
        return int(ContactKind);
    case SignRole:
        return contact.values.sign;
    case GroupNameRole:
        return contact.group;
    case StatusRole:
        return contact.values.status;
    case SexRole:
        return contact.values.sex;
    case SigningRole:
        return contact.values.signing;
    case PresentRole:
        return isPresent(contact.values.status);
    case FlashingRole:
        return contact.values.flashing;
    case FlashOffsetRole:
        return contact.flashOffset;
    case SearchFieldsRole:
        return contact.values.searchFields;
    case OwnRowRole:
        // True only for the row in the group the contact's record names, so a second row such as a
        // search result can be told apart.
        return ownRow(&contact) == row;
    default:
        return {};
    }
}

Qt::ItemFlags ContactListModel::flags(const QModelIndex& index) const
{
    if (const Group* group = groupOf(index)) {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!group->system)
            flags |= Qt::ItemIsEditable;
        // Contacts cannot be dropped into the search results, though their rows there can still be
        // dragged out.
        if (group->name != searchResultsGroupName)
            flags |= Qt::ItemIsDropEnabled;
        return flags;
    }
    if (rowOf(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    return Qt::NoItemFlags;
}

QStringList ContactListModel::mimeTypes() const { return {contactMimeType}; }

QMimeData* ContactListModel::mimeData(const QModelIndexList& indexes) const
{
    // Only the first contact row among the indexes is packed and group indexes are skipped; null
    // comes back when there is no contact row.
    for (const QModelIndex& index : indexes) {
        if (const Row* row = rowOf(index)) {
            auto* mime = new QMimeData;
            mime->setData(contactMimeType, row->contact->values.sign.toUtf8());
            return mime;
        }
    }
    return nullptr;
}

QString ContactListModel::draggedSign(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(contactMimeType))
        return {};
    return QString::fromUtf8(mime->data(contactMimeType));
}

// ---- look-ups ----

ContactListModel::Group* ContactListModel::findGroup(const QString& name) const
{
    for (const auto& group : groups_)
        if (sameText(group->name, name))
            return group.get();
    return nullptr;
}

ContactListModel::Contact* ContactListModel::findContact(const QString& sign) const
{
    // Blank or whitespace-only signs are rejected before the hash is consulted.
    if (sign.trimmed().isEmpty())
        return nullptr;
    return contactsByKey_.value(key(sign), nullptr);
}

ContactListModel::Row* ContactListModel::ownRow(const Contact* contact) const
{
    // The own row is the one in the group named by contact->group; null when that group is
    // missing.
    const Group* group = findGroup(contact->group);
    if (!group)
        return nullptr;
    for (const auto& row : group->rows)
        if (row->contact == contact)
            return row.get();
    return nullptr;
}

bool ContactListModel::groupExists(const QString& name) const { return findGroup(name) != nullptr; }

QString ContactListModel::groupName(const QString& name) const
{
    const Group* group = findGroup(name);
    return group ? group->name : QString();
}

QStringList ContactListModel::groupNames() const
{
    QStringList names;
    for (const auto& group : groups_)
        names.append(group->name);
    return names;
}

bool ContactListModel::isSystemGroup(const QString& name) const
{
    const Group* group = findGroup(name);
    return group && group->system;
}

QModelIndex ContactListModel::groupIndex(const QString& name) const { return indexOf(findGroup(name)); }

QStringList ContactListModel::groupMembers(const QString& name) const
{
    QStringList signs;
    if (const Group* group = findGroup(name))
        for (const auto& row : group->rows)
            signs.append(row->contact->values.sign);
    return signs;
}

const ContactListModel::Contact* ContactListModel::contact(const QString& sign) const { return findContact(sign); }

QModelIndex ContactListModel::contactIndex(const QString& sign) const
{
    const Contact* contact = findContact(sign);
    return contact ? indexOf(ownRow(contact)) : QModelIndex();
}

QStringList ContactListModel::contactSigns() const
{
    QStringList signs;
    for (const auto& contact : contacts_)
        signs.append(contact->values.sign);
    return signs;
}

// ---- changes of rows ----

void ContactListModel::insertRow(std::unique_ptr<Row> row, Group* group)
{
    // Present contacts go to the head, absent ones to the end.
    row->group = group;
    // For example, a present contact entering a group of 4 lands at 0 as the new head, while an
    // absent one lands at 4, after the others.
    const int position = isPresent(row->contact->values.status) ? 0 : int(group->rows.size());
    beginInsertRows(indexOf(group), position, position);
    group->rows.insert(group->rows.begin() + position, std::move(row));
    endInsertRows();
}

std::unique_ptr<ContactListModel::Row> ContactListModel::takeRow(Row* row)
{
    Group* group = row->group;
    // The row must still be in row->group; its position there is what begin/endRemoveRows report.
    const int position = rowPosition(row);
    beginRemoveRows(indexOf(group), position, position);
    std::unique_ptr<Row> taken = std::move(group->rows[std::size_t(position)]);
    group->rows.erase(group->rows.begin() + position);
    endRemoveRows();
    return taken;
}

void ContactListModel::moveRow(Row* row, Group* target)
{
    // Present: to the head of the target; absent: to its end. Within one group this moves a
    // contact that came or went.
    Group* source = row->group;
    const int from = rowPosition(row);
    const bool present = isPresent(row->contact->values.status);
    int to = present ? 0 : int(target->rows.size());
    // Qt rejects a move whose destination equals the source row or the one after it within the
    // same parent, and both mean no change, so this returns early.
    if (source == target && (to == from || to == from + 1))
        return; // already there
    const QModelIndex sourceIndex = indexOf(source);
    const QModelIndex targetIndex = indexOf(target);
    beginMoveRows(sourceIndex, from, from, targetIndex, to);
    std::unique_ptr<Row> taken = std::move(source->rows[std::size_t(from)]);
    source->rows.erase(source->rows.begin() + from);
    // Qt counts the destination before the removal. For example, when an absent row at 2 moves to
    // the end of its group of 5, beginMoveRows gets 5, then 4 rows remain after the erase and the
    // row is inserted at 4.
    if (source == target && to > from)
        --to;
    taken->group = target;
    target->rows.insert(target->rows.begin() + to, std::move(taken));
    endMoveRows();
}

void ContactListModel::recount(Group* group)
{
    if (!group)
        return;
    const int total = int(group->rows.size());
    const int online = int(std::count_if(group->rows.begin(), group->rows.end(),
                                         [](const auto& row) { return isPresent(row->contact->values.status); }));
    // Captions only change with the counts, so unchanged groups emit nothing.
    if (total == group->total && online == group->online)
        return;
    group->total = total;
    group->online = online;
    const QModelIndex index = indexOf(group);
    emit dataChanged(index, index);
}

void ContactListModel::contactRowsChanged(const Contact* contact)
{
    // Every row of the contact, its own and any second one, is refreshed because they share its
    // values.
    for (const auto& group : groups_)
        for (const auto& row : group->rows)
            if (row->contact == contact) {
                const QModelIndex index = indexOf(row.get());
                emit dataChanged(index, index);
            }
    emit contactChanged(contact->values.sign);
}

void ContactListModel::updateAnyFlashing()
{
    const bool any = std::any_of(contacts_.begin(), contacts_.end(),
                                 [](const auto& contact) { return contact->values.flashing; });
    // Only a change of the any-waiting state is acted on and signalled.
    if (any == anyFlashing_)
        return;
    anyFlashing_ = any;
    // With no one waiting, each blinking group is set back to visible so that no caption stays
    // hidden at phase 1.
    if (!any) {
        for (const auto& group : groups_) {
            if (group->blinking || group->blinkPhase) {
                group->blinking = false;
                group->blinkPhase = 0;
                const QModelIndex index = indexOf(group.get());
                emit dataChanged(index, index);
            }
        }
    }
    emit flashingChanged(any);
}

// ---- groups ----

bool ContactListModel::addGroup(const QString& name, bool system, const QString& before)
{
    // Exact-text comparison, so a name differing only in letter case is added as a new group.
    for (const auto& group : groups_)
        if (group->name == name)
            return false;
    auto group = std::make_unique<Group>();
    group->name = name;
    group->system = system;
    int position = int(groups_.size());
    if (!before.isEmpty()) {
        // With several groups of the name `before`, the last one wins; an unknown name leaves the
        // group appended.
        for (std::size_t i = 0; i < groups_.size(); ++i)
            if (groups_[i]->name == before)
                position = int(i);
    }
    beginInsertRows(QModelIndex(), position, position);
    Group* added = group.get();
    groups_.insert(groups_.begin() + position, std::move(group));
    endInsertRows();
    // The search results take every contact added while they show.
    if (name == searchResultsGroupName)
        for (const auto& contact : contacts_)
            if (!sameText(contact->values.sign, searchExcluded_))
                insertRow(std::make_unique<Row>(Row {contact.get(), added}), added);
    recount(added);
    return true;
}

QString ContactListModel::freeGroupName() const
{
    QString name;
    // Tries "新建组 1", "新建组 2" and so on in turn, stopping at the first one not taken, compared
    // without letter case.
    for (int number = 1; number <= NewGroupNumbers; ++number) {
        name = QStringLiteral("新建组 %1").arg(number);
        if (!groupExists(name))
            break;
    }
    return name;
}

bool ContactListModel::renameGroup(const QString& oldName, const QString& newName)
{
    Group* group = findGroup(oldName);
    if (!group || newName.trimmed().isEmpty())
        return false;
    // The old spelling is kept so that members are matched on what their records held.
    const QString previous = group->name;
    group->name = newName;
    for (const auto& contact : contacts_)
        if (contact->group == previous) {
            contact->group = newName;
            emit contactChanged(contact->values.sign);
        }
    const QModelIndex index = indexOf(group);
    emit dataChanged(index, index);
    return true;
}

bool ContactListModel::deleteGroup(const QString& name, const QString& targetName)
{
    // A group cannot be merged into itself, whatever the letter case.
    if (name.trimmed().isEmpty() || targetName.trimmed().isEmpty() || sameText(name, targetName))
        return false;
    Group* target = findGroup(targetName);
    Group* group = findGroup(name);
    if (!target || !group || group->system)
        return false;
    // members in their order: present ones to the head of the target, absent ones to its end.
    std::vector<Row*> members;
    // Copied first because moveRow erases from group->rows while the loop runs.
    for (const auto& row : group->rows)
        members.push_back(row.get());
    for (Row* row : members) {
        // Second rows are left in place and go with the group.
        if (ownRow(row->contact) != row)
            continue;
        row->contact->group = target->name;
        moveRow(row, target);
        emit contactChanged(row->contact->values.sign);
    }
    // Called with the group's own spelling so that the exact comparison with
    // searchResultsGroupName inside removeGroup sees it.
    removeGroup(group->name); // second rows of other contacts go with it
    recount(target);
    return true;
}

void ContactListModel::removeGroup(const QString& name)
{
    Group* group = findGroup(name);
    if (!group)
        return;
    const int position = groupPosition(group);
    std::vector<Contact*> leaving;
    // Collected before the group is erased, because ownRow has to find the group by name to
    // answer.
    for (const auto& row : group->rows)
        if (ownRow(row->contact) == row.get())
            leaving.push_back(row->contact);
    beginRemoveRows(QModelIndex(), position, position);
    std::unique_ptr<Group> removed = std::move(groups_[std::size_t(position)]);
    groups_.erase(groups_.begin() + position);
    endRemoveRows();
    if (name == searchResultsGroupName)
        searchExcluded_.clear();
    // Contacts whose own row went with the group leave the lists entirely.
    for (Contact* contact : leaving)
        deleteContact(contact->values.sign);
    // Deleting contacts also takes their second rows from other groups, so each remaining group is
    // recounted.
    for (const auto& other : groups_)
        recount(other.get());
}

void ContactListModel::showSearchGroup(const QString& excludedSign)
{
    // Removing first lets addGroup succeed and refill the group under the new exclusion.
    removeGroup(searchResultsGroupName);
    searchExcluded_ = excludedSign;
    addGroup(searchResultsGroupName, true);
}

// ---- contacts ----

bool ContactListModel::addOrUpdateContact(const QString& groupName, const ContactValues& values)
{
    Group* group = nullptr;
    // Exact match on the name, unlike findGroup.
    for (const auto& any : groups_)
        if (any->name == groupName)
            group = any.get();
    if (!group || values.sign.trimmed().isEmpty())
        return false;
    Contact* contact = findContact(values.sign);
    if (!contact) {
        auto created = std::make_unique<Contact>();
        contact = created.get();
        contact->values = values;
        contact->group = group->name;
        contacts_.push_back(std::move(created));
        contactsByKey_.insert(key(values.sign), contact);
        insertRow(std::make_unique<Row>(Row {contact, group}), group);
        recount(group);
        Group* results = findGroup(searchResultsGroupName);
        // A new contact also gets a second row in the search results, unless the results are its
        // own group or it is the excluded sign.
        if (results && results != group && !sameText(values.sign, searchExcluded_)) {
            insertRow(std::make_unique<Row>(Row {contact, results}), results);
            recount(results);
        }
        updateAnyFlashing();
        return true;
    }
    const bool wasPresent = isPresent(contact->values.status);
    const QString sign = contact->values.sign;
    contact->values = values;
    // The look-up key ignores case, so an update spelled differently keeps the first spelling, and
    // the key in contactsByKey_ stays valid.
    contact->values.sign = sign; // the first spelling stays
    // Any update restarts the jiggle from the resting position.
    contact->flashOffset = 0;
    if (wasPresent != isPresent(values.status))
        if (Row* own = ownRow(contact))
            moveRow(own, own->group); // the contact stays in its group
    contactRowsChanged(contact);
    // Any group holding a row of the contact may change its present count.
    for (const auto& any : groups_)
        recount(any.get());
    updateAnyFlashing();
    return true;
}

bool ContactListModel::addContactToGroup(const QString& groupName, const QString& sign)
{
    Group* group = nullptr;
    for (const auto& any : groups_)
        if (any->name == groupName)
            group = any.get();
    Contact* contact = findContact(sign);
    if (!group || !contact)
        return false;
    // The contact's record keeps naming its own group, so this row counts as a second row.
    insertRow(std::make_unique<Row>(Row {contact, group}), group);
    recount(group);
    return true;
}

void ContactListModel::moveContact(const QString& sign, const QString& groupName)
{
    if (sign.trimmed().isEmpty() || groupName.trimmed().isEmpty())
        return;
    Contact* contact = findContact(sign);
    Group* target = findGroup(groupName);
    Row* own = contact ? ownRow(contact) : nullptr;
    // Nothing happens unless the contact, the target and the contact's own row are all found.
    if (!contact || !target || !own)
        return;
    Group* source = own->group;
    contact->group = target->name;
    moveRow(own, target);
    // Both groups are recounted because one lost a member and the other gained one.
    recount(source);
    recount(target);
    emit contactChanged(contact->values.sign);
}

bool ContactListModel::deleteContact(const QString& sign)
{
    Contact* contact = findContact(sign);
    if (!contact)
        return false;
    // Every row of the contact goes, its own and any second one.
    for (const auto& group : groups_) {
        bool changed = false;
        // Walks backwards so that erasing a row does not shift the rows still to visit.
        for (std::size_t i = group->rows.size(); i-- > 0;) {
            if (group->rows[i]->contact == contact) {
                takeRow(group->rows[i].get());
                changed = true;
            }
        }
        if (changed)
            recount(group.get());
    }
    // The sign is copied before the erase below destroys the Contact.
    const QString removed = contact->values.sign;
    contactsByKey_.remove(key(removed));
    // contacts_ and contactsByKey_ are added to, removed from and cleared together, so the pointer
    // found through the hash is in contacts_.
    contacts_.erase(
        std::find_if(contacts_.begin(), contacts_.end(), [&](const auto& any) { return any.get() == contact; }));
    emit contactRemoved(removed);
    updateAnyFlashing();
    return true;
}

bool ContactListModel::renameContact(const QString& sign, const QString& nickName)
{
    Contact* contact = findContact(sign);
    if (!contact)
        return false;
    contact->values.nickName = nickName;
    contactRowsChanged(contact);
    return true;
}

void ContactListModel::setFlashing(const QString& sign, bool on)
{
    Contact* contact = findContact(sign);
    if (!contact)
        return;
    contact->values.flashing = on;
    // Starting and stopping both reset the jiggle to the resting position.
    contact->flashOffset = 0;
    contactRowsChanged(contact);
    updateAnyFlashing();
}

void ContactListModel::flashStep(const std::function<bool(const QString& group)>& expanded)
{
    for (const auto& group : groups_) {
        std::vector<Row*> waiting;
        for (const auto& row : group->rows)
            if (row->contact->values.flashing && ownRow(row->contact) == row.get())
                waiting.push_back(row.get());
        const bool wasBlinkedOut = group->blinking && group->blinkPhase == 1;
        if (waiting.empty()) {
            // A group stops blinking as soon as no member waits any more.
            group->blinking = false;
            group->blinkPhase = 0;
        } else if (expanded && expanded(group->name)) {
            group->blinking = false;
            group->blinkPhase = 0;
            for (Row* row : waiting) {
                int& offset = row->contact->flashOffset;
                // The offset cycles from 0 to -1, then to +1, then back to 0, one step per call.
                offset = offset == 0 ? -1 : offset == -1 ? 1 : 0;
                contactRowsChanged(row->contact);
            }
        } else {
            group->blinking = true;
            // Toggles between 0 and 1; at 1 the caption is blinked out.
            group->blinkPhase ^= 1;
        }
        // Views are told only when the hidden state of the caption flips.
        if (wasBlinkedOut != (group->blinking && group->blinkPhase == 1)) {
            const QModelIndex index = indexOf(group.get());
            emit dataChanged(index, index);
        }
    }
}

void ContactListModel::clear()
{
    beginResetModel();
    // Signs are taken before the lists are emptied so that contactRemoved can be sent for each one
    // after the reset.
    const QStringList removed = contactSigns();
    groups_.clear();
    contacts_.clear();
    contactsByKey_.clear();
    searchExcluded_.clear();
    endResetModel();
    for (const QString& sign : removed)
        emit contactRemoved(sign);
    // Resets anyFlashing_ to false and signals it if contacts were waiting.
    updateAnyFlashing();
}

} // namespace telmir
