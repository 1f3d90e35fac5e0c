/*
 * Checks how program settings, user settings, reply lists, the emoticon list and the autostart
 * entry are saved to files and loaded back. Each test changes the shared settings object and
 * global lists, writes them with the save functions, resets them and reads them back with
 * loadProgramSettings and loadUserSettings. Several cases edit the saved XML or list bytes to show
 * how loading reacts. User values are read in a fixed order and a bad number or boolean ends that
 * read, while a bad program value counts as absent; unparsable files are moved aside and defaults
 * stay. The fixture points the XDG config home into the test home and restores the globals
 * afterwards.
 */
#include "codec/xml_record.h"
#include "store/autostart_entry.h"
#include "store/program_settings.h"
#include "store/text_list_file.h"
#include "store/user_settings.h"
#include "store_fixture.h"

#include <QRegularExpression>
#include <QStringEncoder>

namespace telmir {

namespace {

// Every value of userconfig.xml as text, for comparing two settings.
QStringList userValues(const Settings& s)
{
    // Booleans become 1 or 0 so the lists compare as strings; the order follows the loader's
    // reading order, which ReadingStopsAtTheFirstBadNumberOrBoolean depends on, and remotestopkey
    // comes last.
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    return {flag(s.newmsgpopup),
            flag(s.pressentersend),
            flag(s.allowPlaywave),
            flag(s.filevention),
            flag(s.closetomin),
            flag(s.newpictext),
            QString::number(s.auto_status),
            QString::number(s.status_outtime),
            flag(s.allow_auto_status),
            flag(s.showonline),
            flag(s.showupdownhint),
            QString::number(s.systemkey),
            QString::number(s.bosskey),
            QString::number(s.video_index),
            QString::number(s.audio_index),
            QString::number(s.mic_index),
            s.revertmsg,
            s.clientMsgWave,
            s.systemMsgWave,
            s.newFirendWave,
            s.groupMsgWave,
            s.defaultSaveDir,
            s.defaultOpenDir,
            s.font.name,
            QString::number(s.font.size),
            s.font.color,
            s.font.style,
            QString::number(s.remotestopkey)};
}

// Every userconfig.xml value different from its default.
Settings changedUserSettings()
{
    // Every flag is true and every number and text differs from its default, so any value that
    // fails to load shows up as a difference.
    Settings s;
    s.newmsgpopup = s.pressentersend = s.allowPlaywave = s.filevention = true;
    s.closetomin = s.newpictext = s.allow_auto_status = s.showonline = s.showupdownhint = true;
    s.auto_status = 2;
    s.status_outtime = 15;
    // Saved as systemkey="16449", the sum 16384 + 65; remotestopkey likewise saves as 16384 +
    // 32768 + 83 = 49235.
    s.systemkey = 16384 + 65;
    s.bosskey = 32768 + 66;
    s.remotestopkey = 16384 + 32768 + 83;
    s.video_index = 1;
    s.audio_index = 2;
    s.mic_index = 3;
    // Holds <, > and &, which must come back unchanged through the XML writer and reader.
    s.revertmsg = QStringLiteral("外出 <午饭> & 马上回来");
    s.clientMsgWave = QStringLiteral("/sound/msg.wav");
    s.systemMsgWave = QStringLiteral("/sound/system.wav");
    s.newFirendWave = QStringLiteral("/sound/friend.wav");
    s.groupMsgWave = QStringLiteral("/sound/group.wav");
    s.defaultSaveDir = QStringLiteral("/home/u/下载");
    s.defaultOpenDir = QStringLiteral("/home/u/文档");
    s.font = {QStringLiteral("黑体"), QStringLiteral("$00FF8000"), QStringLiteral("1010"), 12};
    return s;
}

QByteArray utf16LeWithBom(const QString& text)
{
    // The bytes FF FE, then the text as UTF-16LE: the layout that saved lists must have.
    return QByteArray("\xff\xfe") + QStringEncoder(QStringConverter::Utf16LE).encode(text);
}

} // namespace

class ConfigurationTest : public StoreFixture {
protected:
    // Runs after the base fixture's SetUp so that Home() already names the test folder; moving the
    // config home under it puts the autostart file there too.
    void SetUp() override
    {
        StoreFixture::SetUp();
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Home(QStringLiteral("config")).toUtf8());
        // Saved by position, and TearDown restores them by the same positions, so this list and
        // TearDown must change together.
        savedLists_ = {autoReplyList, quickReplyList, subnetList, emoticonList, charPictureList};
        settings = Settings();
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        autoReplyList = savedLists_[0];
        quickReplyList = savedLists_[1];
        subnetList = savedLists_[2];
        emoticonList = savedLists_[3];
        charPictureList = savedLists_[4];
        StoreFixture::TearDown();
    }
    // The space in the path checks that the autostart Exec line quotes it.
    const QString executable_ = QStringLiteral("/opt/tel mir/telmir");

private:
    QByteArray savedConfigHome_;
    QList<QStringList> savedLists_;
};

