#pragma once
// A folder for a target's files, removed at exit: on tmpfs when there is one, since targets
// create, rewrite and cut files at every input.
#include <QDir>
#include <QString>

inline QString scratchFolderTemplate(const QString& name)
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/telmir-") + name + QStringLiteral("-XXXXXX");
}
