#include "model.h"

#include "codec/xml_record.h"

#include <exception>

int RecordInteger(const QString& record, const QString& key, int fallback)
{
    bool ok = false;
    const int value = GetXmlValue(record, key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

void Tmodel::Analyze(const QString& record)
{
    try {
        if (!XmlKeyExists(record, u"Operation"))
            return;
        const int operation = RecordInteger(record, QStringLiteral("Operation"));
        if (!AnalyzeOperation(operation, record))
            ReportError(QStringLiteral("未知的操作动词"));
    } catch (const std::exception& error) {
        ReportError(QString::fromUtf8(error.what()));
    } catch (...) {
        ReportError(QStringLiteral("错误"));
    }
}

void Tmodel::ReportError(const QString& message)
{
    if (OnError)
        OnError(0, message);
}