TEST_F(ConfigurationTest, FirstRunWithoutFilesUsesTheDefaults)
{
    // Values set before loading show which ones loading replaces: revertmsg and the lists get
    // their defaults, while core_port stays because there is no program settings file.
    settings.core_port = 1234;
    settings.revertmsg = QStringLiteral("changed");
    subnetList.clear();
    loadProgramSettings(executable_);
    loadUserSettings();
    EXPECT_EQ(settings.revertmsg, QStringLiteral("你好，我现在有事不在，一会儿再和你联系"));
    EXPECT_EQ(
        autoReplyList,
        QStringList({"工作中，请勿打扰", "我去吃饭了，一会儿再联系",
                     "我在吃饭，你别吵，我多给你回一条信息就少抢一块肉。", "你好，我现在有事不在，一会儿再和你联系"}));
    EXPECT_EQ(quickReplyList, QStringList({"哦", "好了,好了,我知道了", "是吗?", "不会是真的吧?"}));
    // subnetList has no default entries, so it stays empty.
    EXPECT_TRUE(subnetList.isEmpty());
    EXPECT_EQ(settings.core_port, 1234); // no settings file: the value in force stays
    EXPECT_FALSE(settings.startWithSystem);
}

TEST_F(ConfigurationTest, UserSettingsRoundTrip)
{
    const Settings changed = changedUserSettings();
    settings = changed;
    ASSERT_TRUE(saveUserSettings());
    settings = Settings();
    loadUserSettings();
    EXPECT_EQ(userValues(settings), userValues(changed));

    // groups are elements with the values as attributes; names in lower case, in writing order.
    const QString xml = QString::fromUtf8(readAll(userSettingsFile()));
    // Booleans are written as True or False in the XML, unlike the 1 and 0 of userValues.
    EXPECT_TRUE(xml.contains(QStringLiteral("showonline=\"True\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("systemkey=\"16449\"")));
    QStringList elements;
    for (const auto& match : QRegularExpression(QStringLiteral("<(\\w+)")).globalMatch(xml))
        elements.append(match.captured(1));
    EXPECT_EQ(
        elements,
        QStringList({"Request", "custominfor", "hotkeyinfor", "audiovideoinfor", "clientmsgwave", "systemmsgwave",
                     "newfirendwave", "groupmsgwave", "revertmsg", "defaultopendir", "defaultsavedir", "fontinfor"}));
}

TEST_F(ConfigurationTest, AFileWithoutTheRemoteStopKeyKeepsEveryOtherValue)
{
    settings = changedUserSettings();
    ASSERT_TRUE(saveUserSettings());
    QString xml = QString::fromUtf8(readAll(userSettingsFile()));
    ASSERT_TRUE(xml.contains(QStringLiteral(" remotestopkey=\"49235\"")));
    // Removes only the remotestopkey attribute; loading must still read the rest, and
    // remotestopkey reads as 0.
    xml.remove(QStringLiteral(" remotestopkey=\"49235\""));
    ASSERT_FALSE(xml.contains(QStringLiteral("remotestopkey")));
    ASSERT_TRUE(writeAll(userSettingsFile(), xml.toUtf8()));

    settings = Settings();
    loadUserSettings();
    QStringList expected = userValues(changedUserSettings());
    expected.last() = QStringLiteral("0");
    EXPECT_EQ(userValues(settings), expected);
}

TEST_F(ConfigurationTest, ReadingStopsAtTheFirstBadNumberOrBoolean)
{
    settings = changedUserSettings();
    ASSERT_TRUE(saveUserSettings());
    QString document;
    ASSERT_TRUE(loadXmlFile(userSettingsFile(), document));
    // auto_status is the seventh value read, and making it non-numeric ends the read there.
    setXmlAttribute(document, u"CustomInfor", u"auto_status", QStringLiteral("abc"));
    ASSERT_TRUE(saveXmlFile(userSettingsFile(), document));

    settings = Settings();
    loadUserSettings();
    const QStringList read = userValues(settings), changed = userValues(changedUserSettings()),
                      defaults = userValues(Settings());
    const int autoStatus = 6;                                       // position of "auto_status" in the reading order
    EXPECT_EQ(read.mid(0, autoStatus), changed.mid(0, autoStatus)); // newmsgpopup .. newpictext
    // From auto_status on, values keep whatever settings held before loading, here the defaults,
    // because settings was reset.
    EXPECT_EQ(read.mid(autoStatus), defaults.mid(autoStatus));      // auto_status and after
}

