#include "app/data_folder.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace telmir {

QString defaultHomeFolder(const QString& programFolder)
{
    // access() asks the kernel about this process's rights, so a read-only mount or a folder
    // owned by root both count as "cannot be written".
    if (::access(QFile::encodeName(programFolder).constData(), W_OK) == 0)
        return programFolder;
    return xdgDataFolder();
}

QString xdgDataFolder()
{
    // Relative values are invalid and must be ignored.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/telmir"));
}

} // namespace telmir
