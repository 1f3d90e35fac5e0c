#include "codec/xml_record.h"
#include "store/autostart_entry.h"
#include "store/program_settings.h"
#include "store/text_list_file.h"
#include "store/user_settings.h"
#include "store_fixture.h"

#include <QRegularExpression>
#include <QStringEncoder>

namespace {

// Every value of userconfig.xml as text, for comparing two settings.
QStringList UserValues(const TSettings& s)
{
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    return {flag(s.newmsgpopup), flag(s.pressentersend), flag(s.AllowPlaywave), flag(s.filevention),
            flag(s.closetomin), flag(s.newpictext), QString::number(s.auto_status),
            QString::number(s.status_outtime), flag(s.allow_auto_status), flag(s.showonline),
            flag(s.showupdownhint), QString::number(s.systemkey), QString::number(s.bosskey),
            QString::number(s.video_index), QString::number(s.audio_index), QString::number(s.mic_index),
            s.revertmsg, s.ClientMsgWave, s.SystemMsgWave, s.NewFirendWave, s.GroupMsgWave,
            s.DefaultSaveDir, s.DefaultOpenDir, s.Font.Name, QString::number(s.Font.Size), s.Font.Color,
            s.Font.Style};
}

// Every userconfig.xml value different from its default.
TSettings ChangedUserSettings()
{
    TSettings s;
    s.newmsgpopup = s.pressentersend = s.AllowPlaywave = s.filevention = true;
    s.closetomin = s.newpictext = s.allow_auto_status = s.showonline = s.showupdownhint = true;
    s.auto_status = 2;
    s.status_outtime = 15;
    s.systemkey = 16384 + 65;
    s.bosskey = 32768 + 66;
    s.video_index = 1;
    s.audio_index = 2;
    s.mic_index = 3;
    s.revertmsg = QStringLiteral("外出 <午饭> & 马上回来");
    s.ClientMsgWave = QStringLiteral("/sound/msg.wav");
    s.SystemMsgWave = QStringLiteral("/sound/system.wav");
    s.NewFirendWave = QStringLiteral("/sound/friend.wav");
    s.GroupMsgWave = QStringLiteral("/sound/group.wav");
    s.DefaultSaveDir = QStringLiteral("/home/u/下载");
    s.DefaultOpenDir = QStringLiteral("/home/u/文档");
    s.Font = {QStringLiteral("黑体"), QStringLiteral("$00FF8000"), QStringLiteral("1010"), 12};
    return s;
}

QByteArray Utf16LeWithBom(const QString& text)
{
    return QByteArray("\xff\xfe") + QStringEncoder(QStringConverter::Utf16LE).encode(text);
}

} // namespace

class ConfigurationTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Home(QStringLiteral("config")).toUtf8());
        savedLists_ = {AutoReplyList, QuickReplyList, SubnetList, EmoticonList, CharPictureList};
        Settings = TSettings();
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        AutoReplyList = savedLists_[0];
        QuickReplyList = savedLists_[1];
        SubnetList = savedLists_[2];
        EmoticonList = savedLists_[3];
        CharPictureList = savedLists_[4];
        StoreFixture::TearDown();
    }
    const QString executable_ = QStringLiteral("/opt/tel mir/telmir");

private:
    QByteArray savedConfigHome_;
    QList<QStringList> savedLists_;
};

TEST_F(ConfigurationTest, FirstRunWithoutFilesUsesTheDefaults)
{
    Settings.core_port = 1234;
    Settings.revertmsg = QStringLiteral("changed");
    SubnetList.clear();
    LoadProgramSettings(executable_);
    LoadUserSettings();
    EXPECT_EQ(Settings.revertmsg, QStringLiteral("你好，我现在有事不在，一会儿再和你联系"));
    EXPECT_EQ(AutoReplyList, QStringList({"工作中，请勿打扰", "我去吃饭了，一会儿再联系",
                                          "我在吃饭，你别吵，我多给你回一条信息就少抢一块肉。",
                                          "你好，我现在有事不在，一会儿再和你联系"}));
    EXPECT_EQ(QuickReplyList, QStringList({"哦", "好了,好了,我知道了", "是吗?", "不会是真的吧?"}));
    EXPECT_TRUE(SubnetList.isEmpty());
    EXPECT_EQ(Settings.core_port, 1234); // no settings file: the value in force stays
    EXPECT_FALSE(Settings.StartWithSystem);
}

TEST_F(ConfigurationTest, UserSettingsRoundTrip)
{
    const TSettings changed = ChangedUserSettings();
    Settings = changed;
    ASSERT_TRUE(SaveUserSettings());
    Settings = TSettings();
    LoadUserSettings();
    EXPECT_EQ(UserValues(Settings), UserValues(changed));

    // Groups are elements with the values as attributes; names in lower case, in writing order.
    const QString xml = QString::fromUtf8(ReadAll(UserSettingsFile()));
    EXPECT_TRUE(xml.contains(QStringLiteral("showonline=\"True\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("systemkey=\"16449\"")));
    QStringList elements;
    for (const auto& match : QRegularExpression(QStringLiteral("<(\\w+)")).globalMatch(xml))
        elements.append(match.captured(1));
    EXPECT_EQ(elements, QStringList({"Request", "custominfor", "hotkeyinfor", "audiovideoinfor", "clientmsgwave",
                                     "systemmsgwave", "newfirendwave", "groupmsgwave", "revertmsg",
                                     "defaultopendir", "defaultsavedir", "fontinfor"}));
}

