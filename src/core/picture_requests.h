#pragma once
#include "core/handler_context.h"
#include "store/picture_names.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace telmir {

class PictureDownloader;

// Every emoticon code of the list ("/" + shortcut: a line from its first "/" on) in the text
// becomes the line's picture name, letter case matching, in list order. A bare "/" is no code.
QString emoticonCodesToTags(QString text, const QStringList& emoticons);

// A picture file larger than 2048 KB (counted in whole kilobytes) is not sent in a message.
constexpr qint64 SendPictureLimitKb = 2048;
inline bool pictureFileTooLarge(qint64 bytes) { return bytes / 1024 > SendPictureLimitKb; }

// The record that asks a contact for a picture, telling the port of the asking chat's channel.
QString pictureRequestRecord(const QString& requesterSign, std::uint16_t port, const QString& name);

struct PictureRequest {
    QString name;
    QString address; // the requester's stored address
    std::uint16_t port = 0;
};
// A contact's request as its chat receives it; nothing when the requester is not a contact
// or a field is unusable.
std::optional<PictureRequest> readPictureRequest(const HandlerContext& context, const QString& recordText);

// Ties a chat's downloader to the contact with `sign`: its requests go to the contact's stored
// address, and its channel takes traffic from there only.
void connectPictureDownloader(PictureDownloader& downloader, const HandlerContext& context, const QString& sign);

} // namespace telmir
