#include "message_model.h"

#include "codec/share.h"
#include "codec/xml_record.h"
#include "core/analyzer.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/chat_store.h"
#include "store/contact_store.h"

QString MessageTextForSending(const QString& text)
{
    QString body = CutText(text.trimmed(), MessageTextLimit);
    if (!body.isEmpty() && body.back().isHighSurrogate())
        body.chop(1); // never send half a character
    return body;
}

QString ChatMessageRecord(int operation, const QString& text)
{
    QString record;
    SetXmlValue(record, u"function", int(fnMessage));
    SetXmlValue(record, u"operation", operation);
    SetXmlValue(record, u"UserSign", OwnSign);
    SetXmlValue(record, u"MsgText", text);
    SetXmlValue(record, u"fontname", Settings.Font.Name);
    SetXmlValue(record, u"fontsize", Settings.Font.Size);
    SetXmlValue(record, u"fontcolor", Settings.Font.Color);
    SetXmlValue(record, u"fontstyle", Settings.Font.Style);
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

void TMessageModel::ReceiveMessage(const QString& record, bool autoReply)
{
    TContactRecord sender;
    if (!AcceptedSender(GetXmlValue(record, u"UserSign"), sender))
        return;
    const QString sign = sender.UserSign();
    context_.Events.PostToCore(evChatMessage, sign, record);
    context_.Events.PostToMain(evRecentContact, sign);
    if (autoReply)
        return; // an automatic reply never causes another one

    TContactRecord own;
    if (!OwnRecord(own) || own.Status() != StatusAway || Settings.revertmsg.isEmpty())
        return;
    const QString reply = ChatMessageRecord(opAutoReply, MessageTextForSending(Settings.revertmsg));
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