TEST_F(ConfigurationTest, MissingTextKeyBecomesEmptyAndMissingNumberStops)
{
    settings = changedUserSettings();
    ASSERT_TRUE(saveUserSettings());
    QString xml = QString::fromUtf8(readAll(userSettingsFile()));
    // Removes the clientmsgwave element and the fontsize attribute: a missing text key reads as
    // empty and the read goes on, while a missing number ends it.
    xml.remove(QRegularExpression(QStringLiteral("<clientmsgwave>[^<]*</clientmsgwave>")));
    xml.remove(QStringLiteral(" fontsize=\"12\""));
    ASSERT_TRUE(writeAll(userSettingsFile(), xml.toUtf8()));

    settings = changedUserSettings();
    // Set before loading to show that the colour, read after fontsize, is never reached.
    settings.font.color = QStringLiteral("clRed");
    loadUserSettings();
    EXPECT_TRUE(settings.clientMsgWave.isEmpty());
    EXPECT_EQ(settings.font.name, QStringLiteral("黑体"));
    EXPECT_EQ(settings.font.color, QStringLiteral("clRed")); // after the missing fontsize
}

TEST_F(ConfigurationTest, UnparsableSettingsFilesAreKeptAsideAndDefaultsStay)
{
    // Truncated XML for the user file and plain key=value text for the program file: neither
    // parses, both are moved aside, and false and 6810 remain.
    ASSERT_TRUE(writeAll(userSettingsFile(), "<Request><custominfor newmsgpopup=\"True\">"));
    ASSERT_TRUE(writeAll(programSettingsFile(), "core_port=7000"));
    loadProgramSettings(executable_);
    loadUserSettings();
    EXPECT_FALSE(settings.newmsgpopup);
    EXPECT_EQ(settings.core_port, 6810);
    EXPECT_EQ(keptAside(userSettingsFile()).size(), 1);
    EXPECT_EQ(keptAside(programSettingsFile()).size(), 1);
}

TEST_F(ConfigurationTest, ProgramSettingsRoundTripAndBadValuesCountAsAbsent)
{
    settings.core_port = 7100;
    settings.runmini = true;
    settings.mainfrm_left = 300;
    settings.mainfrm_top = 40;
    ASSERT_TRUE(saveProgramSettings());
    settings = Settings();
    loadProgramSettings(executable_);
    EXPECT_EQ(settings.core_port, 7100);
    EXPECT_TRUE(settings.runmini);
    EXPECT_EQ(settings.mainfrm_left, 300);
    EXPECT_EQ(settings.mainfrm_top, 40);

    // Non-numeric, above the port range and zero: each loads as absent, giving the default 6810,
    // runmini "maybe" gives false, and later keys such as mainfrm_left still load.
    for (const char* badPort : {"abc", "70000", "0"}) {
        SCOPED_TRACE(badPort);
        QString document;
        ASSERT_TRUE(loadXmlFile(programSettingsFile(), document));
        setXmlValue(document, u"core_port", QString::fromLatin1(badPort));
        setXmlValue(document, u"runmini", QStringLiteral("maybe"));
        ASSERT_TRUE(saveXmlFile(programSettingsFile(), document));
        settings = Settings();
        loadProgramSettings(executable_);
        EXPECT_EQ(settings.core_port, 6810);
        EXPECT_FALSE(settings.runmini);
        EXPECT_EQ(settings.mainfrm_left, 300); // later keys still read
    }
}

TEST_F(ConfigurationTest, ListsAreWrittenAsUtf16WithBomAndCrLf)
{
    // The empty middle entry must survive as an empty line.
    autoReplyList = {QStringLiteral("开会中"), QString(), QStringLiteral("back at 3")};
    quickReplyList = {QStringLiteral("好")};
    subnetList = {QStringLiteral("127.0.0")};
    ASSERT_TRUE(saveProgramSettings());
    // After the FF FE BOM, each entry ends in CR LF, the last one included.
    EXPECT_EQ(readAll(textListFile(QStringLiteral("message.txt"))),
              utf16LeWithBom(QStringLiteral("开会中\r\n\r\nback at 3\r\n")));

    autoReplyList.clear();
    quickReplyList.clear();
    subnetList.clear();
    loadProgramSettings(executable_);
    EXPECT_EQ(autoReplyList, QStringList({"开会中", "", "back at 3"}));
    EXPECT_EQ(quickReplyList, QStringList({"好"}));
    EXPECT_EQ(subnetList, QStringList({"127.0.0"}));
}

