#pragma once
#include "core/model.h"
#include "core/model_context.h"

class TContactRecord;

// A presence message carrying the own record's status and creation time.
QString PresenceRecord(telmir::Operation operation, const TContactRecord& own);

// Base of the handlers that work on contacts: presence itself, and the checks and records
// the friend-information and message handlers share.
class TSystemModel : public Tmodel {
public:
    explicit TSystemModel(const TModelContext& context) : context_(context) {}

protected:
    bool AnalyzeOperation(int operation, const telmir::MessageRecord& record) override;

    QString OwnSign() const; // from the handler values, never the global
    bool IsOwnSign(const QString& sign) const;
    bool OwnRecord(TContactRecord& own) const;
    static bool IsBlacklisted(const TContactRecord& contact);
    // The own record's first 1052 bytes as "FirendInfor", with "UserSign", in a new record.
    QString OwnInfoRecord(telmir::Operation operation) const;

    TModelContext context_;

private:
    void ReceivePresence(telmir::Operation operation, const telmir::MessageRecord& record);
    // False when the record must be given up ("Lastdt" holds elements).
    bool RequestInfoIfOutdated(const TContactRecord& before, const telmir::MessageRecord& record);
    void PostHint(const TContactRecord& contact, const char* format);
};
