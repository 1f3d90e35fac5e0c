#include "message_model.h"

#include "codec/share.h"
#include "codec/xml_record.h"
#include "core/analyzer.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "core/handler_values.h"
#include "store/chat_store.h"
#include "store/contact_store.h"

QString MessageTextForSending(const QString& text)
{
    QString body = CutText(text.trimmed(), MessageTextLimit);
    if (!body.isEmpty() && body.back().isHighSurrogate())
        body.chop(1); // never send half a character
    return body;
}

QString ChatMessageRecord(int operation, const QString& text, const THandlerValues& values)
{
    QString record;
    SetXmlValue(record, u"function", int(fnMessage));
    SetXmlValue(record, u"operation", operation);
    SetXmlValue(record, u"UserSign", values.OwnSign);
    SetXmlValue(record, u"MsgText", text);
    SetXmlValue(record, u"fontname", values.Font.Name);
    SetXmlValue(record, u"fontsize", values.Font.Size);
    SetXmlValue(record, u"fontcolor", values.Font.Color);
    SetXmlValue(record, u"fontstyle", values.Font.Style);
    SetXmlValue(record, u"dt", DateTimeText(QDateTime::currentDateTime()));
    return record;
}

bool TMessageModel::AnalyzeOperation(int operation, const QString& record)
{
    switch (operation) {
    case opInstantMessage:
        ReceiveMessage(record, false);
        return true;
    case opAutoReply:
        ReceiveMessage(record, true);
        return true;
    case opTyping:
        ReceiveTyping(record);
        return true;
    case opPictureRequest:
        ReceivePictureRequest(record);
        return true;
    case opNoticeText:
        ReceiveNotice(record);
        return true;
    default:
        return false;
    }
}

bool TMessageModel::AcceptedSender(const QString& sign, TContactRecord& sender) const
{
    return context_.Users.Get(sign, sender) && !IsBlacklisted(sender);
}

namespace {

// Stores a received message. One whose time cannot be read is kept with the time it arrived.
std::uint32_t StoreReceived(Tchat& chats, const QString& sign, const QString& record, bool read)
{
    if (const std::uint32_t handle = chats.Append(sign, record, false, read))
        return handle;
    QString repaired = record;
    const QString sent = GetXmlValue(record, u"dt");
    SetXmlValue(repaired, u"dt", DateTimeText(QDateTime::currentDateTime()));
    WriteLog(QStringLiteral("A message from %1 carried the unreadable time \"%2\"; it was stored with the time it arrived.")
                 .arg(sign, sent));
    return chats.Append(sign, repaired, false, read);
}

} // namespace

void TMessageModel::ReceiveMessage(const QString& record, bool autoReply)
{
    const QString from = GetXmlValue(record, u"UserSign");
    TContactRecord sender;
    if (IsOwnSign(from) || !AcceptedSender(from, sender))
        return;
    const QString sign = sender.UserSign();
    // Stored now, so nothing is lost however long the event takes to be shown: read when its
    // chat is open (the event shows it there), unread otherwise.
    TEventData shown;
    shown.Code = evChatMessage;
    shown.TargetClass = tcCore;
    shown.Key = sign;
    shown.Text = record;
    shown.MessageRead = sender.ChatWindow() != 0;
    shown.MessageHandle = StoreReceived(context_.Chats, sign, record, shown.MessageRead);
    context_.Events.Post(std::move(shown));
    context_.Events.PostToMain(evRecentContact, sign);
    if (autoReply)
        return; // an automatic reply never causes another one

    const auto values = context_.Values.Get();
    TContactRecord own;
    if (!OwnRecord(own) || own.Status() != StatusAway || values->AutoReply.isEmpty())
        return;
    const QString reply = ChatMessageRecord(opAutoReply, MessageTextForSending(values->AutoReply), *values);
    context_.Chats.AddMessage(sign, reply, true, true);
    context_.Sender.SendToContact(reply, sign);
}

void TMessageModel::ReceiveTyping(const QString& record)
{
    const QString sign = GetXmlValue(record, u"UserSign");
    TContactRecord sender;
    if (IsOwnSign(sign) || !AcceptedSender(sign, sender))
        return;
    context_.Events.PostToChat(evTyping, sender.UserSign(), record);
}

void TMessageModel::ReceivePictureRequest(const QString& record)
{
    context_.Events.PostToChat(evPictureRequest, GetXmlValue(record, u"UserSign"), record);
}

void TMessageModel::ReceiveNotice(const QString& record)
{
    context_.Events.PostToCore(evNotice, {}, GetXmlValue(record, u"msgtext"));
}

bool TAssistModel::AnalyzeOperation(int operation, const QString& record)
{
    if (operation != 20071)
        return false;
    const QString sign = GetXmlValue(record, u"UserSign");
    TContactRecord sender;
    if (IsOwnSign(sign) || !context_.Users.Get(sign, sender) || IsBlacklisted(sender))
        return true;
    context_.Events.PostToCore(evAssist, sender.UserSign(), record);
    return true;
}
