/*
 * Loads and saves the per-user settings XML. keysInReadingOrder binds each key name to a member of
 * the global settings, and loading walks that list in order. Saving writes only the keys named in
 * WritingOrder, in that order, so a new key must go in both lists.
 */
#include "store/user_settings.h"

#include "codec/share.h"
#include "codec/xml_record.h"
#include "store/data_notices.h"
#include "store/setting_values.h"

#include <QDir>
#include <vector>

namespace telmir {

namespace {

const QString Custom = QStringLiteral("CustomInfor");
const QString HotKey = QStringLiteral("HotKeyInfor");
const QString AudioVideo = QStringLiteral("AudioVideoInfor");
const QString FontGroup = QStringLiteral("fontInfor");

// Every key of the file, in the order it is read.
std::vector<SettingKey> keysInReadingOrder(Settings& s)
{
    // Loading stops at the first bool or int key that fails, so a failure at place 10 leaves that
    // key and the 18 after it unchanged.
    return {
        {Custom, QStringLiteral("newmsgpopup"), &s.newmsgpopup},
        {Custom, QStringLiteral("pressentersend"), &s.pressentersend},
        {Custom, QStringLiteral("AllowPlaywave"), &s.allowPlaywave},
        {Custom, QStringLiteral("filevention"), &s.filevention},
        {Custom, QStringLiteral("closetomin"), &s.closetomin},
        {Custom, QStringLiteral("newpictext"), &s.newpictext},
        {Custom, QStringLiteral("auto_status"), &s.auto_status},
        {Custom, QStringLiteral("status_outtime"), &s.status_outtime},
        {Custom, QStringLiteral("allow_auto_status"), &s.allow_auto_status},
        {Custom, QStringLiteral("showonline"), &s.showonline},
        {Custom, QStringLiteral("showupdownhint"), &s.showupdownhint},
        {HotKey, QStringLiteral("systemkey"), &s.systemkey},
        {HotKey, QStringLiteral("bosskey"), &s.bosskey},
        {AudioVideo, QStringLiteral("video_index"), &s.video_index},
        {AudioVideo, QStringLiteral("audio_index"), &s.audio_index},
        {AudioVideo, QStringLiteral("mic_index"), &s.mic_index},
        {QString(), QStringLiteral("revertmsg"), &s.revertmsg},
        {QString(), QStringLiteral("ClientMsgWave"), &s.clientMsgWave},
        {QString(), QStringLiteral("SystemMsgWave"), &s.systemMsgWave},
        {QString(), QStringLiteral("NewFirendWave"), &s.newFirendWave},
        {QString(), QStringLiteral("GroupMsgWave"), &s.groupMsgWave},
        {QString(), QStringLiteral("DefaultSaveDir"), &s.defaultSaveDir},
        {QString(), QStringLiteral("DefaultOpenDir"), &s.defaultOpenDir},
        {FontGroup, QStringLiteral("fontname"), &s.font.name},
        {FontGroup, QStringLiteral("fontsize"), &s.font.size},
        {FontGroup, QStringLiteral("fontcolor"), &s.font.color},
        {FontGroup, QStringLiteral("fontstyle"), &s.font.style},
        // Last: files written before it existed lack it, and a missing number ends the reading.
        {HotKey, QStringLiteral("remotestopkey"), &s.remotestopkey},
    };
}

// The order the keys are written in (each group element appears at its first key).
const QStringList WritingOrder = {
    QStringLiteral("showonline"),     QStringLiteral("showupdownhint"), QStringLiteral("AllowPlaywave"),
    QStringLiteral("newmsgpopup"),    QStringLiteral("pressentersend"), QStringLiteral("closetomin"),
    QStringLiteral("filevention"),    QStringLiteral("newpictext"),     QStringLiteral("allow_auto_status"),
    QStringLiteral("auto_status"),    QStringLiteral("status_outtime"), QStringLiteral("systemkey"),
    QStringLiteral("bosskey"),        QStringLiteral("video_index"),    QStringLiteral("audio_index"),
    QStringLiteral("mic_index"),      QStringLiteral("ClientMsgWave"),  QStringLiteral("SystemMsgWave"),
    QStringLiteral("NewFirendWave"),  QStringLiteral("GroupMsgWave"),   QStringLiteral("revertmsg"),
    QStringLiteral("DefaultOpenDir"), QStringLiteral("DefaultSaveDir"), QStringLiteral("fontname"),
    QStringLiteral("fontsize"),       QStringLiteral("fontcolor"),      QStringLiteral("fontstyle"),
    QStringLiteral("remotestopkey"),
};

constexpr int FontStyleLength = 4;

} // namespace

QString userSettingsFile() { return QDir(userFolder()).filePath(QStringLiteral("userconfig.xml")); }

void loadUserSettings()
{
    QString document;
    if (!loadSettingsDocument(userSettingsFile(), document))
        return;
    // A missing key reads as empty text: a text key stores that empty string, while a number or
    // boolean fails to convert and stops the loop.
    for (const SettingKey& key : keysInReadingOrder(settings))
        if (!setSettingFromText(key, readSettingText(document, key)))
            break;
    // Whatever the file held, the style keeps at most 4 units: "BIUSX" becomes "BIUS".
    settings.font.style.truncate(FontStyleLength);
}

bool saveUserSettings()
{
    // With an empty userFolderName nothing is written and the call fails.
    if (userFolderName.isEmpty())
        return false;
    const std::vector<SettingKey> keys = keysInReadingOrder(settings);
    QString document = newXmlRecord();
    // For each name in WritingOrder every key with that name is written, so the document follows
    // WritingOrder and a key absent from it is never saved.
    for (const QString& name : WritingOrder)
        for (const SettingKey& key : keys)
            if (key.name == name)
                writeSetting(document, key);
    // The user folder is created first so a first save has somewhere to write.
    ensureFolder(userFolder());
    const bool written = saveXmlFile(userSettingsFile(), document);
    noteWriteResult(userSettingsFile(), written);
    return written;
}

} // namespace telmir
