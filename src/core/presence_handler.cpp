/*
 * Handles presence records for contacts already in the store, updating their status and address
 * and telling the core and all windows through events. An Online record is answered with the own
 * presence, and online records may trigger an information request. The helpers also serve derived
 * handlers.
 */
#include "presence_handler.h"

#include "codec/share.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "core/handler_values.h"
#include "store/contact_store.h"

namespace telmir {

QString presenceRecord(Operation operation, const ContactRecord& own)
{
    return MessageBuilder(Function::Presence, operation)
        .set(u"UserSign", own.userSign())
        .set(u"Status", own.status())
        .set(u"Lastdt", dateTimeText(own.lastDt()))
        .text();
}

namespace {

void postHint(const HandlerContext& context, const ContactRecord& contact, const char* format)
{
    // Read at each hint, so turning hints off takes effect at once; the format takes the nickname,
    // then the user id.
    if (!context.values.get()->showUpDownHint)
        return;
    context.events.postToCore(evNotice, contact.userSign(),
                              QString::fromUtf8(format).arg(contact.nickName(), contact.userId()));
}

} // namespace

void takeContactOffline(const HandlerContext& context, const QString& sign)
{
    ContactRecord contact;
    // Unknown signs are skipped before any change or event; events then carry the stored spelling
    // of the sign.
    if (!context.users.get(sign, contact))
        return;
    context.users.modify(sign, [](ContactRecord& record) { record.setStatus(StatusOffline); });
    context.events.postToAll(evContactChanged, contact.userSign());
    postHint(context, contact, "用户 %1(%2) 下线了!");
}

QString PresenceHandler::ownSign() const { return context_.values.get()->ownSign; }

bool PresenceHandler::isOwnSign(const QString& sign) const
{
    const QString own = ownSign();
    return !own.isEmpty() && sign.compare(own, Qt::CaseInsensitive) == 0;
}

bool PresenceHandler::ownRecord(ContactRecord& own) const
{
    const QString sign = ownSign();
    return !sign.isEmpty() && context_.users.get(sign, own);
}

bool PresenceHandler::isBlacklisted(const ContactRecord& contact)
{
    return contact.groupName().left(ContactRecord::GroupNameUnits).compare(blacklistGroupName, Qt::CaseInsensitive)
        == 0;
}

QString PresenceHandler::ownInfoRecord(Operation operation) const
{
    ContactRecord own;
    if (!ownRecord(own))
        return {};
    return MessageBuilder(Function::FriendInfo, operation)
        .set(u"UserSign", own.userSign())
        .setStream(u"FirendInfor", own.friendInfoBytes())
        .text();
}

bool PresenceHandler::analyzeOperation(int operation, const MessageRecord& record)
{
    switch (Operation(operation)) {
    case Operation::Online:
    case Operation::OnlineAnswer:
    case Operation::Offline:
    case Operation::StatusChange:
        receivePresence(Operation(operation), record);
        return true;
    default:
        return false;
    }
}

void PresenceHandler::receivePresence(Operation operation, const MessageRecord& record)
{
    // A record without a sign is dropped, and presence about the own sign is ignored, so the own
    // record is never changed here.
    if (!textFields(record, {u"UserSign"}))
        return;
    const QString sign = record.text(u"UserSign");
    if (isOwnSign(sign))
        return;
    ContactRecord before;
    if (!context_.users.get(sign, before))
        return; // presence never creates contacts

    if (operation == Operation::Offline) {
        takeContactOffline(context_, sign);
        return;
    }
    if (!textFields(record, {u"Status"}))
        return;
    bool ok = false;
    // Parsed after trimming, and only the low byte is stored: "257" becomes 1.
    const int status = record.text(u"Status").trimmed().toInt(&ok);
    if (!ok) {
        reportError(QStringLiteral("'%1' is not a valid status").arg(record.text(u"Status")));
        return;
    }
    const QString address = record.text(u"Lanip");
    context_.users.modify(sign, [&](ContactRecord& contact) {
        contact.setStatus(status & 0xFF);
        contact.setLanIp(address);
    });

    // Every non-offline presence counts as hearing the contact, whatever the rest of the record
    // holds.
    context_.events.postToCore(evContactHeard, before.userSign());
    const bool online = operation == Operation::Online || operation == Operation::OnlineAnswer;
    ContactRecord now;
    // Read back after the change, so the new status decides whether messages waiting for the
    // contact are released.
    if (context_.users.get(sign, now) && (now.status() == StatusOnline || now.status() == StatusAway))
        context_.events.postToCore(evContactAnnounced, before.userSign()); // its waiting messages go
    // Only Online is answered; an OnlineAnswer gets no reply, so two clients do not answer each
    // other without end.
    if (operation == Operation::Online) {
        ContactRecord own;
        if (ownRecord(own))
            context_.sender.sendToContact(presenceRecord(Operation::OnlineAnswer, own), sign);
    }
    // Without Lastdt the new status stays stored, but no window is told and no hint is shown.
    if (online && !requestInfoIfOutdated(before, record))
        return;

    context_.events.postToAll(evContactChanged, before.userSign());
    // before holds the status prior to this record, so evContactOnline fires only when an offline
    // contact comes back.
    if (online && before.status() == StatusOffline)
        context_.events.postToCore(evContactOnline, before.userSign());
    if (online)
        postHint(context_, before, "用户 %1(%2) 上线了!");
}

bool PresenceHandler::requestInfoIfOutdated(const ContactRecord& before, const MessageRecord& record)
{
    if (!textFields(record, {u"Lastdt"}))
        return false;
    const QString text = record.text(u"Lastdt");
    const QDateTime announced = parseDateTimeText(text);
    if (!announced.isValid()) {
        // The contact is still refreshed on screen; only the information request is skipped.
        reportError(QStringLiteral("'%1' is not a valid date and time").arg(text));
        return true;
    }
    // The stored creation time is compared in days with the announced one; only a newer
    // announcement asks the contact for its information, an equal or older one sends nothing.
    if (before.lastDtDays() < dateTimeToDays(announced)) {
        const QString request =
            MessageBuilder(Function::FriendInfo, Operation::InfoRequest).set(u"UserSign", ownSign()).text();
        context_.sender.sendToContact(request, before.userSign());
    }
    return true;
}

} // namespace telmir
