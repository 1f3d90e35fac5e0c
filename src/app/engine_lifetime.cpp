#include "engine_lifetime.h"

#include "codec/share.h"
#include "core/presence_handler.h"
#include "store/text_list_file.h"

namespace telmir {

QString startFailureText() { return QStringLiteral("应用程序无法启动，初始化失败。"); }

bool EngineLifetime::start(const CommandLine& line, QString& error)
{
    ensureFolder(homeFolder);
    CoreOptions options;
    if (!line.address.isEmpty())
        options.bindAddress = line.address;
    options.portOverride = line.port;
    QString cause;
    if (!core_.start(options, &cause)) {
        error = startFailureText() + (cause.isEmpty() ? QString() : QLatin1Char('\n') + cause);
        writeLog(QStringLiteral("Start-up failed: %1").arg(cause));
        finished_ = true;
        core_.shutdown();
        return false;
    }
    started_ = true;
    core_.announceStatus(telmir::Operation::Online);
    return true;
}

void EngineLifetime::finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (started_)
        core_.announceStatus(telmir::Operation::Offline);
    core_.shutdown();
    // The whole run's log, beside the user data (log.txt in UserData keeps it too).
    saveTextList(homeFolder + QStringLiteral("/system.log"), logSnapshot());
}

} // namespace telmir
