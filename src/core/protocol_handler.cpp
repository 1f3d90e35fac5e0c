/*
 * Passes one record to a subclass's analyzeOperation and turns every failure into one report
 * through onError. A failure can be a field holding elements, an unknown operation or an
 * exception. Each report names the operation number, or 0 when it was never read.
 */
#include "protocol_handler.h"

#include <exception>

namespace telmir {

QString ProtocolHandler::origin(const MessageRecord& record, int operation)
{
    return QStringLiteral("operation %1 from %2").arg(operation).arg(record.text(u"Lanip"));
}

void ProtocolHandler::analyze(const MessageRecord& record)
{
    // Stays 0 until the operation is read, so a failure before that is reported as operation 0.
    int operation = 0;
    try {
        if (!record.exists(u"Operation"))
            return;
        // Checked before operation() is called, so an Operation field that holds elements is
        // reported instead of read.
        if (!textFields(record, {u"Operation"}))
            return;
        operation = record.operation();
        if (!analyzeOperation(operation, record))
            reportError(QStringLiteral("未知的操作动词"));
    } catch (const std::exception& error) {
        reportError(QStringLiteral("%1: %2").arg(origin(record, operation), QString::fromUtf8(error.what())));
    } catch (...) {
        reportError(QStringLiteral("%1: 错误").arg(origin(record, operation)));
    }
}

bool ProtocolHandler::textFields(const MessageRecord& record, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys) {
        if (record.holdsElements(key)) {
            // The operation as dispatched; 0 while the operation itself is what cannot be read.
            const int operation = record.holdsElements(u"Operation") ? 0 : record.operation();
            reportError(
                QStringLiteral("%1: %2").arg(origin(record, operation), MessageRecord::holdsElementsMessage(key)));
            return false;
        }
    }
    return true;
}

void ProtocolHandler::reportError(const QString& message)
{
    // Without a callback the report is dropped; the kind passed is always 0 here.
    if (onError)
        onError(0, message);
}

} // namespace telmir
