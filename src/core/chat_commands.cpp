#include "chat_commands.h"

#include "codec/xml_reader.h"
#include "codec/xml_record.h"
#include "core/analyzer.h"
#include "core/core_sender.h"
#include "core/handler_values.h"
#include "core/message_model.h"
#include "core/model_context.h"
#include "store/chat_store.h"
#include "store/contact_store.h"

std::optional<TChatMessage> ReadChatMessage(const QString& record, const QDateTime& arrival)
{
    try {
        const TXmlReader reader(record);
        if (!reader.IsValid())
            return std::nullopt;
        TChatMessage message;
        message.Font.Name = reader.Value(u"fontname");
        bool number = false;
        const int size = reader.Value(u"fontsize").trimmed().toInt(&number);
        message.Font.Size = number ? qBound(SmallestChatFontSize, size, LargestChatFontSize) : DefaultChatFontSize;
        message.Font.Color = reader.Value(u"fontcolor");
        message.Font.Style = reader.Value(u"fontstyle");
        message.Time = ParseDateTimeText(reader.Value(u"dt"));
        if (!message.Time.isValid())
            message.Time = arrival;
        message.Text = reader.Value(u"msgtext");
        return message;
    } catch (const TXmlError& error) {
        // A field that holds elements instead of text.
        WriteLog(QStringLiteral("A chat message cannot be shown: %1").arg(QString::fromUtf8(error.what())));
        return std::nullopt;
    }
}

bool TypingNoticeActive(const QString& record)
{
    try {
        return TXmlReader(record).Value(u"bActive").trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    } catch (const TXmlError&) {
        return false;
    }
}

QString TypingNoticeRecord(bool active)
{
    QString record;
    SetXmlValue(record, u"function", int(fnMessage));
    SetXmlValue(record, u"operation", int(opTyping));
    SetXmlValue(record, u"UserSign", OwnSign);
    SetXmlValue(record, u"bActive", active);
    return record;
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
    const QString record = ChatMessageRecord(opInstantMessage, body, *values);
    context.Chats.AddMessage(contact.UserSign(), record, true, true);
    context.Sender.SendToContact(record, contact.UserSign());
    if (sent)
        *sent = record;
    return true;
}
