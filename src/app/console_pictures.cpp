/*
 * Handles the pictures of the open chat and the /pic and /fetch commands. openPictures creates a
 * downloader when a chat opens. fetchPicturesOf queues in missingPictures_ the absent pictures
 * named in the messages shown, and the downloader pulls them one at a time through nextName,
 * reporting each result through downloadEnded. Failures collect in failedPictures_; retryPictures
 * moves them back into the queue on /fetch, or when openContactChanged sees the contact come back.
 * closePictures drops the downloader and both lists.
 */
#include "console_frontend.h"

#include "codec/message_record.h"
#include "codec/share.h"
#include "core/core_engine.h"
#include "core/event_codes.h"
#include "core/picture_requests.h"
#include "core/service_registry.h"
#include "store/contact_store.h"
#include "store/image_cache.h"
#include "store/picture_downloader.h"
#include "store/special_pictures.h"

#include <QFileInfo>
#include <utility>

namespace telmir {

void ConsoleFrontEnd::addPictureCommands()
{
    // A null downloader means no chat is open. When nothing failed, retryPictures still runs,
    // which asks the downloader for the next queued picture.
    addCommand("/fetch", "", "ask again for the pictures of the open chat that failed",
               [this](const QStringList&, const QString&) {
                   if (!pictures_) {
                       print(QStringLiteral("No chat is open."));
                       return;
                   }
                   if (failedPictures_.isEmpty())
                       print(QStringLiteral("No picture failed."));
                   retryPictures();
               });
    addCommand(
        "/pic", "<contact> <file> [file ...]", "send a message holding pictures",
        [this](const QStringList& arguments, const QString& rest) {
            // The file list is whatever follows the contact argument on the line; for example,
            // "/pic bob a.png b.png" gives "a.png b.png".
            const QString files = rest.mid(arguments.value(0).size()).trimmed();
            if (files.isEmpty()) {
                print(QStringLiteral("Usage: /pic <contact> <file> [file ...]"));
                return;
            }
            ContactRecord contact;
            if (!findContact(arguments.value(0), contact))
                return;
            // One file whose name may hold spaces, or several without.
            const QStringList paths = QFileInfo(files).isFile() ? QStringList {files}
                                                                : files.split(u' ', Qt::SkipEmptyParts);
            QStringList names;
            for (const QString& path : paths) {
                const QFileInfo file(path);
                if (!file.isFile()) {
                    print(QStringLiteral("No such file: %1").arg(path));
                    return;
                }
                // One oversized or missing file stops the whole message, so nothing is sent.
                if (pictureFileTooLarge(file.size())) {
                    print(QStringLiteral("您传输的图片太大了，请使用文件传输功能直接传送。"));
                    return;
                }
                // registerPicture gives the name the message uses to refer to the picture. An
                // empty name marks a picture that could not be registered, and that is checked
                // before sending.
                names.append(images().registerPicture(file.absoluteFilePath(), true));
            }
            QString sent;
            if (names.contains(QString()) || !core_.sendChatMessage(contact.userSign(), names.join(u' '), &sent)) {
                print(QStringLiteral("The message could not be sent."));
                return;
            }
            // The echo is taken from the message text the engine reports as sent, not from the
            // names built here.
            printMessage(contact, MessageRecord::fromText(sent).text(u"MsgText"), QDateTime::currentDateTime(), true);
        });
}

void ConsoleFrontEnd::openPictures()
{
    // Returns early if a downloader already exists, no chat is open, or there is no image service,
    // so calling it twice is harmless.
    if (pictures_ || openSign_.isEmpty() || !services.images)
        return;
    pictures_ = std::make_unique<PictureDownloader>(images(), userImagesFolder(), core_.bindAddress());
    connectPictureDownloader(*pictures_, core_.handlerContext(), openSign_);
    // Queue entries that arrived in the meantime by another route are skipped. An empty name tells
    // the downloader that nothing is left.
    pictures_->nextName = [this] {
        while (!missingPictures_.isEmpty()) {
            const QString name = missingPictures_.takeFirst();
            if (!images().hasPicture(name))
                return name;
        }
        return QString();
    };
    pictures_->downloadEnded = [this](const QString& name, bool received) {
        if (received) {
            print(QStringLiteral("* Picture %1 received.").arg(oneLine(name)));
            return;
        }
        print(QStringLiteral("* Picture %1 failed. It is asked for again when the contact comes online (/fetch: now).")
                  .arg(oneLine(name)));
        // The failed list is compared case-insensitively, so the same picture is retried once
        // however often it fails.
        if (!failedPictures_.contains(name, Qt::CaseInsensitive))
            failedPictures_.append(name);
    };
    ContactRecord contact;
    // Seeds the last-seen status with the contact's current status, or offline if the contact is
    // unknown, so a later change can be judged as a return.
    openStatus_ = users().get(openSign_, contact) ? contact.status() : StatusOffline;
}

void ConsoleFrontEnd::closePictures()
{
    pictures_.reset();
    missingPictures_.clear();
    failedPictures_.clear();
}

void ConsoleFrontEnd::retryPictures()
{
    if (!pictures_)
        return;
    // std::exchange empties the failed list before the names are queued, so a picture that fails
    // again is listed afresh by downloadEnded.
    const QStringList failed = std::exchange(failedPictures_, {});
    for (const QString& name : failed)
        if (!images().hasPicture(name) && !missingPictures_.contains(name, Qt::CaseInsensitive))
            missingPictures_.append(name);
    pictures_->requestNext();
}

void ConsoleFrontEnd::pictureArrived(const QString& name)
{
    // A copy from anywhere repairs a picture whose download had failed.
    if (failedPictures_.removeIf([&](const QString& failed) { return failed.compare(name, Qt::CaseInsensitive) == 0; })
        > 0)
        print(QStringLiteral("* Picture %1 received.").arg(name));
}

void ConsoleFrontEnd::openContactChanged(const ContactRecord& contact)
{
    // Online and away both count as present. For example, offline to away triggers a retry, while
    // away to online does not.
    const auto present = [](int status) { return status == StatusOnline || status == StatusAway; };
    const bool cameBack = !present(openStatus_) && present(contact.status());
    openStatus_ = contact.status();
    if (cameBack)
        retryPictures();
}

void ConsoleFrontEnd::fetchPicturesOf(const QString& text)
{
    if (!pictures_)
        return;
    // Skips pictures already stored, already queued, or the one being downloaded now, so each is
    // fetched once.
    for (const QString& name : pictureNamesIn(text))
        if (!images().hasPicture(name) && !missingPictures_.contains(name, Qt::CaseInsensitive)
            && name.compare(pictures_->pending(), Qt::CaseInsensitive) != 0)
            missingPictures_.append(name);
    pictures_->requestNext();
}

} // namespace telmir
