#pragma once
#include <QString>
#include <functional>

// Base of every protocol handler: one per function number, run on the analyzer thread, one
// record at a time. A handler reads the operation, updates the stores and posts events; it
// never touches windows.
class Tmodel {
public:
    using ErrorCallback = std::function<void(int kind, const QString& message)>;

    virtual ~Tmodel() = default;

    // Reads "Operation" and runs its handler. A record without an operation is ignored; an
    // unknown operation and any error inside a handler are reported, never raised.
    void Analyze(const QString& record);

    ErrorCallback OnError;

protected:
    // Runs one operation; false when the operation is not one of this handler's.
    virtual bool AnalyzeOperation(int operation, const QString& record) = 0;
    void ReportError(const QString& message);
};

// A record field as an integer; text that is not an integer gives `fallback`.
int RecordInteger(const QString& record, const QString& key, int fallback = 9999);
