#pragma once
#include "core/model.h"
#include "core/model_context.h"

class TContactRecord;

// A presence message carrying the own record's status and creation time.
QString presenceRecord(telmir::Operation operation, const TContactRecord& own);

// Base of the handlers that work on contacts: presence itself, and the checks and records
// the friend-information and message handlers share.
class TSystemModel : public Tmodel {
public:
    explicit TSystemModel(const TModelContext& context) : context_(context) {}

protected:
    bool analyzeOperation(int operation, const telmir::MessageRecord& record) override;

    QString ownSign() const; // from the handler values, never the global
    bool isOwnSign(const QString& sign) const;
    bool ownRecord(TContactRecord& own) const;
    static bool isBlacklisted(const TContactRecord& contact);
    // The own record's first 1052 bytes as "FirendInfor", with "userSign", in a new record.
    QString ownInfoRecord(telmir::Operation operation) const;

    TModelContext context_;

private:
    void receivePresence(telmir::Operation operation, const telmir::MessageRecord& record);
    // False when the record must be given up ("Lastdt" holds elements).
    bool requestInfoIfOutdated(const TContactRecord& before, const telmir::MessageRecord& record);
    void postHint(const TContactRecord& contact, const char* format);
};