TEST_F(ConfigurationTest, ReadingStopsAtTheFirstBadNumberOrBoolean)
{
    Settings = ChangedUserSettings();
    ASSERT_TRUE(SaveUserSettings());
    QString document;
    ASSERT_TRUE(LoadXmlFile(UserSettingsFile(), document));
    SetXmlAttribute(document, u"CustomInfor", u"auto_status", QStringLiteral("abc"));
    ASSERT_TRUE(SaveXmlFile(UserSettingsFile(), document));

    Settings = TSettings();
    LoadUserSettings();
    const QStringList read = UserValues(Settings), changed = UserValues(ChangedUserSettings()),
                      defaults = UserValues(TSettings());
    const int autoStatus = 6; // position of "auto_status" in the reading order
    EXPECT_EQ(read.mid(0, autoStatus), changed.mid(0, autoStatus)); // newmsgpopup .. newpictext
    EXPECT_EQ(read.mid(autoStatus), defaults.mid(autoStatus));      // auto_status and after
}

TEST_F(ConfigurationTest, MissingTextKeyBecomesEmptyAndMissingNumberStops)
{
    Settings = ChangedUserSettings();
    ASSERT_TRUE(SaveUserSettings());
    QString xml = QString::fromUtf8(ReadAll(UserSettingsFile()));
    xml.remove(QRegularExpression(QStringLiteral("<clientmsgwave>[^<]*</clientmsgwave>")));
    xml.remove(QStringLiteral(" fontsize=\"12\""));
    ASSERT_TRUE(WriteAll(UserSettingsFile(), xml.toUtf8()));

    Settings = ChangedUserSettings();
    Settings.Font.Color = QStringLiteral("clRed");
    LoadUserSettings();
    EXPECT_TRUE(Settings.ClientMsgWave.isEmpty());
    EXPECT_EQ(Settings.Font.Name, QStringLiteral("黑体"));
    EXPECT_EQ(Settings.Font.Color, QStringLiteral("clRed")); // after the missing fontsize
}

TEST_F(ConfigurationTest, UnparsableSettingsFilesAreKeptAsideAndDefaultsStay)
{
    ASSERT_TRUE(WriteAll(UserSettingsFile(), "<Request><custominfor newmsgpopup=\"True\">"));
    ASSERT_TRUE(WriteAll(ProgramSettingsFile(), "core_port=7000"));
    LoadProgramSettings(executable_);
    LoadUserSettings();
    EXPECT_FALSE(Settings.newmsgpopup);
    EXPECT_EQ(Settings.core_port, 6810);
    EXPECT_EQ(KeptAside(UserSettingsFile()).size(), 1);
    EXPECT_EQ(KeptAside(ProgramSettingsFile()).size(), 1);
}

TEST_F(ConfigurationTest, ProgramSettingsRoundTripAndBadValuesCountAsAbsent)
{
    Settings.core_port = 7100;
    Settings.runmini = true;
    Settings.mainfrm_left = 300;
    Settings.mainfrm_top = 40;
    ASSERT_TRUE(SaveProgramSettings());
    Settings = TSettings();
    LoadProgramSettings(executable_);
    EXPECT_EQ(Settings.core_port, 7100);
    EXPECT_TRUE(Settings.runmini);
    EXPECT_EQ(Settings.mainfrm_left, 300);
    EXPECT_EQ(Settings.mainfrm_top, 40);

    for (const char* badPort : {"abc", "70000", "0"}) {
        SCOPED_TRACE(badPort);
        QString document;
        ASSERT_TRUE(LoadXmlFile(ProgramSettingsFile(), document));
        SetXmlValue(document, u"core_port", QString::fromLatin1(badPort));
        SetXmlValue(document, u"runmini", QStringLiteral("maybe"));
        ASSERT_TRUE(SaveXmlFile(ProgramSettingsFile(), document));
        Settings = TSettings();
        LoadProgramSettings(executable_);
        EXPECT_EQ(Settings.core_port, 6810);
        EXPECT_FALSE(Settings.runmini);
        EXPECT_EQ(Settings.mainfrm_left, 300); // later keys still read
    }
}

TEST_F(ConfigurationTest, ListsAreWrittenAsUtf16WithBomAndCrLf)
{
    AutoReplyList = {QStringLiteral("开会中"), QString(), QStringLiteral("back at 3")};
    QuickReplyList = {QStringLiteral("好")};
    SubnetList = {QStringLiteral("127.0.0")};
    ASSERT_TRUE(SaveProgramSettings());
    EXPECT_EQ(ReadAll(TextListFile(QStringLiteral("message.txt"))),
              Utf16LeWithBom(QStringLiteral("开会中\r\n\r\nback at 3\r\n")));

    AutoReplyList.clear();
    QuickReplyList.clear();
    SubnetList.clear();
    LoadProgramSettings(executable_);
    EXPECT_EQ(AutoReplyList, QStringList({"开会中", "", "back at 3"}));
    EXPECT_EQ(QuickReplyList, QStringList({"好"}));
    EXPECT_EQ(SubnetList, QStringList({"127.0.0"}));
}

