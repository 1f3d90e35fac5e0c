/*
 * Keeps the user's emoticons as lines after the first BaseCount lines of the shared list. Each
 * added line starts with the picture name from take(), which also puts the picture into the custom
 * folder and the image cache; edit keeps the first 34 characters of a line as that name.
 */
#include "emoticon_list.h"

#include "codec/md5.h"
#include "store/image_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace telmir {

QString EmoticonList::take(const QString& file)
{
    const QFileInfo info(file);
    const QString name = pictureIdOfFile(file);
    if (name.isEmpty())
        return QString();
    // A file already in the custom folder is only registered; one from elsewhere is copied in only
    // when the cache has no existing file for its name, and a file already at the copy's path is
    // not replaced.
    const bool inCustom = QDir(info.absolutePath()) == QDir(customFolder_);
    if (!inCustom && !cache_.hasPicture(name)) {
        QDir().mkpath(customFolder_);
        const QString suffix = info.suffix();
        const QString copy = QDir(customFolder_).filePath(suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix);
        if (!QFileInfo::exists(copy))
            QFile::copy(file, copy);
        cache_.registerPicture(copy, false);
    } else if (inCustom) {
        cache_.registerPicture(file, false);
    }
    return name;
}

EmoticonList::AddResult EmoticonList::add(const QString& file, const QString& title, const QString& shortcut)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return AddResult::Missing;
    if (tooLarge(info.size()))
        return AddResult::TooLarge;
    const QString name = take(file);
    if (name.isEmpty())
        return AddResult::Missing;
    // The name and the trimmed title join with no separator: title " Smile " and shortcut ":) "
    // give name + "Smile/:)".
    lines_.append(name + title.trimmed() + QLatin1Char('/') + shortcut.trimmed());
    return AddResult::Added;
}

int EmoticonList::addAll(const QStringList& files)
{
    int added = 0;
    // Going from the last file to the first gives the last listed file the earliest new line.
    for (auto file = files.crbegin(); file != files.crend(); ++file) {
        const QFileInfo info(*file);
        if (!info.isFile() || tooLarge(info.size()))
            continue;
        const QString name = take(*file);
        if (name.isEmpty())
            continue;
        // Batch lines carry the file name, such as "cat.png", with no slash or shortcut.
        lines_.append(name + info.fileName());
        ++added;
    }
    return added;
}

QString EmoticonList::custom(int index) const
{
    // custom(0) is lines_[96], the first line after the shipped set; an index out of range gives
    // an empty string.
    return index >= 0 && index < customCount() ? lines_.at(BaseCount + index) : QString();
}

bool EmoticonList::edit(int index, const QString& title, const QString& shortcut)
{
    if (index < 0 || index >= customCount())
        return false;
    QString& line = lines_[BaseCount + index];
    // The first 34 characters are the width of a picture name (ImageCache::NameLength); everything
    // after them is replaced.
    line = line.left(34) + title.trimmed() + QLatin1Char('/') + shortcut.trimmed();
    return true;
}

bool EmoticonList::remove(int index)
{
    if (index < 0 || index >= customCount())
        return false;
    lines_.removeAt(BaseCount + index);
    return true;
}

} // namespace telmir
