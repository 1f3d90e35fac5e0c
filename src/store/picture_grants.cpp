/*
 * Keeps, for each picture name, the set of contact signs allowed to fetch it, stored as a JSON
 * object of name to sign array. load reads that file or, when there is none, builds the grants
 * from every outgoing record of the history and writes them. Names and signs are lower-cased on
 * every way in and in every lookup. Each grant that adds something rewrites the whole file under
 * the mutex.
 */
#include "store/picture_grants.h"

#include "codec/share.h"
#include "store/history_store.h"
#include "store/picture_names.h"
#include "store/store_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace telmir {

QString PictureGrants::fileName() { return QDir(userFolder()).filePath(QStringLiteral("picture_grants.json")); }

void PictureGrants::load(const HistoryStore& chats)
{
    const QString path = fileName();
    // The lock is held for the whole load, including the history walk.
    std::lock_guard lock(mutex_);
    grants_.clear();
    // Attached before reading, so after a file is kept aside the next new grant writes a fresh
    // one.
    attachedFile_ = path;
    QFile file(path);
    if (!file.exists()) {
        chats.forEachRecord([this](const HistoryRecord& record) {
            if (record.outgoing())
                addLocked(record.userSign(), pictureNamesIn(record.text()));
        });
        // With no pictures in the sent history no file is written, so the next load rebuilds from
        // the history again.
        if (!grants_.isEmpty())
            saveLocked();
        return;
    }
    const QJsonDocument document = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll())
                                                                  : QJsonDocument();
    file.close();
    const QJsonValue pictures = document.object().value(QLatin1String("pictures"));
    // An unreadable file leaves the grants empty until new ones are added.
    if (!document.isObject() || !pictures.isObject()) {
        const QString aside = keepFileAside(path);
        writeLog(QStringLiteral("%1 could not be read; it was kept as %2").arg(path, aside));
        return;
    }
    const QJsonObject all = pictures.toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        // Keys that are not picture names, values that are not arrays, and empty or non-string
        // signs are skipped without a log.
        if (!isPictureName(it.key()) || !it.value().isArray())
            continue;
        for (const QJsonValue& sign : it.value().toArray())
            if (sign.isString() && !sign.toString().isEmpty())
                grants_[it.key().toLower()].insert(sign.toString().toLower());
    }
}

void PictureGrants::clear()
{
    std::lock_guard lock(mutex_);
    grants_.clear();
    attachedFile_.clear();
}

bool PictureGrants::addLocked(const QString& sign, const QStringList& names)
{
    bool added = false;
    for (const QString& name : names) {
        // operator[] creates the set on first use. A change is detected by comparing the set's
        // size before and after.
        QSet<QString>& signs = grants_[name.toLower()];
        const qsizetype before = signs.size();
        signs.insert(sign.toLower());
        added = added || signs.size() != before;
    }
    return added;
}

void PictureGrants::grantPicturesIn(const QString& sign, const QString& text)
{
    const QStringList names = pictureNamesIn(text);
    // Nothing is locked or written when there is no sign or no picture.
    if (sign.isEmpty() || names.isEmpty())
        return;
    std::lock_guard lock(mutex_);
    if (addLocked(sign, names))
        saveLocked();
}

bool PictureGrants::mayFetch(const QString& sign, const QString& pictureName) const
{
    std::lock_guard lock(mutex_);
    const auto found = grants_.constFind(pictureName.toLower());
    // An unknown picture gives false for every sign.
    return found != grants_.cend() && found->contains(sign.toLower());
}

int PictureGrants::count() const
{
    std::lock_guard lock(mutex_);
    // Every key has a sign, because addLocked inserts one right after creating the set.
    return int(grants_.size());
}

void PictureGrants::saveLocked() const
{
    if (attachedFile_.isEmpty())
        return;
    QJsonObject pictures;
    for (auto it = grants_.cbegin(); it != grants_.cend(); ++it) {
        QJsonArray signs;
        for (const QString& sign : it.value())
            signs.append(sign);
        pictures.insert(it.key(), signs);
    }
    QSaveFile file(attachedFile_);
    const QByteArray bytes = QJsonDocument(
                                 QJsonObject {{QLatin1String("version"), 1}, {QLatin1String("pictures"), pictures}})
                                 .toJson(QJsonDocument::Compact);
    // A short write counts as a failure, not only a negative result.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        writeLog(QStringLiteral("%1 could not be written").arg(attachedFile_));
}

} // namespace telmir
