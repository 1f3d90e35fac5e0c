#include "share.h"

#include <QTime>
#include <mutex>

namespace telmir {

namespace {

std::mutex logMutex;

} // namespace

QString escapeLogText(const QString& text)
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

void writeLog(const QString& message)
{
    // Messages quote what peers sent: one entry must stay one line, whatever it holds.
    const QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + u' ' + escapeLogText(message);
    const std::lock_guard lock(logMutex);
    // Repeated errors (a peer sending bad records, say) must not grow the log without end.
    if (logList.size() >= MaxLogLines)
        logList.remove(0, logList.size() - MaxLogLines + 1);
    logList.append(line);
}

QStringList logSnapshot()
{
    const std::lock_guard lock(logMutex);
    return logList;
}

void clearLog()
{
    const std::lock_guard lock(logMutex);
    logList.clear();
}

} // namespace telmir
