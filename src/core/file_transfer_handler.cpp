#include "file_transfer_handler.h"

#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/contact_store.h"

namespace telmir {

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
        context_.events.post(tcFileTransfer, evFileAccepted + (operation - int(Operation::FileReady)),
                             record.text(u"Identifier"), record.toText());
        return true;
    case Operation::FileCancel: {
        // A sender that cancels before it learnt our identifier cannot name it; it names its
        // own instead, under which the waiting receiver listens too.
        QString key = record.text(u"Identifier");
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
    if (!textFields(record, {u"UserSign", u"sFileList", u"MyIdentifier"}))
        return;
    const QString from = record.text(u"UserSign");
    ContactRecord sender;
    if (isOwnSign(from) || !context_.users.get(from, sender) || isBlacklisted(sender))
        return;
    context_.events.post(tcCore, evFileOffer, sender.userSign(), record.toText());
}

} // namespace telmir
