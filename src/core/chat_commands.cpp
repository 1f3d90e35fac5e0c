/*
 * Reads and builds the chat's message records, and sends instant messages through a
 * HandlerContext's stores and sender. Received records go through MessageRecord, and every shown
 * field is checked for elements before any is read. Outgoing records are built by
 * chatMessageRecord or MessageBuilder. Sending stores the message in the history first, so that
 * its handle can key an outbox entry when the contact is not reachable.
 */
#include "chat_commands.h"

#include "codec/message_record.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "core/handler_values.h"
#include "core/message_handler.h"
#include "core/handler_context.h"
#include "store/history_store.h"
#include "store/contact_store.h"
#include "store/outbox.h"
#include "store/picture_grants.h"

namespace telmir {

std::optional<ChatMessage> readChatMessage(const QString& text, const QDateTime& arrival)
{
    const MessageRecord record = MessageRecord::fromText(text);
    if (!record.isValid())
        return std::nullopt;
    // A field that holds elements rather than plain text refuses the whole message instead of
    // showing part of it.
    for (const QStringView key : {u"fontname", u"fontsize", u"fontcolor", u"fontstyle", u"dt", u"msgtext"}) {
        if (record.holdsElements(key)) {
            writeLog(
                QStringLiteral("A chat message cannot be shown: %1").arg(MessageRecord::holdsElementsMessage(key)));
            return std::nullopt;
        }
    }
    ChatMessage message;
    message.font.name = record.text(u"fontname");
    bool number = false;
    const int size = record.text(u"fontsize").trimmed().toInt(&number);
    // An unreadable size falls back to the default, and a number is clamped: "100" becomes 72 and
    // "3" becomes 6.
    message.font.size = number ? qBound(SmallestChatFontSize, size, LargestChatFontSize) : DefaultChatFontSize;
    message.font.color = record.text(u"fontcolor");
    message.font.style = record.text(u"fontstyle");
    message.time = parseDateTimeText(record.text(u"dt"));
    if (!message.time.isValid())
        message.time = arrival;
    message.text = record.text(u"msgtext");
    return message;
}

bool typingNoticeActive(const QString& text)
{
    // Only "True" in any letter case, with spaces trimmed, counts. A missing field reads as empty
    // and gives false.
    return MessageRecord::fromText(text).text(u"bActive").trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive)
        == 0;
}

QString typingNoticeRecord(bool active)
{
    return MessageBuilder(Function::Message, Operation::Typing)
        .set(u"UserSign", ownSign)
        .set(u"bActive", active)
        .text();
}

void sendTypingNotice(CoreSender& sender, const QString& sign, bool active)
{
    sender.sendToContact(typingNoticeRecord(active), sign);
}

bool messageWaitsFor(int status) { return status != StatusOnline && status != StatusAway; }

QString waitingForContactNotice()
{
    return QStringLiteral("对方不在线，已询问对方是否在线；对方应答后未送达的消息将自动发出。");
}

bool sendInstantMessage(const HandlerContext& context, const QString& sign, const QString& text, QString* sent,
                        std::uint32_t* handle)
{
    const auto values = context.values.get();
    ContactRecord contact, own;
    if (!context.users.get(sign, contact) || values->ownSign.isEmpty() || !context.users.get(values->ownSign, own))
        return false;
    const QString body = messageTextForSending(text);
    if (body.isEmpty())
        return false;
    const QDateTime time = messageTimeNow();
    const QString record = chatMessageRecord(Operation::InstantMessage, body, *values, time);
    const std::uint32_t stored = context.chats.append(HistoryMessage {contact.userSign(), body, time, true, true});
    if (PictureGrants* grants = context.sender.pictureGrants())
        grants->grantPicturesIn(contact.userSign(), body); // the contact may fetch them from now on
    Outbox* outbox = context.sender.outbox();
    // Without an outbox, or with a zero history handle, the record is sent at once whatever the
    // contact's status. Only otherwise can a message to an offline or invisible contact wait.
    if (outbox && stored != 0 && messageWaitsFor(contact.status())) {
        outbox->add(contact.userSign(), stored, record);
        context.events.postToAll(evOutboxChanged, contact.userSign());
    } else {
        context.sender.sendToContact(record, contact.userSign());
    }
    if (sent)
        *sent = record;
    if (handle)
        *handle = stored;
    return true;
}

} // namespace telmir
