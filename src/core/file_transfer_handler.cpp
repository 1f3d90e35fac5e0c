/*
 * Checks file-transfer records and routes them onto the event bus. readFileOffer parses an offer's
 * size, count and name list strictly, and refuseFileOffer answers a bad offer with FileRefuse.
 * FileTransferHandler::analyzeOperation sends an offer through receiveOffer to the core engine.
 * Each later operation goes to the file-transfer class, keyed by the channel identifier the record
 * carries.
 */
#include "file_transfer_handler.h"

#include "codec/share.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/contact_store.h"

namespace telmir {

std::optional<FileOfferFields> readFileOffer(const MessageRecord& offer, QString* reason)
{
    // Stores the reason only when the caller asked for one; the nullopt it returns becomes an
    // empty optional<FileOfferFields>.
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    FileOfferFields fields;
    bool ok = false;
    // Trimmed, so " 12 " reads as 12; an empty or non-numeric text leaves ok false and the offer
    // is refused.
    const QString size = offer.text(u"iSumSize").trimmed();
    fields.totalSize = size.toLongLong(&ok);
    if (!ok || fields.totalSize < 0 || fields.totalSize > FileOfferFields::MaxOfferBytes)
        return refuse(QStringLiteral("the size \"%1\" is no byte count").arg(size.left(40)));
    const QString count = offer.text(u"iListCount").trimmed();
    fields.fileCount = count.toLongLong(&ok);
    if (!ok || fields.fileCount < 1 || fields.fileCount > FileOfferFields::MaxOfferFiles)
        return refuse(QStringLiteral("the file count \"%1\" is no count of files").arg(count.left(40)));
    // Worked cases for the check below: count 1 with "a.txt" passes; count 1 with "*" or an empty
    // list fails; count 3 with "*" passes; count 2 with "a.txt" fails.
    fields.list = offer.text(u"sFileList");
    // one file goes by its name, several by "*"
    if ((fields.fileCount == 1) != (!fields.list.isEmpty() && fields.list != u"*"))
        return refuse(QStringLiteral("%1 file(s) do not fit the name list \"%2\"")
                          .arg(fields.fileCount)
                          .arg(fields.list.left(40)));
    return fields;
}

void refuseFileOffer(CoreSender& sender, const QString& localSign, const MessageRecord& offer, const QString& reason)
{
    const QString from = offer.text(u"UserSign");
    writeLog(QStringLiteral("Refused a file offer from %1 at %2: %3").arg(from, offer.text(u"Lanip"), reason));
    // The refusal echoes the offer's MyIdentifier as Identifier, so the offerer can tell which of
    // its transfers was refused.
    sender.sendToContact(MessageBuilder(Function::FileTransfer, Operation::FileRefuse)
                             .set(u"UserSign", localSign)
                             .set(u"Identifier", offer.text(u"MyIdentifier"))
                             .text(),
                         from);
}

bool FileTransferHandler::analyzeOperation(int operation, const MessageRecord& record)
{
    // the event codes follow the operation numbers: 20052 -> 10072 ... 20056 -> 10076
    switch (Operation(operation)) {
    case Operation::FileOffer:
        receiveOffer(record);
        return true;
    case Operation::FileReady:
    case Operation::FileAccept:
    case Operation::FileRefuse:
    case Operation::FileDone:
        // An operation n steps after FileReady gets evFileAccepted + n, so FileReady itself maps
        // to 10072; this depends on the operation numbers running parallel to the event codes.
        context_.events.post(tcFileTransfer, evFileAccepted + (operation - int(Operation::FileReady)),
                             record.text(u"Identifier"), record.toText());
        return true;
    case Operation::FileCancel: {
        // A sender that cancels before it learnt our identifier cannot name it; it names its
        // own instead, under which the waiting receiver listens too.
        QString key = record.text(u"Identifier");
        // The FileCancel key falls back to MyIdentifier when Identifier is empty.
        if (key.isEmpty())
            key = record.text(u"MyIdentifier");
        context_.events.post(tcFileTransfer, evFileCancelled, key, record.toText());
        return true;
    }
    default:
        return false;
    }
}

void FileTransferHandler::receiveOffer(const MessageRecord& record)
{
    // An offer whose fields fail this check is dropped with no answer, unlike a bad size or count,
    // which is refused below.
    if (!textFields(record, {u"UserSign", u"sFileList", u"MyIdentifier"}))
        return;
    const QString from = record.text(u"UserSign");
    ContactRecord sender;
    // Offers from ourselves, from unknown signs or from blacklisted contacts are dropped silently,
    // with no refusal sent.
    if (isOwnSign(from) || !context_.users.get(from, sender) || isBlacklisted(sender))
        return;
    QString reason;
    if (!readFileOffer(record, &reason)) {
        refuseFileOffer(context_.sender, ownSign(), record, reason);
        return;
    }
    // Keyed by the sign as the contact store returns it, not by the raw field.
    context_.events.post(tcCore, evFileOffer, sender.userSign(), record.toText());
}

} // namespace telmir
