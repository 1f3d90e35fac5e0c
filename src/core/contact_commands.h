#pragma once
#include <QString>
#include <QStringList>

namespace telmir {

// Contact and group commands shared by the desktop windows and the console. They change the
// contact store only; nothing is sent to the peers.

inline const QString searchResultsGroupName = QStringLiteral("搜索结果");

// Moves the contact into the group; false when the contact is unknown.
bool moveContactToGroup(const QString& sign, const QString& group);
// Into "黑名单", or back to "我的联系人" when it is there already. Returns the new group, or
// empty when the contact is unknown.
QString toggleBlacklist(const QString& sign);
// Removes the contact from the contact store (its history stays).
bool deleteContact(const QString& sign);

// True for the groups whose name and existence are fixed.
bool isSystemGroup(const QString& group);
// Renames a group in every record of it. The name of the search results may not be taken:
// false then, with nothing changed.
bool renameContactGroup(const QString& oldName, const QString& newName);
// Moves every member of the group to "我的联系人".
void deleteContactGroup(const QString& group);

// The display name the user gave the contact; false when the contact is unknown.
bool renameContact(const QString& sign, const QString& nickName);
// Whether the contact sees the user online while the user is invisible.
bool setVisibleWhenInvisible(const QString& sign, bool visible);

class ContactRecord;

// The texts of a record that a search looks in: user id, name, sex, age, constellation,
// signature, memo, address, telephone, mobile, messenger account, mail.
QStringList searchFields(const ContactRecord& record);

// The signs of the contacts, other than the user, of which a text field (user id, name, sex,
// age, constellation, signature, memo, address, telephone, mobile, messenger account, mail)
// holds the key, letter case kept, in store order. An empty key finds nothing.
QStringList searchContacts(const QString& key);

} // namespace telmir