TEST_F(ConfigurationTest, ListEncodingsAreRecognised)
{
    const QStringList expected{QStringLiteral("工作中，请勿打扰"), QStringLiteral("/wx 微笑"), QStringLiteral("ok")};
    const QString text = expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16LE with BOM", Utf16LeWithBom(text)},
        {"UTF-16BE with BOM", QByteArray("\xfe\xff") + QStringEncoder(QStringConverter::Utf16BE).encode(text)},
        {"UTF-8 with BOM", QByteArray("\xef\xbb\xbf") + text.toUtf8()},
        {"GBK without BOM", QStringEncoder("GBK").encode(text)},
        {"UTF-8 without BOM, LF only", expected.join(u'\n').toUtf8()},
        {"GBK without BOM, CR only", QStringEncoder("GBK").encode(expected.join(u'\r'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TextListFile(QStringLiteral("quickmsg.txt"));
        ASSERT_TRUE(WriteAll(path, c.bytes));
        QStringList list{QStringLiteral("default")};
        EXPECT_EQ(LoadTextList(path, list), TTextListRead::Loaded);
        EXPECT_EQ(list, expected);
    }
}

TEST_F(ConfigurationTest, UndecodableListIsKeptAsideAndTheDefaultsStay)
{
    const QString path = TextListFile(QStringLiteral("quickmsg.txt"));
    const QByteArray undecodable[] = {QByteArray("ok\r\n\x81\x20\r\n"), QByteArray("\xff\xfe\x41"),
                                      QByteArray("ok\r\n\xc4"), QByteArray("\xff\xfe\0\0", 4)};
    for (const QByteArray& bytes : undecodable) {
        ASSERT_TRUE(WriteAll(path, bytes));
        LoadProgramSettings(executable_);
        EXPECT_EQ(QuickReplyList.size(), 4);
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_EQ(KeptAside(path).size(), 4);
}

TEST_F(ConfigurationTest, EmoticonListFallsBackToTheShippedCopy)
{
    const QString shipped = QDir(ProgramFolder).filePath(QStringLiteral("basepic.txt"));
    ASSERT_TRUE(WriteAll(shipped, Utf16LeWithBom(QStringLiteral("{00000000000000000000000000000001}微笑/wx\r\n"))));
    LoadProgramSettings(executable_);
    EXPECT_EQ(EmoticonList, QStringList({"{00000000000000000000000000000001}微笑/wx"}));

    EmoticonList.append(QStringLiteral("{00000000000000000000000000000002}/my"));
    ASSERT_TRUE(SaveEmoticonList());
    EmoticonList.clear();
    LoadProgramSettings(executable_);
    EXPECT_EQ(EmoticonList.size(), 2);
    EXPECT_EQ(ReadAll(shipped).size(), Utf16LeWithBom(QStringLiteral("{00000000000000000000000000000001}微笑/wx\r\n")).size());
}

TEST_F(ConfigurationTest, StartWithTheSystemEntry)
{
    Settings.StartWithSystem = true;
    ASSERT_TRUE(UpdateRunKey(executable_));
    const QString entry = QString::fromUtf8(ReadAll(AutostartEntryFile()));
    EXPECT_EQ(AutostartEntryFile(), Home(QStringLiteral("config/autostart/Fernwick.desktop")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/tel mir/telmir\"\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Fernwick\n")));

    // The next run finds the choice again, so an orderly exit keeps the entry.
    Settings = TSettings();
    LoadProgramSettings(executable_);
    EXPECT_TRUE(Settings.StartWithSystem);
    ASSERT_TRUE(UpdateRunKey(executable_));
    EXPECT_TRUE(QFileInfo::exists(AutostartEntryFile()));

    Settings.StartWithSystem = false;
    ASSERT_TRUE(UpdateRunKey(executable_));
    EXPECT_FALSE(QFileInfo::exists(AutostartEntryFile()));
}

TEST_F(ConfigurationTest, ChangedSettingsAreWrittenAtOnce)
{
    Settings = ChangedUserSettings();
    Settings.core_port = 7200;
    Settings.StartWithSystem = true;
    QuickReplyList = {QStringLiteral("稍等")};
    ASSERT_TRUE(SaveChangedSettings(executable_));

    Settings = TSettings();
    QuickReplyList.clear();
    LoadProgramSettings(executable_);
    LoadUserSettings();
    EXPECT_EQ(UserValues(Settings), UserValues(ChangedUserSettings()));
    EXPECT_EQ(Settings.core_port, 7200);
    EXPECT_TRUE(Settings.StartWithSystem);
    EXPECT_EQ(QuickReplyList, QStringList({"稍等"}));
}
