/*
 * Handles the audio and video operations. A request is checked against the sender's record and
 * goes to the engine; accept, refuse, cancel and stop go to the media target, keyed by the
 * sender's sign.
 */
#include "media_handler.h"

#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/contact_store.h"

namespace telmir {

bool MediaHandler::analyzeOperation(int operation, const MessageRecord& record)
{
    int code = 0;
    switch (Operation(operation)) {
    case Operation::MediaRequest: {
        // A UserSign that is not plain text was already reported by textFields; returning true
        // keeps it from being reported again as unknown.
        if (!textFields(record, {u"UserSign"}))
            return true;
        const QString sign = record.text(u"UserSign");
        ContactRecord sender;
        if (!isOwnSign(sign) && context_.users.get(sign, sender) && !isBlacklisted(sender))
            context_.events.postToCore(evMediaRequest, sign, record.toText());
        return true;
    }
    case Operation::MediaAccept:
        code = evMediaAccepted;
        break;
    case Operation::MediaRefuse:
        code = evMediaRefused;
        break;
    case Operation::MediaCancel:
        code = evMediaCancelled;
        break;
    case Operation::MediaStop:
        code = evMediaStopped;
        break;
    default:
        // Returning false lets the base report the operation as unknown.
        return false;
    }
    if (textFields(record, {u"UserSign"}))
        context_.events.post(tcMedia, code, record.text(u"UserSign"), record.toText());
    return true;
}

} // namespace telmir
