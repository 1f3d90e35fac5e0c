#include "share.h"

#include <QTime>
#include <mutex>

namespace {

std::mutex LogMutex;

} // namespace

void WriteLog(const QString& message)
{
    const QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + u' ' + message;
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
