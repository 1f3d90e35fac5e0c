#include "contact_commands.h"

#include "codec/share.h"
#include "core/services.h"
#include "store/contact_store.h"

// Every change is made inside the store's lock, so a record that a protocol handler updates
// at the same moment loses neither change.

bool MoveContactToGroup(const QString& sign, const QString& group)
{
    return Users().Modify(sign, [&](TContactRecord& record) { record.SetGroupName(group); });
}

QString ToggleBlacklist(const QString& sign)
{
    QString group;
    Users().Modify(sign, [&](TContactRecord& record) {
        const bool blacklisted = record.GroupName().compare(BlacklistGroupName, Qt::CaseInsensitive) == 0;
        group = blacklisted ? DefaultGroupName : BlacklistGroupName;
        record.SetGroupName(group);
    });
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

bool RenameContact(const QString& sign, const QString& nickName)
{
    return Users().Modify(sign, [&](TContactRecord& record) { record.SetNickName(nickName); });
}

bool SetVisibleWhenInvisible(const QString& sign, bool visible)
{
    return Users().Modify(sign, [&](TContactRecord& record) { record.SetVisibleWhenInvisible(visible); });
}

bool SetOwnSigning(const QString& signing)
{
    return Users().Modify(OwnSign, [&](TContactRecord& record) { record.SetSigning(signing); });
}

QStringList SearchFields(const TContactRecord& record)
{
    return {record.UserId(),        record.NickName(), record.Sex(),     record.Age(),
            record.Constellation(), record.Signing(),  record.Memo(),    record.Address(),
            record.Phone(),         record.Communication(), record.QqMsn(), record.Email()};
}

namespace {

bool MatchesSearch(const TContactRecord& record, const QString& key)
{
    for (const QString& field : SearchFields(record))
        if (field.contains(key, Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace

QStringList SearchContacts(const QString& key)
{
    QStringList signs;
    if (key.isEmpty())
        return signs;
    for (const TContactRecord& record : Users().AllRecords())
        if (!record.HasSign(OwnSign) && MatchesSearch(record, key))
            signs.append(record.UserSign());
    return signs;
}
