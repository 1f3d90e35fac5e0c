/*
 * Handles the friend-information operations, the only path by which contacts enter the store.
 * Probes are answered by address when admission allows. Probe answers and introductions go through
 * ReceiveFriendInfo, which checks the sender's sign against its friend information and adds a
 * stranger only when solicited and admitted. A successful probe answer is followed by our own
 * introduction. An info request is answered with our own information; an info answer refreshes
 * only a known contact and always posts evContactChanged.
 */
#include "friend_model.h"

#include "core/contact_admission.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/contact_store.h"

using telmir::MessageRecord;
using telmir::Operation;

namespace {

// The sign as the contact store keeps it: the key of the contact's events.
QString StoredSign(const QString& sign) { return QString::fromLatin1(TContactRecord::SignKey(sign)); }

} // namespace

bool TFirendModel::AnalyzeOperation(int operation, const MessageRecord& record)
{
    switch (Operation(operation)) {
    case Operation::InfoRequest:
        ReceiveInfoRequest(record);
        return true;
    case Operation::InfoAnswer:
        ReceiveInfoAnswer(record);
        return true;
    case Operation::Probe:
        ReceiveProbe(record);
        return true;
    case Operation::ProbeAnswer:
        ReceiveProbeAnswer(record);
        return true;
    case Operation::Introduction:
        ReceiveIntroduction(record);
        return true;
    default:
        return false;
    }
}

bool TFirendModel::SenderSign(const MessageRecord& record, QString& sign)
{
    // Both a present field and TextFields' check are needed before the sign is read.
    if (!record.exists(u"UserSign") || !TextFields(record, {u"UserSign"}))
        return false;
    sign = record.text(u"UserSign");
    return true;
}

bool TFirendModel::FriendInfo(const MessageRecord& record, const QString& sign, QByteArray& info)
{
    if (!TextFields(record, {u"FirendInfor"}))
        return false;
    std::optional<QByteArray> received = record.stream(u"FirendInfor");
    if (!received)
        return false;
    info = std::move(*received);
    // Cut to FriendInfoSize before parsing, so the sign check and the stored contact see the same
    // bytes.
    info.truncate(TContactRecord::FriendInfoSize);
    // Parsed into a throwaway record, so a mismatched sign is refused before the store is touched.
    TContactRecord probe;
    probe.ApplyFriendInfo(info);
    if (!probe.HasSign(sign)) {
        ReportError(QStringLiteral("friend information for %1 names another user (%2); refused")
                        .arg(sign, probe.UserSign()));
        return false;
    }
    return true;
}

void TFirendModel::ReceiveProbe(const MessageRecord& record)
{
    const QString address = record.text(u"Lanip");
    // Admission decides by the sender's address alone; a refused probe gets no answer.
    if (!context_.Admission.AnswerProbe(address))
        return;
    const QString answer = OwnInfoRecord(Operation::ProbeAnswer);
    // An empty own record means nothing is sent.
    if (!answer.isEmpty())
        context_.Sender.SendToAddress(answer, address);
}

void TFirendModel::ReceiveProbeAnswer(const MessageRecord& record)
{
    // Solicitation is judged by the address the answer came from.
    if (!ReceiveFriendInfo(record, context_.Admission.ProbeAnswerSolicited(record.text(u"Lanip"))))
        return;
    const QString sign = record.text(u"UserSign");
    // Sent only after the peer was added or refreshed, so the introduction goes to a sign now in
    // the store.
    const QString introduction = OwnInfoRecord(Operation::Introduction);
    if (!introduction.isEmpty())
        context_.Sender.SendToContact(introduction, sign);
}

void TFirendModel::ReceiveIntroduction(const MessageRecord& record)
{
    ReceiveFriendInfo(record, context_.Admission.IntroductionSolicited(record.text(u"Lanip")));
}

bool TFirendModel::ReceiveFriendInfo(const MessageRecord& record, bool solicited)
{
    QString sign;
    if (!SenderSign(record, sign))
        return false;
    QByteArray info;
    if (IsOwnSign(sign) || !FriendInfo(record, sign, info))
        return false;
    const QString address = record.text(u"Lanip");
    if (!context_.Users.Exists(sign)) {
        // Known contacts may always refresh themselves; strangers only when we asked.
        if (!solicited) {
            context_.Admission.Refused(QStringLiteral("unsolicited friend information from %1; ignored").arg(address));
            return false;
        }
        // The current contact count is passed before the new sign is added.
        if (!context_.Admission.AdmitNewContact(std::size_t(context_.Users.Count()), address))
            return false;
    }
    // Add is true only for a new sign, and only then is the group set inside Modify.
    const bool added = context_.Users.Add(sign);
    context_.Users.Modify(sign, [&](TContactRecord& contact) {
        contact.ApplyFriendInfo(info);
        if (added)
            contact.SetGroupName(DefaultGroupName); // a new contact starts in the default group
    });
    const QString key = StoredSign(sign);
    // Both events coalesce on the bus, so repeated information for one contact leaves one pending
    // refresh of each kind.
    context_.Events.PostToMain(evContactFound, key);
    context_.Events.PostToAll(evContactChanged, key);
    return true;
}

void TFirendModel::ReceiveInfoRequest(const MessageRecord& record)
{
    QString sign;
    if (!SenderSign(record, sign) || IsOwnSign(sign))
        return;
    const QString answer = OwnInfoRecord(Operation::InfoAnswer);
    if (!answer.isEmpty())
        context_.Sender.SendToContact(answer, sign); // unknown requesters get nothing
}

void TFirendModel::ReceiveInfoAnswer(const MessageRecord& record)
{
    QString sign;
    if (!SenderSign(record, sign))
        return;
    QByteArray info;
    if (IsOwnSign(sign) || !context_.Users.Exists(sign) || !FriendInfo(record, sign, info))
        return; // answers never create contacts
    // Applied even when nothing changed; the evContactChanged below is posted either way.
    context_.Users.Modify(sign, [&](TContactRecord& contact) { contact.ApplyFriendInfo(info); });
    context_.Events.PostToAll(evContactChanged, StoredSign(sign));
}
