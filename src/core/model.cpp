/*
 * Runs one protocol record through a handler: reads its operation and dispatches it. Unknown
 * operations, fields that hold elements instead of text, and thrown exceptions become reports
 * through OnError with kind 0.
 */
#include "model.h"

#include <exception>

using telmir::MessageRecord;

QString Tmodel::Origin(const MessageRecord& record, int operation)
{
    return QStringLiteral("operation %1 from %2").arg(operation).arg(record.text(u"Lanip"));
}

void Tmodel::Analyze(const MessageRecord& record)
{
    // Stays 0 if an exception comes before the operation is read, so such a report names operation
    // 0.
    int operation = 0;
    try {
        // A record with no Operation field is ignored without any report.
        if (!record.exists(u"Operation"))
            return;
        if (!TextFields(record, {u"Operation"}))
            return;
        operation = record.operation();
        if (!AnalyzeOperation(operation, record))
            ReportError(QStringLiteral("未知的操作动词"));
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("%1: %2").arg(Origin(record, operation), QString::fromUtf8(error.what())));
    } catch (...) {
        ReportError(QStringLiteral("%1: 错误").arg(Origin(record, operation)));
    }
}

bool Tmodel::TextFields(const MessageRecord& record, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys) {
        if (record.holdsElements(key)) {
            // The operation as dispatched; 0 while the operation itself is what cannot be read.
            const int operation = record.holdsElements(u"Operation") ? 0 : record.operation();
            ReportError(QStringLiteral("%1: %2").arg(Origin(record, operation), MessageRecord::holdsElementsMessage(key)));
            return false;
        }
    }
    return true;
}

void Tmodel::ReportError(const QString& message)
{
    // Without a callback the report is dropped.
    if (OnError)
        OnError(0, message);
}
