#include "app/data_folder.h"

#include "codec/share.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace telmir {

namespace {

// Installed as <prefix>/lib/telmir/telmir with <prefix>/bin/telmir leading to it. Such a folder
// belongs to the package manager even when the user (root) could write it.
bool isInstalledCopy(const QString& program)
{
    const QString executable = QFileInfo(program + QStringLiteral("/telmir")).canonicalFilePath();
    const QString launcher = QFileInfo(program + QStringLiteral("/../../bin/telmir")).canonicalFilePath();
    return !executable.isEmpty() && launcher == executable;
}

// $XDG_RUNTIME_DIR serves only when it is what it should be: an absolute path to a folder that
// belongs to this user and that nobody else may write.
QString privateRuntimeFolder()
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat status { };
    if (folder.isEmpty() || QDir::isRelativePath(folder) || ::stat(QFile::encodeName(folder).constData(), &status) != 0
        || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QString();
    return folder;
}

} // namespace

QString defaultHomeFolder(const QString& program)
{
    // access() asks the kernel about this process's rights, so a read-only mount or a folder
    // owned by another user both count as "cannot be written".
    if (!isInstalledCopy(program) && ::access(QFile::encodeName(program).constData(), W_OK) == 0)
        return program;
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

QStringList makeDataPrivate(const QString& home, bool ownHome)
{
    QStringList failed;
    if (ownHome && !makeOwnerOnly(home))
        failed.append(home);
    failed += tightenFolderTree(QDir(home).filePath(QStringLiteral("UserData")));
    for (const QString& name : {QStringLiteral("telmir.xml"), QStringLiteral("system.log")}) {
        const QString path = QDir(home).filePath(name);
        if (QFileInfo::exists(path) && !makeOwnerOnly(path))
            failed.append(path);
    }
    for (const QString& path : failed)
        writeLog(QStringLiteral("%1 stays readable by others: its rights cannot be changed").arg(path));
    return failed;
}

QStringList lockFolders(const QString& home)
{
    QStringList folders;
    for (const QString& folder : {privateRuntimeFolder(), xdgDataFolder(), home})
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    return folders;
}

} // namespace telmir
