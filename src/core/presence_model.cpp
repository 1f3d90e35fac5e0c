/*
 * TSystemModel handles presence for contacts already in the store: an Offline record only sets the
 * status, other records store status and address. Online records are answered with the own
 * presence, and online ones may ask for newer information. A hint is posted for coming and going,
 * with no heard, announced or online events.
 */
#include "presence_model.h"

#include "codec/share.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "core/handler_values.h"
#include "store/contact_store.h"

using telmir::Function;
using telmir::MessageBuilder;
using telmir::MessageRecord;
using telmir::Operation;

QString PresenceRecord(Operation operation, const TContactRecord& own)
{
    return MessageBuilder(Function::Presence, operation)
        .set(u"UserSign", own.UserSign())
        .set(u"Status", own.Status())
        .set(u"Lastdt", DateTimeText(own.LastDt()))
        .text();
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
    // Only the first GroupNameUnits units are compared, so a longer name starting with the
    // blacklist name also matches.
    return contact.GroupName().left(TContactRecord::GroupNameUnits).compare(BlacklistGroupName, Qt::CaseInsensitive) == 0;
}

QString TSystemModel::OwnInfoRecord(Operation operation) const
{
    TContactRecord own;
    // Empty when the own sign is unset or has no stored record; callers get an empty string, not a
    // record.
    if (!OwnRecord(own))
        return {};
    return MessageBuilder(Function::FriendInfo, operation)
        .set(u"UserSign", own.UserSign())
        .setStream(u"FirendInfor", own.FriendInfoBytes())
        .text();
}

bool TSystemModel::AnalyzeOperation(int operation, const MessageRecord& record)
{
    switch (Operation(operation)) {
    case Operation::Online:
    case Operation::OnlineAnswer:
    case Operation::Offline:
    case Operation::StatusChange:
        ReceivePresence(Operation(operation), record);
        return true;
    default:
        return false;
    }
}

void TSystemModel::ReceivePresence(Operation operation, const MessageRecord& record)
{
    if (!TextFields(record, {u"UserSign"}))
        return;
    const QString sign = record.text(u"UserSign");
    // Presence about the own sign is ignored, so the own record is never changed here.
    if (IsOwnSign(sign))
        return;
    TContactRecord before;
    if (!context_.Users.Get(sign, before))
        return; // presence never creates contacts

    if (operation == Operation::Offline) {
        // Offline needs no Status field; the stored address is kept.
        context_.Users.Modify(sign, [](TContactRecord& contact) { contact.SetStatus(StatusOffline); });
    } else {
        if (!TextFields(record, {u"Status"}))
            return;
        bool ok = false;
        const int status = record.text(u"Status").trimmed().toInt(&ok);
        if (!ok) {
            ReportError(QStringLiteral("'%1' is not a valid status").arg(record.text(u"Status")));
            return;
        }
        const QString address = record.text(u"Lanip");
        context_.Users.Modify(sign, [&](TContactRecord& contact) {
            // Only the low byte of the parsed status is kept: "258" stores 2.
            contact.SetStatus(status & 0xFF);
            contact.SetLanIp(address);
        });
    }

    const bool online = operation == Operation::Online || operation == Operation::OnlineAnswer;
    // Only Online is answered, never OnlineAnswer, so two peers do not keep replying to each
    // other.
    if (operation == Operation::Online) {
        TContactRecord own;
        if (OwnRecord(own))
            context_.Sender.SendToContact(PresenceRecord(Operation::OnlineAnswer, own), sign);
    }
    // A missing Lastdt drops the record after its status was stored: no evContactChanged and no
    // hint.
    if (online && !RequestInfoIfOutdated(before, record))
        return;

    context_.Events.PostToAll(evContactChanged, before.UserSign());
    // Hints use the nickname and user id as stored before this record; a StatusChange shows none.
    if (online)
        PostHint(before, "用户 %1(%2) 上线了!");
    else if (operation == Operation::Offline)
        PostHint(before, "用户 %1(%2) 下线了!");
}

bool TSystemModel::RequestInfoIfOutdated(const TContactRecord& before, const MessageRecord& record)
{
    if (!TextFields(record, {u"Lastdt"}))
        return false;
    const QString text = record.text(u"Lastdt");
    const QDateTime announced = ParseDateTimeText(text);
    if (!announced.isValid()) {
        // The contact is still refreshed on screen; only the information request is skipped.
        ReportError(QStringLiteral("'%1' is not a valid date and time").arg(text));
        return true;
    }
    // A stored creation day earlier than the announced one asks the contact for its information;
    // the same or a later day sends nothing.
    if (before.LastDtDays() < DateTimeToDays(announced)) {
        const QString request
            = MessageBuilder(Function::FriendInfo, Operation::InfoRequest).set(u"UserSign", OwnSign()).text();
        context_.Sender.SendToContact(request, before.UserSign());
    }
    return true;
}

void TSystemModel::PostHint(const TContactRecord& contact, const char* format)
{
    // Read per hint, so switching hints off applies to the next one.
    if (!context_.Values.Get()->ShowUpDownHint)
        return;
    context_.Events.PostToCore(evNotice, contact.UserSign(),
                               QString::fromUtf8(format).arg(contact.NickName(), contact.UserId()));
}
