#pragma once
#include "core/model.h"
#include "core/model_context.h"

class TContactRecord;

enum TPresenceOperation : int { opOnline = 20002, opOnlineAnswer = 20003, opOffline = 20004, opStatusChange = 20005 };

// A presence message (function 1001) carrying the own record's status and creation time.
QString PresenceRecord(int operation, const TContactRecord& own);

// Base of the handlers that work on contacts: presence (function 1001) itself, and the
// checks and records the friend-information and message handlers share.
class TSystemModel : public Tmodel {
public:
    explicit TSystemModel(const TModelContext& context) : context_(context) {}

protected:
    bool AnalyzeOperation(int operation, const QString& record) override;

    QString OwnSign() const; // from the handler values, never the global
    bool IsOwnSign(const QString& sign) const;
    bool OwnRecord(TContactRecord& own) const;
    static bool IsBlacklisted(const TContactRecord& contact);
    // The own record's first 1052 bytes as "FirendInfor", with "UserSign", in a new record.
    QString OwnInfoRecord(int function, int operation) const;

    TModelContext context_;

private:
    void ReceivePresence(int operation, const QString& record);
    void RequestInfoIfOutdated(const TContactRecord& before, const QString& record);
    void PostHint(const TContactRecord& contact, const char* format);
};
