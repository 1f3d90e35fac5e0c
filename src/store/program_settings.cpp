#include "store/program_settings.h"

#include "codec/share.h"
#include "codec/xml_record.h"
#include "store/autostart_entry.h"
#include "store/setting_values.h"
#include "store/store_file.h"
#include "store/text_list_file.h"
#include "store/user_settings.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

namespace {

const QString AutoReplyFile = QStringLiteral("message.txt");
const QString QuickReplyFile = QStringLiteral("quickmsg.txt");
const QString SubnetFile = QStringLiteral("IPBound.txt");
const QString EmoticonFile = QStringLiteral("basepic.txt");
const QString CharPictureFile = QStringLiteral("charpic.txt");
const QString LogFile = QStringLiteral("log.txt");

std::vector<TSettingKey> ProgramKeys(TSettings& s)
{
    return {
        {QString(), QStringLiteral("core_port"), &s.core_port},
        {QString(), QStringLiteral("runmini"), &s.runmini},
        {QString(), QStringLiteral("mainfrm_left"), &s.mainfrm_left},
        {QString(), QStringLiteral("mainfrm_top"), &s.mainfrm_top},
    };
}

// The user's copy when there is one, else the copy shipped beside the executable.
void LoadListWithShippedDefault(const QString& name, QStringList& list)
{
    if (LoadTextList(TextListFile(name), list) == TTextListRead::Missing)
        LoadTextList(QDir(ProgramFolder).filePath(name), list);
}

void ReadProgramSettingsFile()
{
    QString document;
    if (!LoadSettingsDocument(ProgramSettingsFile(), document))
        return;
    const int port = Settings.core_port;
    for (const TSettingKey& key : ProgramKeys(Settings))
        SetSettingFromText(key, ReadSettingText(document, key));
    if (Settings.core_port < 1 || Settings.core_port > 65535)
        Settings.core_port = port;
}

} // namespace

QString TextListFile(const QString& name) { return QDir(UserDataFolder()).filePath(name); }

void LoadProgramSettings(const QString& executable)
{
    Settings.revertmsg = TSettings().revertmsg;
    AutoReplyList = {QStringLiteral("工作中，请勿打扰"), QStringLiteral("我去吃饭了，一会儿再联系"),
                     QStringLiteral("我在吃饭，你别吵，我多给你回一条信息就少抢一块肉。"), Settings.revertmsg};
    QuickReplyList = {QStringLiteral("哦"), QStringLiteral("好了,好了,我知道了"), QStringLiteral("是吗?"),
                      QStringLiteral("不会是真的吧?")};

    LoadListWithShippedDefault(EmoticonFile, EmoticonList);
    LoadListWithShippedDefault(CharPictureFile, CharPictureList);
    LoadTextList(TextListFile(AutoReplyFile), AutoReplyList);
    LoadTextList(TextListFile(QuickReplyFile), QuickReplyList);
    LoadTextList(TextListFile(SubnetFile), SubnetList);

    ReadProgramSettingsFile();
    // The entry is the stored choice: without this, an exit would remove what a former run set.
    Settings.StartWithSystem = AutostartEntryExists(executable);
}

bool SaveLogFile() { return SaveTextList(TextListFile(LogFile), LogSnapshot()); }

bool SaveTextLists()
{
    const bool autoReplies = SaveTextList(TextListFile(AutoReplyFile), AutoReplyList);
    const bool quickReplies = SaveTextList(TextListFile(QuickReplyFile), QuickReplyList);
    const bool subnets = SaveTextList(TextListFile(SubnetFile), SubnetList);
    return autoReplies && quickReplies && subnets;
}

bool SaveEmoticonList() { return SaveTextList(TextListFile(EmoticonFile), EmoticonList); }
bool SaveCharPictureList() { return SaveTextList(TextListFile(CharPictureFile), CharPictureList); }

bool SaveProgramSettingsFile()
{
    QString document = NewXmlRecord();
    for (const TSettingKey& key : ProgramKeys(Settings))
        WriteSetting(document, key);
    QDir().mkpath(QFileInfo(ProgramSettingsFile()).absolutePath());
    if (SaveXmlFile(ProgramSettingsFile(), document))
        return true;
    WriteLog(QStringLiteral("%1 could not be written").arg(ProgramSettingsFile()));
    return false;
}

bool SaveProgramSettings()
{
    const bool log = SaveLogFile();
    const bool lists = SaveTextLists();
    return SaveProgramSettingsFile() && log && lists;
}

bool SaveChangedSettings(const QString& executable)
{
    const bool user = SaveUserSettings();
    const bool program = SaveProgramSettingsFile();
    const bool lists = SaveTextLists();
    return UpdateRunKey(executable) && user && program && lists;
}
