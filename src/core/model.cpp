#include "model.h"

#include "codec/xml_record.h"

#include <exception>

int RecordInteger(const QString& record, const QString& key, int fallback)
{
    bool ok = false;
    const int value = GetXmlValue(record, key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

namespace {

// Where a failing record came from, for the log: "operation 20021 from 192.168.1.5".
QString Origin(const QString& record, int operation)
{
    QString sender;
    try {
        sender = GetXmlValue(record, u"Lanip");
    } catch (...) {
    }
    return QStringLiteral("operation %1 from %2").arg(operation).arg(sender);
}

} // namespace

void Tmodel::Analyze(const QString& record)
{
    int operation = 0;
    try {
        if (!XmlKeyExists(record, u"Operation"))
            return;
        operation = RecordInteger(record, QStringLiteral("Operation"));
        if (!AnalyzeOperation(operation, record))
            ReportError(QStringLiteral("未知的操作动词"));
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("%1: %2").arg(Origin(record, operation), QString::fromUtf8(error.what())));
    } catch (...) {
        ReportError(QStringLiteral("%1: 错误").arg(Origin(record, operation)));
    }
}

void Tmodel::ReportError(const QString& message)
{
    if (OnError)
        OnError(0, message);
}
