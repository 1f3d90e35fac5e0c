/*
 * Tests the process-wide state declared in share.h: initShare's defaults, the folder paths derived
 * from homeFolder, programFolder and userFolderName, and the program log. For the log it checks
 * timestamps, escaping, concurrent writers and the line limit. These globals are shared by every
 * test in the process, so ShareTest puts the three folder values back after each of its tests, and
 * the log tests clear the log before writing.
 */
#include "codec/share.h"

#include <QDir>
#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace telmir {

namespace {

// Keeps the process-wide values a test changes.
class ShareTest : public ::testing::Test {
protected:
    // gtest calls TearDown after every test of the fixture, failed ones included, so the next test
    // sees the original folders.
    void TearDown() override
    {
        homeFolder = home_;
        programFolder = program_;
        userFolderName = userFolder_;
    }

private:
    // Initialised when the fixture is constructed, before the test body runs, so they hold the
    // values to put back.
    QString home_ = homeFolder;
    QString program_ = programFolder;
    QString userFolder_ = userFolderName;
};

TEST_F(ShareTest, InitShareSetsDefaultsAndEmptiesLists)
{
    // Each global gets a value initShare must overwrite, and the log gets a line it must drop.
    settings.core_port = 1;
    settings.revertmsg.clear();
    settings.font.size = 30;
    autoReplyList = QStringList {QStringLiteral("x")};
    subnetList = QStringList {QStringLiteral("1.2.3")};
    emoticonList = QStringList {QStringLiteral("x")};
    writeLog(QStringLiteral("old"));
    ownSign = QStringLiteral("stale");

    // initShare takes the local address and resets the identity, settings, lists and log.
    initShare(QStringLiteral("127.0.0.5"));

    EXPECT_EQ(localAddress, QStringLiteral("127.0.0.5"));
    EXPECT_EQ(localMac, QStringLiteral("00-00-00-00-00-00"));
    EXPECT_EQ(localHostName, QSysInfo::machineHostName());
    EXPECT_TRUE(ownSign.isEmpty());
    EXPECT_EQ(settings.core_port, 6810);
    EXPECT_EQ(settings.auto_status, 1);
    EXPECT_EQ(settings.defaultSaveDir, QDir::homePath());
    EXPECT_EQ(settings.font, defaultFontFormat());
    EXPECT_FALSE(settings.revertmsg.isEmpty());
    // Every list ends empty, including quickReplyList and charPictureList, although the test did
    // not fill them.
    for (const QStringList* list : {&autoReplyList, &quickReplyList, &subnetList, &emoticonList, &charPictureList})
        EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(logSnapshot().isEmpty());
}

TEST_F(ShareTest, FoldersFollowHomeFolder)
{
    // With homeFolder equal to programFolder, the data folder, user folder, images folder and
    // settings file all sit under /opt/telmir.
    programFolder = QStringLiteral("/opt/telmir");
    homeFolder = programFolder;
    userFolderName = QStringLiteral("192.168.1.5");
    EXPECT_EQ(userDataFolder(), QStringLiteral("/opt/telmir/UserData"));
    EXPECT_EQ(userFolder(), QStringLiteral("/opt/telmir/UserData/192.168.1.5"));
    EXPECT_EQ(userImagesFolder(), QStringLiteral("/opt/telmir/UserData/192.168.1.5/images"));
    EXPECT_EQ(programSettingsFile(), QStringLiteral("/opt/telmir/telmir.xml"));

    // Changing only homeFolder moves both the user folder and the settings file.
    homeFolder = QStringLiteral("/tmp/home");
    EXPECT_EQ(userFolder(), QStringLiteral("/tmp/home/UserData/192.168.1.5"));
    EXPECT_EQ(programSettingsFile(), QStringLiteral("/tmp/home/telmir.xml"));

    // An empty homeFolder falls back to programFolder.
    homeFolder.clear();
    EXPECT_EQ(userDataFolder(), QStringLiteral("/opt/telmir/UserData"));
}

TEST(ProgramLog, LinesCarryTheTime)
{
    // The log is shared across the process, so it is cleared before the single expected line is
    // written.
    clearLog();
    writeLog(QStringLiteral("something failed"));
    const QStringList lines = logSnapshot();
    ASSERT_EQ(lines.size(), 1);
    // A line is the time as hh:mm:ss, one blank, then the text.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d something failed$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
}

TEST(ProgramLog, ControlCharactersFromPeersCannotSplitOrHideAnEntry)
{
    struct Case {
        QString written;
        QString logged;
    };
    // Line breaks, carriage returns, tabs, zeros and other control or separator characters become
    // escapes, and a backslash is doubled. Logged text therefore cannot start a new line or mimic
    // an escape; other characters pass unchanged.
    const std::vector<Case> cases = {
        {QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("a\r\n12:00:00 forged"), QStringLiteral("a\\r\\n12:00:00 forged")},
        {QString::fromUtf16(u"nul\0here", 8), QStringLiteral("nul\\x{0}here")},
        {QStringLiteral("tab\tand\\slash"), QStringLiteral("tab\\tand\\\\slash")},
        {QString::fromUtf16(u"\u2028\u001b[2J"), QStringLiteral("\\x{2028}\\x{1b}[2J")},
        {QStringLiteral("用户 上线了!"), QStringLiteral("用户 上线了!")},
    };
    for (const Case& c : cases) {
        clearLog();
        writeLog(c.written);
        const QStringList lines = logSnapshot();
        ASSERT_EQ(lines.size(), 1);
        // mid(9) drops the eight-character time and its blank, as in "12:00:00 ".
        EXPECT_EQ(lines[0].mid(9), c.logged);
    }
    clearLog();
}

TEST(ProgramLog, WritersOnManyThreadsLoseNothing)
{
    clearLog();
    constexpr int Threads = 4, Lines = 500;
    std::vector<std::thread> writers;
    for (int thread = 0; thread < Threads; ++thread)
        writers.emplace_back([thread] {
            for (int line = 0; line < Lines; ++line)
                writeLog(QStringLiteral("t%1 l%2").arg(thread).arg(line));
        });
    // Snapshots taken while the writers run must not disturb them.
    for (int reads = 0; reads < 50; ++reads)
        logSnapshot();
    for (std::thread& writer : writers)
        writer.join();
    const QStringList lines = logSnapshot();
    // Worked: 4 threads of 500 lines make 2000, and each thread's tag, with the blank before it,
    // must appear on exactly 500 lines.
    ASSERT_EQ(lines.size(), Threads * Lines);
    for (int thread = 0; thread < Threads; ++thread)
        EXPECT_EQ(lines.filter(QStringLiteral(" t%1 l").arg(thread)).size(), Lines);
    clearLog();
}

TEST(ProgramLog, KeepsTheNewestLines)
{
    clearLog();
    // Writing MaxLogLines + 10 lines drops the ten oldest, 0 to 9, so the kept lines run from 10
    // to MaxLogLines + 9.
    for (qsizetype line = 0; line < MaxLogLines + 10; ++line)
        writeLog(QString::number(line));
    const QStringList lines = logSnapshot();
    ASSERT_EQ(lines.size(), MaxLogLines);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" 10")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" %1").arg(MaxLogLines + 9)));
    clearLog();
}

} // namespace

} // namespace telmir
