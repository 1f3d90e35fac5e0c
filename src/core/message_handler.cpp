/*
 * Handles incoming chat records and assist requests, and builds outgoing chat records. A received
 * message is stored in history first and then posted as events. While the own status is away, it
 * is answered with the configured reply, which is stored and then sent. Typing goes to the chat;
 * picture requests, notices and assist go to the engine.
 */
#include "message_handler.h"

#include "codec/share.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "core/handler_values.h"
#include "store/history_store.h"
#include "store/contact_store.h"

namespace telmir {

QString messageTextForSending(const QString& text)
{
    // Trimming comes before the cut, so surrounding blanks never use up the 1968-character limit.
    QString body = cutText(text.trimmed(), MessageTextLimit);
    if (!body.isEmpty() && body.back().isHighSurrogate())
        body.chop(1); // never send half a character
    return body;
}

QDateTime messageTimeNow()
{
    QDateTime now = QDateTime::currentDateTime();
    // The milliseconds are dropped, so the time written into a record's dt text and the time
    // stored in history are the same second.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

QString chatMessageRecord(Operation operation, const QString& text, const HandlerValues& values, const QDateTime& sent)
{
    return MessageBuilder(Function::Message, operation)
        .set(u"UserSign", values.ownSign)
        .set(u"MsgText", text)
        .set(u"fontname", values.font.name)
        .set(u"fontsize", values.font.size)
        .set(u"fontcolor", values.font.color)
        .set(u"fontstyle", values.font.style)
        .set(u"dt", dateTimeText(sent))
        .text();
}

bool MessageHandler::analyzeOperation(int operation, const MessageRecord& record)
{
    // Any operation not listed returns false, which the base reports as unknown.
    switch (Operation(operation)) {
    case Operation::InstantMessage:
        receiveMessage(record, false);
        return true;
    case Operation::AutoReply:
        receiveMessage(record, true);
        return true;
    case Operation::Typing:
        receiveTyping(record);
        return true;
    case Operation::PictureRequest:
        receivePictureRequest(record);
        return true;
    case Operation::NoticeText:
        receiveNotice(record);
        return true;
    default:
        return false;
    }
}

bool MessageHandler::acceptedSender(const QString& sign, ContactRecord& sender) const
{
    return context_.users.get(sign, sender) && !isBlacklisted(sender);
}

namespace {

// Stores a received message. One whose time cannot be read is kept with the time it arrived.
std::uint32_t storeReceived(HistoryStore& chats, const QString& sign, const MessageRecord& record, bool read)
{
    HistoryMessage message {sign, record.text(u"msgtext"), parseDateTimeText(record.text(u"dt")), false, read};
    if (!message.time.isValid()) {
        message.time = messageTimeNow();
        writeLog(QStringLiteral(
                     "A message from %1 carried the unreadable time \"%2\"; it was stored with the time it arrived.")
                     .arg(sign, record.text(u"dt")));
    }
    // The handle the store returns is the one the chat event carries as messageHandle.
    return chats.append(message);
}

} // namespace

void MessageHandler::receiveMessage(const MessageRecord& record, bool autoReply)
{
    // The sign is checked on its own first. If the sender is then dropped, no report is made about
    // its dt or msgtext fields.
    if (!textFields(record, {u"UserSign"}))
        return;
    const QString from = record.text(u"UserSign");
    ContactRecord sender;
    // Echoes of the own sign and messages from unknown or blacklisted senders are dropped without
    // a report.
    if (isOwnSign(from) || !acceptedSender(from, sender) || !textFields(record, {u"dt", u"msgtext"}))
        return;
    // The sign as the contact store holds it keys the history entry, the events and any reply,
    // rather than the text the record carried.
    const QString sign = sender.userSign();
    // stored now, so nothing is lost however long the event takes to be shown: read when its
    // chat is open (the event shows it there), unread otherwise.
    Event shown;
    shown.code = evChatMessage;
    shown.targetClass = tcCore;
    shown.key = sign;
    shown.text = record.toText();
    shown.messageRead = sender.chatWindow() != 0;
    shown.messageHandle = storeReceived(context_.chats, sign, record, shown.messageRead);
    context_.events.post(std::move(shown));
    // Besides the chat event, the main window gets the sign as a recent contact and the engine
    // learns that the contact was heard from.
    context_.events.postToMain(evRecentContact, sign);
    context_.events.postToCore(evContactHeard, sign);
    if (autoReply)
        return; // an automatic reply never causes another one

    // One snapshot serves the whole reply, so the text, font and own sign stay consistent even if
    // the settings are published again meanwhile.
    const auto values = context_.values.get();
    ContactRecord own;
    // A reply is sent only while the own status is away and an away text is set; without the own
    // record nothing is sent.
    if (!ownRecord(own) || own.status() != StatusAway || values->autoReply.isEmpty())
        return;
    const QString text = messageTextForSending(values->autoReply);
    const QDateTime sent = messageTimeNow();
    const QString reply = chatMessageRecord(Operation::AutoReply, text, *values, sent);
    // The reply is stored before it is sent, with both flags true unlike a received message, and
    // with the same text and time the record carries.
    context_.chats.addMessage(HistoryMessage {sign, text, sent, true, true});
    context_.sender.sendToContact(reply, sign);
}

void MessageHandler::receiveTyping(const MessageRecord& record)
{
    if (!textFields(record, {u"UserSign"}))
        return;
    const QString sign = record.text(u"UserSign");
    ContactRecord sender;
    if (isOwnSign(sign) || !acceptedSender(sign, sender))
        return;
    context_.events.postToChat(evTyping, sender.userSign(), record.toText());
}

void MessageHandler::receivePictureRequest(const MessageRecord& record)
{
    // Picture requests skip the own-sign and blacklist checks and reach the engine as they are.
    if (textFields(record, {u"UserSign"}))
        context_.events.postToCore(evPictureRequest, record.text(u"UserSign"), record.toText());
}

void MessageHandler::receiveNotice(const MessageRecord& record)
{
    if (textFields(record, {u"msgtext"}))
        context_.events.postToCore(evNotice, {}, record.text(u"msgtext"));
}

bool AssistHandler::analyzeOperation(int operation, const MessageRecord& record)
{
    // Only Assist is handled here; from the next line on, every record counts as handled, even one
    // that is dropped.
    if (Operation(operation) != Operation::Assist)
        return false;
    if (!textFields(record, {u"UserSign"}))
        return true;
    const QString sign = record.text(u"UserSign");
    ContactRecord sender;
    if (isOwnSign(sign) || !context_.users.get(sign, sender) || isBlacklisted(sender))
        return true;
    context_.events.postToCore(evAssist, sender.userSign(), record.toText());
    return true;
}

} // namespace telmir
