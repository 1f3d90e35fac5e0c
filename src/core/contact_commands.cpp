#include "contact_commands.h"

#include "core/services.h"
#include "store/contact_store.h"

bool MoveContactToGroup(const QString& sign, const QString& group)
{
    TContactRecord record;
    if (!Users().Get(sign, record))
        return false;
    record.SetGroupName(group);
    return Users().Update(record);
}

QString ToggleBlacklist(const QString& sign)
{
    TContactRecord record;
    if (!Users().Get(sign, record))
        return {};
    const bool blacklisted = record.GroupName().compare(BlacklistGroupName, Qt::CaseInsensitive) == 0;
    const QString group = blacklisted ? DefaultGroupName : BlacklistGroupName;
    record.SetGroupName(group);
    Users().Update(record);
    return group;
}

bool DeleteContact(const QString& sign) { return Users().Delete(sign); }

bool IsSystemGroup(const QString& group)
{
    for (const QString& name : {DefaultGroupName, BlacklistGroupName, SearchResultsGroupName})
        if (group.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool RenameContactGroup(const QString& oldName, const QString& newName)
{
    if (newName.compare(SearchResultsGroupName, Qt::CaseInsensitive) == 0)
        return false;
    Users().RenameGroup(oldName, newName);
    return true;
}

void DeleteContactGroup(const QString& group) { Users().RenameGroup(group, DefaultGroupName); }