TEST_F(ConfigurationTest, ListEncodingsAreRecognised)
{
    const QStringList expected {QStringLiteral("工作中，请勿打扰"), QStringLiteral("/wx 微笑"), QStringLiteral("ok")};
    // This text ends every entry in CR LF; the LF-only and CR-only cases join without a trailing
    // break, and every form must give the same three entries.
    const QString text = expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16LE with BOM", utf16LeWithBom(text)},
        {"UTF-16BE with BOM", QByteArray("\xfe\xff") + QStringEncoder(QStringConverter::Utf16BE).encode(text)},
        {"UTF-8 with BOM", QByteArray("\xef\xbb\xbf") + text.toUtf8()},
        {"GBK without BOM", QStringEncoder("GBK").encode(text)},
        {"UTF-8 without BOM, LF only", expected.join(u'\n').toUtf8()},
        {"GBK without BOM, CR only", QStringEncoder("GBK").encode(expected.join(u'\r'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = textListFile(QStringLiteral("quickmsg.txt"));
        ASSERT_TRUE(writeAll(path, c.bytes));
        // A preset entry that a successful load must replace rather than extend.
        QStringList list {QStringLiteral("default")};
        EXPECT_EQ(loadTextList(path, list), TextListRead::Loaded);
        EXPECT_EQ(list, expected);
    }
}

TEST_F(ConfigurationTest, UndecodableListIsKeptAsideAndTheDefaultsStay)
{
    const QString path = textListFile(QStringLiteral("quickmsg.txt"));
    const QByteArray undecodable[] = {QByteArray("ok\r\n\x81\x20\r\n"), QByteArray("\xff\xfe\x41"),
                                      QByteArray("ok\r\n\xc4"), QByteArray("\xff\xfe\0\0", 4)};
    // None of these byte sequences decodes, so loading leaves quickReplyList at its four defaults
    // and moves the file away; after four passes, four copies are aside.
    for (const QByteArray& bytes : undecodable) {
        ASSERT_TRUE(writeAll(path, bytes));
        loadProgramSettings(executable_);
        EXPECT_EQ(quickReplyList.size(), 4);
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_EQ(keptAside(path).size(), 4);
}

TEST_F(ConfigurationTest, EmoticonListFallsBackToTheShippedCopy)
{
    // The shipped copy in programFolder is read when the user folder has none.
    const QString shipped = QDir(programFolder).filePath(QStringLiteral("basepic.txt"));
    ASSERT_TRUE(writeAll(shipped, utf16LeWithBom(QStringLiteral("{00000000000000000000000000000001}微笑/wx\r\n"))));
    loadProgramSettings(executable_);
    EXPECT_EQ(emoticonList, QStringList({"{00000000000000000000000000000001}微笑/wx"}));

    emoticonList.append(QStringLiteral("{00000000000000000000000000000002}/my"));
    // Saving writes the user copy: the shipped file keeps its one-entry size, and the next load
    // reads the two entries from the user copy.
    ASSERT_TRUE(saveEmoticonList());
    emoticonList.clear();
    loadProgramSettings(executable_);
    EXPECT_EQ(emoticonList.size(), 2);
    EXPECT_EQ(readAll(shipped).size(),
              utf16LeWithBom(QStringLiteral("{00000000000000000000000000000001}微笑/wx\r\n")).size());
}

TEST_F(ConfigurationTest, StartWithTheSystemEntry)
{
    settings.startWithSystem = true;
    // With startWithSystem true, updateRunKey writes a desktop entry under the redirected config
    // home.
    ASSERT_TRUE(updateRunKey(executable_));
    const QString entry = QString::fromUtf8(readAll(autostartEntryFile()));
    EXPECT_EQ(autostartEntryFile(), Home(QStringLiteral("config/autostart/Fernwick.desktop")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/tel mir/telmir\"\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Fernwick\n")));

    // The next run finds the choice again, so an orderly exit keeps the entry.
    settings = Settings();
    loadProgramSettings(executable_);
    EXPECT_TRUE(settings.startWithSystem);
    ASSERT_TRUE(updateRunKey(executable_));
    EXPECT_TRUE(QFileInfo::exists(autostartEntryFile()));

    // Turning the choice off and updating again removes the entry file.
    settings.startWithSystem = false;
    ASSERT_TRUE(updateRunKey(executable_));
    EXPECT_FALSE(QFileInfo::exists(autostartEntryFile()));
}

TEST_F(ConfigurationTest, ChangedSettingsAreWrittenAtOnce)
{
    settings = changedUserSettings();
    settings.core_port = 7200;
    settings.startWithSystem = true;
    quickReplyList = {QStringLiteral("稍等")};
    // One call writes user settings, program settings, the quick-reply list and the autostart
    // choice, and each is checked after a reset and reload.
    ASSERT_TRUE(saveChangedSettings(executable_));

    settings = Settings();
    quickReplyList.clear();
    loadProgramSettings(executable_);
    loadUserSettings();
    EXPECT_EQ(userValues(settings), userValues(changedUserSettings()));
    EXPECT_EQ(settings.core_port, 7200);
    EXPECT_TRUE(settings.startWithSystem);
    EXPECT_EQ(quickReplyList, QStringList({"稍等"}));
}

} // namespace telmir
