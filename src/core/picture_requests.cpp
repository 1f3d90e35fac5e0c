/*
 * Helpers for picture requests between chats: emoticon codes become picture names in text, and
 * request records are built, read back against the contact store, and wired into a chat's
 * downloader.
 */
#include "picture_requests.h"

#include "codec/message_record.h"
#include "codec/protocol_numbers.h"
#include "core/core_sender.h"
#include "core/handler_values.h"
#include "store/contact_store.h"
#include "store/picture_downloader.h"

namespace telmir {

QString emoticonCodesToTags(QString text, const QStringList& emoticons)
{
    for (const QString& line : emoticons) {
        // The code is searched from PictureNameLength on, so a line is the picture name followed
        // by its code, as name + "/smile"; each occurrence of "/smile" in the text becomes that
        // name.
        const qsizetype slash = line.indexOf(u'/', PictureNameLength);
        if (line.size() < PictureNameLength || slash < 0 || slash == line.size() - 1)
            continue;
        text.replace(line.mid(slash), line.left(PictureNameLength), Qt::CaseSensitive);
    }
    return text;
}

QString pictureRequestRecord(const QString& requesterSign, std::uint16_t port, const QString& name)
{
    return MessageBuilder(Function::Message, Operation::PictureRequest)
        .set(u"UserSign", requesterSign)
        .set(u"ImagePort", int(port))
        .set(u"sFileSign", name)
        .text();
}

std::optional<PictureRequest> readPictureRequest(const HandlerContext& context, const QString& recordText)
{
    const MessageRecord record = MessageRecord::fromText(recordText);
    ContactRecord contact;
    if (!context.users.get(record.text(u"UserSign"), contact))
        return std::nullopt;
    const int port = record.integer(u"ImagePort");
    const QString name = record.text(u"sFileSign");
    // The port is range-checked before it is narrowed to 16 bits; the address comes from the
    // contact store, not from the record.
    if (port <= 0 || port > 65535 || !isPictureName(name) || contact.lanIp().isEmpty())
        return std::nullopt;
    return PictureRequest {name, contact.lanIp(), std::uint16_t(port)};
}

void connectPictureDownloader(PictureDownloader& downloader, const HandlerContext& context, const QString& sign)
{
    ContactRecord contact;
    if (context.users.get(sign, contact))
        downloader.bind(contact.lanIp());
    // The own sign is read at each send, so a later change of it is used.
    downloader.sendRequest = [context, sign](const QString& name, std::uint16_t port) {
        const auto values = context.values.get();
        context.sender.sendToContact(pictureRequestRecord(values->ownSign, port, name), sign);
    };
}

} // namespace telmir
