#include "friend_model.h"

#include "codec/xml_record.h"
#include "core/analyzer.h"
#include "core/contact_admission.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/contact_store.h"

namespace {

// The sign as the contact store keeps it: the key of the contact's events.
QString StoredSign(const QString& sign) { return QString::fromLatin1(TContactRecord::SignKey(sign)); }

} // namespace

bool TFirendModel::AnalyzeOperation(int operation, const QString& record)
{
    switch (operation) {
    case opInfoRequest:
        ReceiveInfoRequest(record);
        return true;
    case opInfoAnswer:
        ReceiveInfoAnswer(record);
        return true;
    case opProbe:
        ReceiveProbe(record);
        return true;
    case opProbeAnswer:
        ReceiveProbeAnswer(record);
        return true;
    case opIntroduction:
        ReceiveIntroduction(record);
        return true;
    default:
        return false;
    }
}

bool TFirendModel::FriendInfo(const QString& record, const QString& sign, QByteArray& info)
{
    if (!GetXmlStream(record, u"FirendInfor", info))
        return false;
    info.truncate(TContactRecord::FriendInfoSize);
    TContactRecord probe;
    probe.ApplyFriendInfo(info);
    if (!probe.HasSign(sign)) {
        ReportError(QStringLiteral("friend information for %1 names another user (%2); refused")
                        .arg(sign, probe.UserSign()));
        return false;
    }
    return true;
}

void TFirendModel::ReceiveProbe(const QString& record)
{
    const QString address = GetXmlValue(record, u"Lanip");
    if (!context_.Admission.AnswerProbe(address))
        return;
    const QString answer = OwnInfoRecord(fnFriend, opProbeAnswer);
    if (!answer.isEmpty())
        context_.Sender.SendToAddress(answer, address);
}

void TFirendModel::ReceiveProbeAnswer(const QString& record)
{
    if (!ReceiveFriendInfo(record, context_.Admission.ProbeAnswerSolicited(GetXmlValue(record, u"Lanip"))))
        return;
    const QString sign = GetXmlValue(record, u"UserSign");
    const QString introduction = OwnInfoRecord(fnFriend, opIntroduction);
    if (!introduction.isEmpty())
        context_.Sender.SendToContact(introduction, sign);
}

void TFirendModel::ReceiveIntroduction(const QString& record)
{
    ReceiveFriendInfo(record, context_.Admission.IntroductionSolicited(GetXmlValue(record, u"Lanip")));
}

bool TFirendModel::ReceiveFriendInfo(const QString& record, bool solicited)
{
    if (!XmlKeyExists(record, u"UserSign"))
        return false;
    const QString sign = GetXmlValue(record, u"UserSign");
    QByteArray info;
    if (IsOwnSign(sign) || !FriendInfo(record, sign, info))
        return false;
    const QString address = GetXmlValue(record, u"Lanip");
    if (!context_.Users.Exists(sign)) {
        // Known contacts may always refresh themselves; strangers only when we asked.
        if (!solicited) {
            context_.Admission.Refused(QStringLiteral("unsolicited friend information from %1; ignored").arg(address));
            return false;
        }
        if (!context_.Admission.AdmitNewContact(std::size_t(context_.Users.Count()), address))
            return false;
    }
    const bool added = context_.Users.Add(sign);
    context_.Users.Modify(sign, [&](TContactRecord& contact) {
        contact.ApplyFriendInfo(info);
        if (added)
            contact.SetGroupName(DefaultGroupName); // a new contact starts in the default group
    });
    const QString key = StoredSign(sign);
    context_.Events.PostToMain(evContactFound, key);
    context_.Events.PostToAll(evContactChanged, key);
    return true;
}

void TFirendModel::ReceiveInfoRequest(const QString& record)
{
    if (!XmlKeyExists(record, u"UserSign"))
        return;
    const QString sign = GetXmlValue(record, u"UserSign");
    if (IsOwnSign(sign))
        return;
    const QString answer = OwnInfoRecord(fnFriend, opInfoAnswer);
    if (!answer.isEmpty())
        context_.Sender.SendToContact(answer, sign); // unknown requesters get nothing
}

void TFirendModel::ReceiveInfoAnswer(const QString& record)
{
    if (!XmlKeyExists(record, u"UserSign"))
        return;
    const QString sign = GetXmlValue(record, u"UserSign");
    QByteArray info;
    if (IsOwnSign(sign) || !context_.Users.Exists(sign) || !FriendInfo(record, sign, info))
        return; // answers never create contacts
    context_.Users.Modify(sign, [&](TContactRecord& contact) { contact.ApplyFriendInfo(info); });
    context_.Events.PostToAll(evContactChanged, StoredSign(sign));
}
