#pragma once
#include "core/protocol_handler.h"
#include "core/handler_context.h"

namespace telmir {

class ContactRecord;

// A presence message carrying the own record's status and creation time.
QString presenceRecord(telmir::Operation operation, const ContactRecord& own);

// The contact is offline from now on, as when it says so (20004): its status, the news to
// every listener (sessions with it end) and the hint "下线了" when hints are on. Nothing
// for a sign not in the contact store.
void takeContactOffline(const HandlerContext& context, const QString& sign);

// Base of the handlers that work on contacts: presence itself, and the checks and records
// the friend-information and message handlers share.
class PresenceHandler : public ProtocolHandler {
public:
    explicit PresenceHandler(const HandlerContext& context) : context_(context) { }

protected:
    bool analyzeOperation(int operation, const telmir::MessageRecord& record) override;

    QString ownSign() const; // from the handler values, never the global
    bool isOwnSign(const QString& sign) const;
    bool ownRecord(ContactRecord& own) const;
    static bool isBlacklisted(const ContactRecord& contact);
    // The own record's first 1052 bytes as "FirendInfor", with "userSign", in a new record.
    QString ownInfoRecord(telmir::Operation operation) const;

    HandlerContext context_;

private:
    void receivePresence(telmir::Operation operation, const telmir::MessageRecord& record);
    // False when the record must be given up ("Lastdt" holds elements).
    bool requestInfoIfOutdated(const ContactRecord& before, const telmir::MessageRecord& record);
};

} // namespace telmir
