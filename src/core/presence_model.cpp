#include "presence_model.h"

#include "codec/share.h"
#include "codec/xml_reader.h"
#include "codec/xml_record.h"
#include "core/analyzer.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "core/handler_values.h"
#include "store/contact_store.h"

QString PresenceRecord(int operation, const TContactRecord& own)
{
    QString record;
    SetXmlValue(record, u"function", int(fnPresence));
    SetXmlValue(record, u"operation", operation);
    SetXmlValue(record, u"UserSign", own.UserSign());
    SetXmlValue(record, u"Status", own.Status());
    SetXmlValue(record, u"Lastdt", DateTimeText(own.LastDt()));
    return record;
}

QString TSystemModel::OwnSign() const { return context_.Values.Get()->OwnSign; }

bool TSystemModel::IsOwnSign(const QString& sign) const
{
    const QString own = OwnSign();
    return !own.isEmpty() && sign.compare(own, Qt::CaseInsensitive) == 0;
}

bool TSystemModel::OwnRecord(TContactRecord& own) const
{
    const QString sign = OwnSign();
    return !sign.isEmpty() && context_.Users.Get(sign, own);
}

bool TSystemModel::IsBlacklisted(const TContactRecord& contact)
{
    return contact.GroupName().left(TContactRecord::GroupNameUnits).compare(BlacklistGroupName, Qt::CaseInsensitive) == 0;
}

QString TSystemModel::OwnInfoRecord(int function, int operation) const
{
    TContactRecord own;
    if (!OwnRecord(own))
        return {};
    QString record;
    SetXmlValue(record, u"function", function);
    SetXmlValue(record, u"operation", operation);
    SetXmlValue(record, u"UserSign", own.UserSign());
    SetXmlStream(record, u"FirendInfor", own.FriendInfoBytes());
    return record;
}

bool TSystemModel::AnalyzeOperation(int operation, const QString& record)
{
    switch (operation) {
    case opOnline:
    case opOnlineAnswer:
    case opOffline:
    case opStatusChange:
        ReceivePresence(operation, record);
        return true;
    default:
        return false;
    }
}

void TSystemModel::ReceivePresence(int operation, const QString& record)
{
    const TXmlReader message(record);
    const QString sign = message.Value(u"UserSign");
    if (IsOwnSign(sign))
        return;
    TContactRecord before;
    if (!context_.Users.Get(sign, before))
        return; // presence never creates contacts

    if (operation == opOffline) {
        context_.Users.Modify(sign, [](TContactRecord& contact) { contact.SetStatus(StatusOffline); });
    } else {
        bool ok = false;
        const int status = message.Value(u"Status").trimmed().toInt(&ok);
        if (!ok) {
            ReportError(QStringLiteral("'%1' is not a valid status").arg(message.Value(u"Status")));
            return;
        }
        const QString address = message.Value(u"Lanip");
        context_.Users.Modify(sign, [&](TContactRecord& contact) {
            contact.SetStatus(status & 0xFF);
            contact.SetLanIp(address);
        });
    }

    if (operation == opOnline) {
        TContactRecord own;
        if (OwnRecord(own))
            context_.Sender.SendToContact(PresenceRecord(opOnlineAnswer, own), sign);
    }
    if (operation == opOnline || operation == opOnlineAnswer)
        RequestInfoIfOutdated(before, record);

    context_.Events.PostToAll(evContactChanged, before.UserSign());
    if (operation == opOnline || operation == opOnlineAnswer)
        PostHint(before, "用户 %1(%2) 上线了!");
    else if (operation == opOffline)
        PostHint(before, "用户 %1(%2) 下线了!");
}

void TSystemModel::RequestInfoIfOutdated(const TContactRecord& before, const QString& record)
{
    const QString text = GetXmlValue(record, u"Lastdt");
    const QDateTime announced = ParseDateTimeText(text);
    if (!announced.isValid()) {
        // The contact is still refreshed on screen; only the information request is skipped.
        ReportError(QStringLiteral("'%1' is not a valid date and time").arg(text));
        return;
    }
    if (before.LastDtDays() < DateTimeToDays(announced)) {
        QString request;
        SetXmlValue(request, u"function", int(fnFriend));
        SetXmlValue(request, u"operation", 20011);
        SetXmlValue(request, u"UserSign", OwnSign());
        context_.Sender.SendToContact(request, before.UserSign());
    }
}

void TSystemModel::PostHint(const TContactRecord& contact, const char* format)
{
    if (!context_.Values.Get()->ShowUpDownHint)
        return;
    context_.Events.PostToCore(evNotice, contact.UserSign(),
                               QString::fromUtf8(format).arg(contact.NickName(), contact.UserId()));
}
