/*
 * Maps the five remote-assistance operations to event codes and forwards each record from a known
 * contact as text. A request goes to the core engine; the other answers go to the remote channel.
 */
#include "remote_handler.h"

#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/contact_store.h"

namespace telmir {

bool RemoteHandler::analyzeOperation(int operation, const MessageRecord& record)
{
    int code = 0;
    switch (Operation(operation)) {
    case Operation::RemoteRequest:
        code = evRemoteRequest;
        break;
    case Operation::RemoteAccept:
        code = evRemoteAccepted;
        break;
    case Operation::RemoteRefuse:
        code = evRemoteRefused;
        break;
    case Operation::RemoteCancel:
        code = evRemoteCancelled;
        break;
    case Operation::RemoteStop:
        code = evRemoteStopped;
        break;
    default:
        // Returning false lets analyze report the operation as unknown.
        return false;
    }
    if (!textFields(record, {u"UserSign"}))
        return true;
    // Panes exist only for known contacts and are keyed by the stored sign; a stranger's
    // answer has nobody to reach.
    const QString sign = record.text(u"UserSign");
    ContactRecord sender;
    if (isOwnSign(sign) || !context_.users.get(sign, sender))
        return true;
    if (code == evRemoteRequest) {
        // A blacklisted contact's request is dropped without a report.
        if (!isBlacklisted(sender))
            context_.events.postToCore(evRemoteRequest, sender.userSign(), record.toText());
        return true;
    }
    context_.events.post(tcRemote, code, sender.userSign(), record.toText());
    return true;
}

} // namespace telmir
