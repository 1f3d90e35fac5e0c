/*
 * Turns file names into disk paths and back, for both ends of a transfer. On the receiving end,
 * confinedPath refuses a peer's name or normalises it into a path under the chosen folder, and
 * freeFileName then steps around any file or partial file already there. On the sending end,
 * expandPaths lists the files, baseFolderOf picks the folder they are named against, and
 * travellingName gives each file its backslash-separated name.
 */
#include "transfer_names.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace telmir {

std::optional<QString> confinedPath(const QString& folder, const QString& name)
{
    if (name.isEmpty() || name.size() > MaxReceivedNameLength)
        return std::nullopt;
    if (name.front() == u'/' || name.front() == u'\\')
        return std::nullopt; // absolute here or on the sender's system
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == u':' || c.unicode() == 0x7f)
            return std::nullopt; // drive letters, alternate streams, control characters
    QStringList kept;
    // Both separators split the name, so a\..\b meets the '..' test just as a/../b does.
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    for (const QString& part : parts) {
        // Empty parts come from doubled or trailing separators: "a//b/" keeps only a and b.
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u".." || part.size() > MaxNameComponentLength)
            return std::nullopt;
        kept.append(part);
    }
    // A name made only of dots and separators, such as "./", leaves nothing and is refused.
    if (kept.isEmpty())
        return std::nullopt;
    QString base = folder;
    // Trailing separators of the folder are dropped before joining, so folder "dl/" with name
    // "x\y" gives "dl/x/y".
    while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(u'\\')))
        base.chop(1);
    return base + u'/' + kept.join(u'/');
}

QString partialFileName(const QString& path) { return path + QStringLiteral(".part"); }

QString freeFileName(const QString& path)
{
    const auto taken = [](const QString& candidate) {
        return QFileInfo::exists(candidate) || QFileInfo::exists(partialFileName(candidate));
    };
    if (!taken(path))
        return path;
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString fileName = info.fileName();
    // "a.tar.gz" -> "a.tar (1).gz"; ".profile" and "README" have no extension to keep
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? fileName.left(dot) : fileName;
    const QString extension = hasExtension ? fileName.mid(dot) : QString();
    // Tries n = 1, 2, … until neither the candidate nor its .part exists: with "a.txt" and "a
    // (1).txt" taken, the result is "a (2).txt".
    for (int n = 1;; ++n) {
        const QString candidate = folder + u'/' + stem + QStringLiteral(" (%1)").arg(n) + extension;
        if (!taken(candidate))
            return candidate;
    }
}

QString travellingName(const QString& path, const QString& baseFolder)
{
    const QFileInfo info(path);
    // The trailing '/' lets this match baseFolder, which baseFolderOf returns with its '/'. For
    // example, /home/u/pics/trip/a.jpg with base /home/u/pics/ travels as trip\a.jpg.
    QString folder = info.path() + u'/';
    if (!baseFolder.isEmpty() && folder.startsWith(baseFolder))
        folder = folder.mid(baseFolder.size());
    else
        folder.clear();
    folder.replace(u'/', u'\\');
    return folder + info.fileName();
}

QString baseFolderOf(const QStringList& paths)
{
    QString best;
    bool found = false;
    for (const QString& path : paths) {
        // A path without '/' gives slash -1, so its folder is empty; being the shortest possible,
        // it then wins.
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folder = path.left(slash + 1);
        if (!found || folder.size() < best.size()) {
            best = folder;
            found = true;
        }
    }
    return best;
}

ExpandedFiles expandPaths(const QStringList& paths)
{
    ExpandedFiles result;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A symbolic link to a folder is not entered; it falls through, is listed as a path
        // itself, and adds bytes only when isFile holds for it.
        if (info.isDir() && !info.isSymLink()) {
            QStringList inside;
            QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
            while (it.hasNext())
                inside.append(it.next());
            // Sorted, so the files go out in name order whatever order the iterator met them in.
            std::sort(inside.begin(), inside.end());
            for (const QString& file : inside) {
                result.files.append(file);
                result.totalSize += QFileInfo(file).size();
            }
            continue;
        }
        result.files.append(path);
        if (info.isFile())
            result.totalSize += info.size();
    }
    return result;
}

} // namespace telmir
