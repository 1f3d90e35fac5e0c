/*
 * Loads and saves the program-wide settings: the port, start-minimised flag and window position in
 * an XML settings file, and the reply, subnet, emoticon and character-picture lists in text files
 * of the user data folder. Loading first sets built-in defaults and then reads the files over
 * them. Every save function performs all of its writes, even after an earlier one fails, and
 * combines the results.
 */
#include "store/program_settings.h"

#include "codec/share.h"
#include "codec/xml_record.h"
#include "store/autostart_entry.h"
#include "store/data_notices.h"
#include "store/setting_values.h"
#include "store/store_file.h"
#include "store/text_list_file.h"
#include "store/user_settings.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

namespace telmir {

namespace {

const QString AutoReplyFile = QStringLiteral("message.txt");
const QString QuickReplyFile = QStringLiteral("quickmsg.txt");
const QString SubnetFile = QStringLiteral("IPBound.txt");
// This list and the character-picture list also have copies beside the executable, used when the
// user has none.
const QString EmoticonFile = QStringLiteral("basepic.txt");
const QString CharPictureFile = QStringLiteral("charpic.txt");
const QString LogFile = QStringLiteral("log.txt");

// Holds pointers into s, so the returned keys must not outlive s.
std::vector<SettingKey> programKeys(Settings& s)
{
    return {
        {QString(), QStringLiteral("core_port"), &s.core_port},
        {QString(), QStringLiteral("runmini"), &s.runmini},
        {QString(), QStringLiteral("mainfrm_left"), &s.mainfrm_left},
        {QString(), QStringLiteral("mainfrm_top"), &s.mainfrm_top},
    };
}

// The user's copy when there is one, else the copy shipped beside the executable.
void loadListWithShippedDefault(const QString& name, QStringList& list)
{
    // Only a missing user file falls back to the shipped copy. A user file that exists but fails
    // to read does not.
    if (loadTextList(textListFile(name), list) == TextListRead::Missing)
        loadTextList(QDir(programFolder).filePath(name), list);
}

void readProgramSettingsFile()
{
    QString document;
    if (!loadSettingsDocument(programSettingsFile(), document))
        return;
    // Kept to undo an out-of-range value read from the file; for example, 70000 or 0 restores this
    // port.
    const int port = settings.core_port;
    for (const SettingKey& key : programKeys(settings))
        setSettingFromText(key, readSettingText(document, key));
    if (settings.core_port < 1 || settings.core_port > 65535)
        settings.core_port = port;
}

} // namespace

QString textListFile(const QString& name) { return QDir(userDataFolder()).filePath(name); }

void loadProgramSettings(const QString& executable)
{
    // Reset to the default first because it becomes the fourth built-in auto-reply.
    settings.revertmsg = Settings().revertmsg;
    autoReplyList = {QStringLiteral("工作中，请勿打扰"), QStringLiteral("我去吃饭了，一会儿再联系"),
                     QStringLiteral("我在吃饭，你别吵，我多给你回一条信息就少抢一块肉。"), settings.revertmsg};
    quickReplyList = {QStringLiteral("哦"), QStringLiteral("好了,好了,我知道了"), QStringLiteral("是吗?"),
                      QStringLiteral("不会是真的吧?")};

    loadListWithShippedDefault(EmoticonFile, emoticonList);
    loadListWithShippedDefault(CharPictureFile, charPictureList);
    loadTextList(textListFile(AutoReplyFile), autoReplyList);
    loadTextList(textListFile(QuickReplyFile), quickReplyList);
    loadTextList(textListFile(SubnetFile), subnetList);

    readProgramSettingsFile();
    // The entry is the stored choice: without this, an exit would remove what a former run set.
    settings.startWithSystem = autostartEntryExists(executable);
}

bool saveLogFile() { return saveTextList(textListFile(LogFile), logSnapshot()); }

bool saveTextLists()
{
    const bool autoReplies = saveTextList(textListFile(AutoReplyFile), autoReplyList);
    const bool quickReplies = saveTextList(textListFile(QuickReplyFile), quickReplyList);
    const bool subnets = saveTextList(textListFile(SubnetFile), subnetList);
    // All three lists are written before the results are combined, so one failure does not skip
    // the others.
    return autoReplies && quickReplies && subnets;
}

bool saveEmoticonList() { return saveTextList(textListFile(EmoticonFile), emoticonList); }
bool saveCharPictureList() { return saveTextList(textListFile(CharPictureFile), charPictureList); }

bool saveProgramSettingsFile()
{
    QString document = newXmlRecord();
    for (const SettingKey& key : programKeys(settings))
        writeSetting(document, key);
    ensureFolder(QFileInfo(programSettingsFile()).absolutePath());
    const bool written = saveXmlFile(programSettingsFile(), document);
    noteWriteResult(programSettingsFile(), written);
    return written;
}

bool saveProgramSettings()
{
    const bool log = saveLogFile();
    const bool lists = saveTextLists();
    // The log and lists are already written, so the && only combines the results.
    return saveProgramSettingsFile() && log && lists;
}

bool saveChangedSettings(const QString& executable)
{
    const bool user = saveUserSettings();
    const bool program = saveProgramSettingsFile();
    const bool lists = saveTextLists();
    // updateRunKey comes first in the expression, but it runs after the three saves above, so all
    // four always run.
    return updateRunKey(executable) && user && program && lists;
}

} // namespace telmir
