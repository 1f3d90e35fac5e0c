#include "share.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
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
    if (path.isEmpty())
        return;
    // Each missing folder is made on its own, owner-only from its first moment.
    QStringList missing;
    for (QString folder = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& folder : missing)
        ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
}

bool makeOwnerOnly(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    if (::lstat(name.constData(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
        return true; // links and anything else keep their modes
    // Only what others could do is taken away; the owner's own bits stay.
    if ((status.st_mode & (S_IRWXG | S_IRWXO | S_ISUID | S_ISGID | S_ISVTX)) == 0)
        return true;
    return ::chmod(name.constData(), status.st_mode & S_IRWXU) == 0;
}

QStringList tightenFolderTree(const QString& root)
{
    QStringList failed;
    if (!QFileInfo(root).isDir() || QFileInfo(root).isSymLink())
        return failed;
    std::vector<QString> pending {root};
    while (!pending.empty()) {
        const QString folder = pending.back();
        pending.pop_back();
        if (!makeOwnerOnly(folder))
            failed.append(folder);
        const QDir directory(folder);
        for (const QFileInfo& entry :
             directory.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.isSymLink())
                continue;
            if (entry.isDir())
                pending.push_back(entry.filePath());
            else if (!makeOwnerOnly(entry.filePath()))
                failed.append(entry.filePath());
        }
    }
    return failed;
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
