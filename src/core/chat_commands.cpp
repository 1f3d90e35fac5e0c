#include "chat_commands.h"

#include "codec/message_record.h"
#include "core/core_sender.h"
#include "core/handler_values.h"
#include "core/message_model.h"
#include "core/model_context.h"
#include "store/chat_store.h"
#include "store/contact_store.h"

using telmir::Function;
using telmir::HistoryMessage;
using telmir::MessageBuilder;
using telmir::MessageRecord;
using telmir::Operation;

std::optional<TChatMessage> ReadChatMessage(const QString& text, const QDateTime& arrival)
{
    const MessageRecord record = MessageRecord::fromText(text);
    if (!record.isValid())
        return std::nullopt;
    for (const QStringView key : {u"fontname", u"fontsize", u"fontcolor", u"fontstyle", u"dt", u"msgtext"}) {
        if (record.holdsElements(key)) {
            WriteLog(QStringLiteral("A chat message cannot be shown: %1").arg(MessageRecord::holdsElementsMessage(key)));
            return std::nullopt;
        }
    }
    TChatMessage message;
    message.Font.Name = record.text(u"fontname");
    bool number = false;
    const int size = record.text(u"fontsize").trimmed().toInt(&number);
    message.Font.Size = number ? qBound(SmallestChatFontSize, size, LargestChatFontSize) : DefaultChatFontSize;
    message.Font.Color = record.text(u"fontcolor");
    message.Font.Style = record.text(u"fontstyle");
    message.Time = ParseDateTimeText(record.text(u"dt"));
    if (!message.Time.isValid())
        message.Time = arrival;
    message.Text = record.text(u"msgtext");
    return message;
}

bool TypingNoticeActive(const QString& text)
{
    return MessageRecord::fromText(text).text(u"bActive").trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QString TypingNoticeRecord(bool active)
{
    return MessageBuilder(Function::Message, Operation::Typing).set(u"UserSign", OwnSign).set(u"bActive", active).text();
}

void SendTypingNotice(TCoreSender& sender, const QString& sign, bool active)
{
    sender.SendToContact(TypingNoticeRecord(active), sign);
}

bool SendInstantMessage(const TModelContext& context, const QString& sign, const QString& text, QString* sent)
{
    const auto values = context.Values.Get();
    TContactRecord contact, own;
    if (!context.Users.Get(sign, contact) || values->OwnSign.isEmpty() || !context.Users.Get(values->OwnSign, own))
        return false;
    const QString body = MessageTextForSending(text);
    if (body.isEmpty())
        return false;
    const QDateTime time = MessageTimeNow();
    const QString record = ChatMessageRecord(Operation::InstantMessage, body, *values, time);
    context.Chats.AddMessage(HistoryMessage{contact.UserSign(), body, time, true, true});
    context.Sender.SendToContact(record, contact.UserSign());
    if (sent)
        *sent = record;
    return true;
}
