/*
 * Contact and group commands over the store reached through users(). Single-record changes go
 * through modify, whose result says whether the sign was found. Group renames and deletions go
 * through renameGroup, and searches read allRecords.
 */
#include "contact_commands.h"

#include "codec/share.h"
#include "core/service_registry.h"
#include "store/contact_store.h"

namespace telmir {

// Every change is made inside the store's lock, so a record that a protocol handler updates
// at the same moment loses neither change.

bool moveContactToGroup(const QString& sign, const QString& group)
{
    return users().modify(sign, [&](ContactRecord& record) { record.setGroupName(group); });
}

QString toggleBlacklist(const QString& sign)
{
    QString group;
    users().modify(sign, [&](ContactRecord& record) {
        // Blacklist membership is read from the group name ignoring letter case. The group stays
        // empty when modify finds no record, and that empty value is what the caller gets.
        const bool blacklisted = record.groupName().compare(blacklistGroupName, Qt::CaseInsensitive) == 0;
        group = blacklisted ? defaultGroupName : blacklistGroupName;
        record.setGroupName(group);
    });
    return group;
}

bool deleteContact(const QString& sign) { return users().remove(sign); }

bool isSystemGroup(const QString& group)
{
    // The names are compared ignoring letter case, so any spelling of a fixed group counts.
    for (const QString& name : {defaultGroupName, blacklistGroupName, searchResultsGroupName})
        if (group.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool renameContactGroup(const QString& oldName, const QString& newName)
{
    // Only the search results name is refused as the new name; the other fixed names are not
    // checked here.
    if (newName.compare(searchResultsGroupName, Qt::CaseInsensitive) == 0)
        return false;
    users().renameGroup(oldName, newName);
    return true;
}

// Deleting a group is a rename to the default group, so its members stay in the store.
void deleteContactGroup(const QString& group) { users().renameGroup(group, defaultGroupName); }

bool renameContact(const QString& sign, const QString& nickName)
{
    return users().modify(sign, [&](ContactRecord& record) { record.setNickName(nickName); });
}

bool setVisibleWhenInvisible(const QString& sign, bool visible)
{
    return users().modify(sign, [&](ContactRecord& record) { record.setVisibleWhenInvisible(visible); });
}

QStringList searchFields(const ContactRecord& record)
{
    return {record.userId(),        record.nickName(),      record.sex(),   record.age(),
            record.constellation(), record.signing(),       record.memo(),  record.address(),
            record.phone(),         record.communication(), record.qqMsn(), record.email()};
}

namespace {

bool matchesSearch(const ContactRecord& record, const QString& key)
{
    for (const QString& field : searchFields(record))
        if (field.contains(key, Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace

QStringList searchContacts(const QString& key)
{
    QStringList signs;
    if (key.isEmpty())
        return signs;
    for (const ContactRecord& record : users().allRecords())
        if (!record.hasSign(ownSign) && matchesSearch(record, key))
            signs.append(record.userSign());
    return signs;
}

} // namespace telmir
