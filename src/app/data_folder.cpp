#include "app/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace telmir {

namespace {

// Installed as <prefix>/lib/telmir/telmir with <prefix>/bin/telmir leading to it. Such a folder
// belongs to the package manager even when the user (root) could write it.
bool isInstalledCopy(const QString& programFolder)
{
    const QString executable = QFileInfo(programFolder + QStringLiteral("/telmir")).canonicalFilePath();
    const QString launcher = QFileInfo(programFolder + QStringLiteral("/../../bin/telmir")).canonicalFilePath();
    return !executable.isEmpty() && launcher == executable;
}

} // namespace

QString defaultHomeFolder(const QString& programFolder)
{
    // access() asks the kernel about this process's rights, so a read-only mount or a folder
    // owned by another user both count as "cannot be written".
    if (!isInstalledCopy(programFolder) && ::access(QFile::encodeName(programFolder).constData(), W_OK) == 0)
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
