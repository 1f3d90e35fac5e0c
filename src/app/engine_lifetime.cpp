/*
 * Runs the engine once per process. start prepares the home folder, passes the command line's
 * address and port to the core, and announces online. finish, called directly or by the
 * destructor, announces offline only after a successful start, then shuts down, records the
 * unwritten files and saves the log.
 */
#include "engine_lifetime.h"

#include "app/data_folder.h"
#include "codec/share.h"
#include "core/presence_handler.h"
#include "store/data_notices.h"
#include "store/text_list_file.h"

namespace telmir {

QString startFailureText() { return QStringLiteral("应用程序无法启动，初始化失败。"); }

bool EngineLifetime::start(const CommandLine& line, QString& error)
{
    // The folder and its rights are settled before the core starts.
    ensureFolder(homeFolder);
    makeDataPrivate(homeFolder, homeFolder == xdgDataFolder());
    CoreOptions options;
    if (!line.address.isEmpty())
        options.bindAddress = line.address;
    options.portOverride = line.port;
    options.followAddressChanges = line.address.isEmpty();
    QString cause;
    if (!core_.start(options, &cause)) {
        error = startFailureText() + (cause.isEmpty() ? QString() : QLatin1Char('\n') + cause);
        writeLog(QStringLiteral("Start-up failed: %1").arg(cause));
        // With finished_ set, the destructor's finish returns at once with an empty list, so
        // shutdown is not repeated and no log is saved.
        finished_ = true;
        core_.shutdown();
        return false;
    }
    started_ = true;
    core_.announceStatus(telmir::Operation::Online);
    return true;
}

bool EngineLifetime::finish()
{
    if (finished_)
        return unwritten_.isEmpty();
    finished_ = true;
    if (started_)
        core_.announceStatus(telmir::Operation::Offline);
    core_.shutdown();
    unwritten_ = telmir::unwrittenFiles();
    // The whole run's log, beside the user data (log.txt in UserData keeps it too).
    saveTextList(homeFolder + QStringLiteral("/system.log"), logSnapshot());
    return unwritten_.isEmpty();
}

} // namespace telmir
