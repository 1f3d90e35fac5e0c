#pragma once
#include "codec/message_record.h"

#include <QString>
#include <functional>
#include <initializer_list>

namespace telmir {

// Base of every protocol handler: one per function number, run on the analyzer thread, one
// record at a time. A handler reads the operation, updates the stores and posts events; it
// never touches windows.
class ProtocolHandler {
public:
    using ErrorCallback = std::function<void(int kind, const QString& message)>;

    virtual ~ProtocolHandler() = default;

    // Reads "Operation" and runs its handler. A record without an operation is ignored; an
    // unknown operation and any error inside a handler are reported, never raised.
    void analyze(const telmir::MessageRecord& record);

    ErrorCallback onError;

protected:
    // Runs one operation; false when the operation is not one of this handler's.
    virtual bool analyzeOperation(int operation, const telmir::MessageRecord& record) = 0;
    void reportError(const QString& message);
    // True when none of the fields holds elements; otherwise reports the first that does,
    // with the operation and the sender, and the handler gives the record up.
    bool textFields(const telmir::MessageRecord& record, std::initializer_list<QStringView> keys);

private:
    // Where a failing record came from, for the log: "operation <number> from <sender address>".
    static QString origin(const telmir::MessageRecord& record, int operation);
};

} // namespace telmir
