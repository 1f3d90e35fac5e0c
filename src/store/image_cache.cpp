/*
 * Maps picture names, letter case ignored, to files on disk. registerPicture names a file by
 * pictureIdOfFile, may copy it into the user's images folder first, and hands the pair to store,
 * which keeps an existing entry whose file still exists and calls the added callback outside the
 * lock. loadCache fills the map from the shipped folder, then the user's folder, then the special
 * pictures by alias.
 */
#include "store/image_cache.h"

#include "codec/md5.h"
#include "codec/share.h"
#include "store/special_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace telmir {

namespace {

bool isPictureFile(const QString& path)
{
    static const QStringList extensions {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                         QStringLiteral("gif"), QStringLiteral("png"),  QStringLiteral("ico")};
    // The suffix after the last dot is compared with case ignored, so "a.PNG" matches and
    // "a.png.txt" does not.
    return extensions.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

bool sameFolder(const QString& a, const QString& b)
{
    // Both paths are made absolute and cleaned, then compared with case ignored.
    return QDir::cleanPath(QDir(a).absolutePath()).compare(QDir::cleanPath(QDir(b).absolutePath()), Qt::CaseInsensitive)
        == 0;
}

// Copies through a temporary file, so a crash never leaves a file named after a digest that
// holds other bytes.
bool copyFile(const QString& from, const QString& to)
{
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    // Copies in 64 KiB blocks until a read returns nothing; a short write returns before commit,
    // so QSaveFile discards its temporary file and the target stays as it was.
    while (!(block = source.read(64 * 1024)).isEmpty())
        if (target.write(block) != block.size())
            return false;
    // An empty read also ends the loop on a read error, so the source's error state is checked
    // before committing.
    return source.error() == QFileDevice::NoError && target.commit();
}

// The user's images folder holds a copy of the picture as <name>.<extension>; returns its
// path, or empty when it could not be made.
QString copyIntoImages(const QString& file, const QString& name)
{
    const QString suffix = QFileInfo(file).suffix();
    const QString target = QDir(userImagesFolder()).filePath(suffix.isEmpty() ? name : name + u'.' + suffix);
    // A file already at the target whose bytes give the same name is reused; one with other bytes
    // is replaced by the copy.
    if (QFileInfo::exists(target) && pictureIdOfFile(target).compare(name, Qt::CaseInsensitive) == 0)
        return target;
    ensureFolder(userImagesFolder());
    if (copyFile(file, target))
        return target;
    writeLog(QStringLiteral("%1 could not be copied to %2").arg(file, target));
    return QString();
}

} // namespace

QString ImageCache::defaultAvatarFile()
{
    return QDir(programFolder).filePath(QStringLiteral("Skins/BlueSky/DefUser.jpg"));
}
QString ImageCache::shippedImagesFolder() { return QDir(programFolder).filePath(QStringLiteral("Images")); }

std::optional<ImageInfo> ImageCache::findPicture(const QString& name) const
{
    std::lock_guard lock(mutex_);
    const auto found = entries_.constFind(name.toLower());
    if (found == entries_.constEnd())
        return std::nullopt;
    return *found;
}

QString ImageCache::pictureFile(const QString& name) const
{
    const std::optional<ImageInfo> entry = findPicture(name);
    // A known name whose file has since gone reads as unknown.
    return entry && QFileInfo::exists(entry->file) ? entry->file : QString();
}

bool ImageCache::hasPicture(const QString& name) const { return !pictureFile(name).isEmpty(); }

QString ImageCache::avatarFile(const QString& name) const
{
    // An empty name skips the lookup and gives the default avatar.
    const QString file = name.isEmpty() ? QString() : pictureFile(name);
    return file.isEmpty() ? defaultAvatarFile() : file;
}

QString ImageCache::registerPicture(const QString& file, bool copyToImages)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        return QString();
    const QString name = pictureIdOfFile(file);
    // A picture already known with an existing file is not copied again, and its registered file
    // stays.
    if (hasPicture(name))
        return name;

    QString shown = info.absoluteFilePath();
    if (copyToImages && !sameFolder(info.absolutePath(), userImagesFolder())) {
        const QString copy = copyIntoImages(file, name);
        // When the copy fails, the original file is registered instead.
        if (!copy.isEmpty())
            shown = copy;
    }
    store(name, shown);
    return name;
}

void ImageCache::registerAlias(const QString& name, const QString& file)
{
    store(name.left(NameLength), QFileInfo(file).absoluteFilePath());
}

void ImageCache::store(const QString& name, const QString& file)
{
    std::function<void(const QString&)> added;
    {
        std::lock_guard lock(mutex_);
        // The key is lower case while the entry keeps the caller's spelling of the name.
        ImageInfo& entry = entries_[name.toLower()];
        // Another thread may have registered the picture meanwhile; a file that exists stays.
        if (!entry.file.isEmpty() && QFileInfo::exists(entry.file))
            return;
        entry = {name, file};
        // The callback is copied under the lock and called after the lock is released, so it can
        // call back into the cache.
        added = pictureAdded_;
    }
    if (added)
        added(name);
}

void ImageCache::setPictureAdded(std::function<void(const QString& name)> added)
{
    std::lock_guard lock(mutex_);
    pictureAdded_ = std::move(added);
}

void ImageCache::loadCache()
{
    QStringList shipped, own;
    findFiles(shippedImagesFolder() + u'/', shipped, true);
    findFiles(userImagesFolder() + u'/', own, false);
    // Shipped files come first, so a picture present in both folders keeps its shipped file.
    for (const QString& file : shipped + own)
        if (isPictureFile(file))
            registerPicture(file, false);

    for (const QString& special : {downloadPlaceholderPicture, downloadFailedPicture, noticeIconPicture}) {
        if (hasPicture(special))
            continue;
        // A special picture not yet known under its name takes the first shipped picture file
        // whose base name matches it, case ignored.
        for (const QString& file : shipped) {
            if (isPictureFile(file) && QFileInfo(file).completeBaseName().compare(special, Qt::CaseInsensitive) == 0) {
                registerAlias(special, file);
                break;
            }
        }
    }
}

void ImageCache::clearCache()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

int ImageCache::count() const
{
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

} // namespace telmir
