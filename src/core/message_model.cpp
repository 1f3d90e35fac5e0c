/*
 * Handles chat message records for TMessageModel and the assist record for TAssistModel, with
 * helpers that build and time outgoing chat records. Received instant messages and automatic
 * replies are stored in the chat store first, then posted to the core and the main window. An away
 * user answers with the configured reply, which is stored and then sent through the core sender.
 * Typing notices and picture requests go to the contact's chat, while notices and assist requests
 * go to the core.
 */
#include "message_model.h"

#include "codec/share.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "core/handler_values.h"
#include "store/chat_store.h"
#include "store/contact_store.h"

using telmir::Function;
using telmir::HistoryMessage;
using telmir::MessageBuilder;
using telmir::MessageRecord;
using telmir::Operation;

QString MessageTextForSending(const QString& text)
{
    // Trimming comes before the cut, so surrounding blanks never count toward the 1968-character
    // limit.
    QString body = CutText(text.trimmed(), MessageTextLimit);
    if (!body.isEmpty() && body.back().isHighSurrogate())
        body.chop(1); // never send half a character
    return body;
}

QDateTime MessageTimeNow()
{
    QDateTime now = QDateTime::currentDateTime();
    // Milliseconds are dropped, so a record's dt text and the time stored in the chat store hold
    // the same second.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

QString ChatMessageRecord(Operation operation, const QString& text, const THandlerValues& values, const QDateTime& sent)
{
    return MessageBuilder(Function::Message, operation)
        .set(u"UserSign", values.OwnSign)
        .set(u"MsgText", text)
        .set(u"fontname", values.Font.Name)
        .set(u"fontsize", values.Font.Size)
        .set(u"fontcolor", values.Font.Color)
        .set(u"fontstyle", values.Font.Style)
        .set(u"dt", DateTimeText(sent))
        .text();
}

bool TMessageModel::AnalyzeOperation(int operation, const MessageRecord& record)
{
    // Operations not listed give false, which Analyze reports as an unknown operation.
    switch (Operation(operation)) {
    case Operation::InstantMessage:
        ReceiveMessage(record, false);
        return true;
    case Operation::AutoReply:
        ReceiveMessage(record, true);
        return true;
    case Operation::Typing:
        ReceiveTyping(record);
        return true;
    case Operation::PictureRequest:
        ReceivePictureRequest(record);
        return true;
    case Operation::NoticeText:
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
std::uint32_t StoreReceived(Tchat& chats, const QString& sign, const MessageRecord& record, bool read)
{
    HistoryMessage message{sign, record.text(u"msgtext"), ParseDateTimeText(record.text(u"dt")), false, read};
    if (!message.time.isValid()) {
        message.time = MessageTimeNow();
        WriteLog(QStringLiteral("A message from %1 carried the unreadable time \"%2\"; it was stored with the time it arrived.")
                     .arg(sign, record.text(u"dt")));
    }
    // The handle Append returns is what the chat event carries as MessageHandle.
    return chats.Append(message);
}

} // namespace

void TMessageModel::ReceiveMessage(const MessageRecord& record, bool autoReply)
{
    // UserSign is checked alone first, so dt and msgtext are never examined, or reported, for a
    // sender that is dropped.
    if (!TextFields(record, {u"UserSign"}))
        return;
    const QString from = record.text(u"UserSign");
    TContactRecord sender;
    // Checks run in order: the own sign's echo is dropped, then an unknown or blacklisted sender,
    // and only then are dt and msgtext checked.
    if (IsOwnSign(from) || !AcceptedSender(from, sender) || !TextFields(record, {u"dt", u"msgtext"}))
        return;
    // The stored form of the sign keys the chat store, the events and any reply.
    const QString sign = sender.UserSign();
    // Stored now, so nothing is lost however long the event takes to be shown: read when its
    // chat is open (the event shows it there), unread otherwise.
    TEventData shown;
    shown.Code = evChatMessage;
    shown.TargetClass = tcCore;
    shown.Key = sign;
    shown.Text = record.toText();
    shown.MessageRead = sender.ChatWindow() != 0;
    shown.MessageHandle = StoreReceived(context_.Chats, sign, record, shown.MessageRead);
    context_.Events.Post(std::move(shown));
    // The sign is also posted to the main window as a recent contact.
    context_.Events.PostToMain(evRecentContact, sign);
    if (autoReply)
        return; // an automatic reply never causes another one

    // One snapshot serves the whole reply, so the text, font and own sign stay consistent even if
    // the settings are republished meanwhile.
    const auto values = context_.Values.Get();
    TContactRecord own;
    // A reply goes out only while the own status is away and an away text is set; without the own
    // record there is no reply.
    if (!OwnRecord(own) || own.Status() != StatusAway || values->AutoReply.isEmpty())
        return;
    const QString text = MessageTextForSending(values->AutoReply);
    const QDateTime sent = MessageTimeNow();
    const QString reply = ChatMessageRecord(Operation::AutoReply, text, *values, sent);
    // The reply is stored before it is sent, with both history flags true unlike a received
    // message, and with the same second-precision time as its record.
    context_.Chats.AddMessage(HistoryMessage{sign, text, sent, true, true});
    context_.Sender.SendToContact(reply, sign);
}

void TMessageModel::ReceiveTyping(const MessageRecord& record)
{
    if (!TextFields(record, {u"UserSign"}))
        return;
    const QString sign = record.text(u"UserSign");
    TContactRecord sender;
    if (IsOwnSign(sign) || !AcceptedSender(sign, sender))
        return;
    context_.Events.PostToChat(evTyping, sender.UserSign(), record.toText());
}

void TMessageModel::ReceivePictureRequest(const MessageRecord& record)
{
    // Picture requests are posted to the chat without the own-sign or blacklist checks.
    if (TextFields(record, {u"UserSign"}))
        context_.Events.PostToChat(evPictureRequest, record.text(u"UserSign"), record.toText());
}

void TMessageModel::ReceiveNotice(const MessageRecord& record)
{
    if (TextFields(record, {u"msgtext"}))
        context_.Events.PostToCore(evNotice, {}, record.text(u"msgtext"));
}

bool TAssistModel::AnalyzeOperation(int operation, const MessageRecord& record)
{
    if (Operation(operation) != Operation::Assist)
        return false;
    // A malformed UserSign still returns true, because TextFields has already reported it.
    if (!TextFields(record, {u"UserSign"}))
        return true;
    const QString sign = record.text(u"UserSign");
    TContactRecord sender;
    if (IsOwnSign(sign) || !context_.Users.Get(sign, sender) || IsBlacklisted(sender))
        return true;
    context_.Events.PostToCore(evAssist, sender.UserSign(), record.toText());
    return true;
}
