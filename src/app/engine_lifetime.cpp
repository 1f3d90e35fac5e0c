#include "engine_lifetime.h"

#include "codec/share.h"
#include "core/presence_model.h"
#include "store/text_list_file.h"

QString StartFailureText() { return QStringLiteral("应用程序无法启动，初始化失败。"); }

bool TEngineLifetime::Start(const TCommandLine& line, QString& error)
{
    EnsureFolder(HomeFolder);
    TCoreOptions options;
    if (!line.Address.isEmpty())
        options.BindAddress = line.Address;
    options.PortOverride = line.Port;
    QString cause;
    if (!core_.Start(options, &cause)) {
        error = StartFailureText() + (cause.isEmpty() ? QString() : QLatin1Char('\n') + cause);
        WriteLog(QStringLiteral("Start-up failed: %1").arg(cause));
        finished_ = true;
        core_.Shutdown();
        return false;
    }
    started_ = true;
    core_.AnnounceStatus(telmir::Operation::Online);
    return true;
}

void TEngineLifetime::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (started_)
        core_.AnnounceStatus(telmir::Operation::Offline);
    core_.Shutdown();
    // The whole run's log, beside the user data (log.txt in UserData keeps it too).
    SaveTextList(HomeFolder + QStringLiteral("/system.log"), LogSnapshot());
}
