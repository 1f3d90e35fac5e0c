/*
 * Handles the friend-information operations, the only path by which contacts enter the store. A
 * probe is answered to its address when admission allows. A probe answer or an introduction goes
 * through receiveFriendInfo, which checks the sender's sign against its friend information and
 * adds a stranger only when solicited and admitted. A probe answer accepted this way is followed
 * by our own introduction. An info request is answered with our information; an info answer only
 * refreshes a known contact and tells the core engine it is alive and whether it came online.
 */
#include "friend_info_handler.h"

#include "core/contact_admission.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/contact_store.h"

namespace telmir {

namespace {

// The sign as the contact store keeps it: the key of the contact's events.
QString storedSign(const QString& sign) { return QString::fromLatin1(ContactRecord::signKey(sign)); }

} // namespace

bool FriendInfoHandler::analyzeOperation(int operation, const MessageRecord& record)
{
    switch (Operation(operation)) {
    case Operation::InfoRequest:
        receiveInfoRequest(record);
        return true;
    case Operation::InfoAnswer:
        receiveInfoAnswer(record);
        return true;
    case Operation::Probe:
        receiveProbe(record);
        return true;
    case Operation::ProbeAnswer:
        receiveProbeAnswer(record);
        return true;
    case Operation::Introduction:
        receiveIntroduction(record);
        return true;
    default:
        return false;
    }
}

bool FriendInfoHandler::senderSign(const MessageRecord& record, QString& sign)
{
    // Both a present field and textFields' check are needed before the sign is read.
    if (!record.exists(u"UserSign") || !textFields(record, {u"UserSign"}))
        return false;
    sign = record.text(u"UserSign");
    return true;
}

bool FriendInfoHandler::friendInfo(const MessageRecord& record, const QString& sign, QByteArray& info)
{
    if (!textFields(record, {u"FirendInfor"}))
        return false;
    std::optional<QByteArray> received = record.stream(u"FirendInfor");
    if (!received)
        return false;
    info = std::move(*received);
    // Cut to FriendInfoSize before parsing, so the check below and the stored contact see the same
    // bytes.
    info.truncate(ContactRecord::FriendInfoSize);
    // Parsed into a throwaway record, so a mismatched sign is refused before the store is touched.
    ContactRecord probe;
    probe.applyFriendInfo(info);
    if (!probe.hasSign(sign)) {
        reportError(
            QStringLiteral("friend information for %1 names another user (%2); refused").arg(sign, probe.userSign()));
        return false;
    }
    return true;
}

void FriendInfoHandler::receiveProbe(const MessageRecord& record)
{
    const QString address = record.text(u"Lanip");
    // Admission decides by the sender's address alone; a refused probe gets no answer.
    if (!context_.admission.answerProbe(address))
        return;
    const QString answer = ownInfoRecord(Operation::ProbeAnswer);
    // An empty own record means nothing is sent.
    if (!answer.isEmpty())
        context_.sender.sendToAddress(answer, address);
}

void FriendInfoHandler::receiveProbeAnswer(const MessageRecord& record)
{
    // Whether the answer was solicited is judged by the address it came from.
    if (!receiveFriendInfo(record, context_.admission.probeAnswerSolicited(record.text(u"Lanip"))))
        return;
    const QString sign = record.text(u"UserSign");
    // Only after the peer was added or refreshed, so the introduction goes to a sign now in the
    // store.
    const QString introduction = ownInfoRecord(Operation::Introduction);
    if (!introduction.isEmpty())
        context_.sender.sendToContact(introduction, sign);
}

void FriendInfoHandler::receiveIntroduction(const MessageRecord& record)
{
    receiveFriendInfo(record, context_.admission.introductionSolicited(record.text(u"Lanip")));
}

bool FriendInfoHandler::receiveFriendInfo(const MessageRecord& record, bool solicited)
{
    QString sign;
    if (!senderSign(record, sign))
        return false;
    QByteArray info;
    if (isOwnSign(sign) || !friendInfo(record, sign, info))
        return false;
    const QString address = record.text(u"Lanip");
    if (!context_.users.exists(sign)) {
        // Known contacts may always refresh themselves; strangers only when we asked.
        if (!solicited) {
            context_.admission.refused(QStringLiteral("unsolicited friend information from %1; ignored").arg(address));
            return false;
        }
        // The current contact count is passed before the new sign is added.
        if (!context_.admission.admitNewContact(std::size_t(context_.users.count()), address))
            return false;
    }
    // added is true only for a new sign, and only then is the group set.
    const bool added = context_.users.add(sign);
    context_.users.modify(sign, [&](ContactRecord& contact) {
        contact.applyFriendInfo(info);
        if (added)
            contact.setGroupName(defaultGroupName); // a new contact starts in the default group
    });
    const QString key = storedSign(sign);
    // Both events coalesce, so a burst of answers for one contact leaves one pending refresh of
    // each kind.
    context_.events.postToMain(evContactFound, key);
    context_.events.postToAll(evContactChanged, key);
    return true;
}

void FriendInfoHandler::receiveInfoRequest(const MessageRecord& record)
{
    QString sign;
    if (!senderSign(record, sign) || isOwnSign(sign))
        return;
    const QString answer = ownInfoRecord(Operation::InfoAnswer);
    if (!answer.isEmpty())
        context_.sender.sendToContact(answer, sign); // unknown requesters get nothing
}

void FriendInfoHandler::receiveInfoAnswer(const MessageRecord& record)
{
    QString sign;
    if (!senderSign(record, sign))
        return;
    QByteArray info;
    if (isOwnSign(sign) || !context_.users.exists(sign) || !friendInfo(record, sign, info))
        return; // answers never create contacts
    // Snapshots around the change let a repeat answer with identical information post no
    // evContactChanged.
    ContactRecord before, after;
    context_.users.get(sign, before);
    context_.users.modify(sign, [&](ContactRecord& contact) { contact.applyFriendInfo(info); });
    context_.users.get(sign, after);
    const QString key = storedSign(sign);
    // The answer to a probe of the presence watch too: proof of life, and news only when
    // something changed.
    context_.events.postToCore(evContactHeard, key);
    if (!(before == after))
        context_.events.postToAll(evContactChanged, key);
    const auto present = [](const ContactRecord& contact) {
        return contact.status() == StatusOnline || contact.status() == StatusAway;
    };
    // Example: a contact stored offline whose answer makes it online or away announces; a change
    // from away to online does not.
    if (!present(before) && present(after))
        context_.events.postToCore(evContactAnnounced, key); // its waiting messages go
}

} // namespace telmir
