#include "share.h"

#include <QTime>
#include <mutex>

namespace {

std::mutex LogMutex;

} // namespace

QString EscapeLogText(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (unit == u'\n')
            escaped += QStringLiteral("\\n");
        else if (unit == u'\r')
            escaped += QStringLiteral("\\r");
        else if (unit == u'\t')
            escaped += QStringLiteral("\\t");
        else if (unit < 0x20 || unit == 0x7F || unit == 0x2028 || unit == 0x2029)
            escaped += QStringLiteral("\\x{%1}").arg(unsigned(unit), 0, 16);
        else
            escaped += c;
    }
    return escaped;
}

void WriteLog(const QString& message)
{
    // Messages quote what peers sent: one entry must stay one line, whatever it holds.
    const QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + u' ' + EscapeLogText(message);
    const std::lock_guard lock(LogMutex);
    // Repeated errors (a peer sending bad records, say) must not grow the log without end.
    if (LogList.size() >= MaxLogLines)
        LogList.remove(0, LogList.size() - MaxLogLines + 1);
    LogList.append(line);
}

QStringList LogSnapshot()
{
    const std::lock_guard lock(LogMutex);
    return LogList;
}

void ClearLog()
{
    const std::lock_guard lock(LogMutex);
    LogList.clear();
}
