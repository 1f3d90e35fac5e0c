#include "share.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

namespace telmir {

qint64 fileSizeOf(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return 0;
    return file.size();
}

void ensureFolder(const QString& path)
{
    if (!path.isEmpty())
        QDir().mkpath(path);
}

void findFiles(const QString& path, QStringList& list, bool recursive)
{
    const qsizetype separator = path.lastIndexOf(u'/');
    const QString start = separator < 0 ? QString() : path.left(separator + 1);

    // Depth first, each folder's files before its subfolders, without recursion so that a
    // deep tree cannot exhaust the stack. Linked folders are not entered (they can loop).
    std::vector<QString> pending {start};
    while (!pending.empty()) {
        const QString folder = pending.back();
        pending.pop_back();
        const QDir directory(folder.isEmpty() ? QStringLiteral(".") : folder);
        const QStringList files = directory.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : files)
            list.append(folder + name);
        if (!recursive)
            continue;
        const QStringList folders = directory.entryList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        for (auto name = folders.crbegin(); name != folders.crend(); ++name)
            pending.push_back(folder + *name + u'/');
    }
}

} // namespace telmir
