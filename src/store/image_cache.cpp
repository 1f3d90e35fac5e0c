#include "store/image_cache.h"

#include "codec/md5.h"
#include "codec/share.h"
#include "store/special_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool IsPictureFile(const QString& path)
{
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                        QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("ico")};
    return extensions.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

bool SameFolder(const QString& a, const QString& b)
{
    return QDir::cleanPath(QDir(a).absolutePath()).compare(QDir::cleanPath(QDir(b).absolutePath()),
                                                           Qt::CaseInsensitive) == 0;
}

// Copies through a temporary file, so a crash never leaves a file named after a digest that
// holds other bytes.
bool CopyFile(const QString& from, const QString& to)
{
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    while (!(block = source.read(64 * 1024)).isEmpty())
        if (target.write(block) != block.size())
            return false;
    return source.error() == QFileDevice::NoError && target.commit();
}

// The user's images folder holds a copy of the picture as <name>.<extension>; returns its
// path, or empty when it could not be made.
QString CopyIntoImages(const QString& file, const QString& name)
{
    const QString suffix = QFileInfo(file).suffix();
    const QString target = QDir(UserImagesFolder()).filePath(suffix.isEmpty() ? name : name + u'.' + suffix);
    if (QFileInfo::exists(target) && PictureIdOfFile(target).compare(name, Qt::CaseInsensitive) == 0)
        return target;
    EnsureFolder(UserImagesFolder());
    if (CopyFile(file, target))
        return target;
    WriteLog(QStringLiteral("%1 could not be copied to %2").arg(file, target));
    return QString();
}

} // namespace

QString TImageOle::DefaultAvatarFile() { return QDir(ProgramFolder).filePath(QStringLiteral("Skins/BlueSky/DefUser.jpg")); }
QString TImageOle::ShippedImagesFolder() { return QDir(ProgramFolder).filePath(QStringLiteral("Images")); }

std::optional<TImageInfo> TImageOle::FindPicture(const QString& name) const
{
    std::lock_guard lock(mutex_);
    const auto found = entries_.constFind(name.toLower());
    if (found == entries_.constEnd())
        return std::nullopt;
    return *found;
}

QString TImageOle::PictureFile(const QString& name) const
{
    const std::optional<TImageInfo> entry = FindPicture(name);
    return entry && QFileInfo::exists(entry->File) ? entry->File : QString();
}

bool TImageOle::HasPicture(const QString& name) const { return !PictureFile(name).isEmpty(); }

QString TImageOle::AvatarFile(const QString& name) const
{
    const QString file = name.isEmpty() ? QString() : PictureFile(name);
    return file.isEmpty() ? DefaultAvatarFile() : file;
}

QString TImageOle::RegisterPicture(const QString& file, bool copyToImages)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        return QString();
    const QString name = PictureIdOfFile(file);
    if (HasPicture(name))
        return name;

    QString shown = info.absoluteFilePath();
    if (copyToImages && !SameFolder(info.absolutePath(), UserImagesFolder())) {
        const QString copy = CopyIntoImages(file, name);
        if (!copy.isEmpty())
            shown = copy;
    }
    Store(name, shown);
    return name;
}

void TImageOle::RegisterAlias(const QString& name, const QString& file)
{
    Store(name.left(NameLength), QFileInfo(file).absoluteFilePath());
}

void TImageOle::Store(const QString& name, const QString& file)
{
    std::lock_guard lock(mutex_);
    TImageInfo& entry = entries_[name.toLower()];
    // Another thread may have registered the picture meanwhile; a file that exists stays.
    if (entry.File.isEmpty() || !QFileInfo::exists(entry.File))
        entry = {name, file};
}

void TImageOle::LoadCache()
{
    QStringList shipped, own;
    FindFiles(ShippedImagesFolder() + u'/', shipped, true);
    FindFiles(UserImagesFolder() + u'/', own, false);
    for (const QString& file : shipped + own)
        if (IsPictureFile(file))
            RegisterPicture(file, false);

    for (const QString& special : {DownloadPlaceholderPicture, DownloadFailedPicture, NoticeIconPicture}) {
        if (HasPicture(special))
            continue;
        for (const QString& file : shipped) {
            if (IsPictureFile(file) && QFileInfo(file).completeBaseName().compare(special, Qt::CaseInsensitive) == 0) {
                RegisterAlias(special, file);
                break;
            }
        }
    }
}

void TImageOle::ClearCache()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

int TImageOle::Count() const
{
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}
