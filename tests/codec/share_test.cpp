#include "codec/share.h"

#include <QDir>
#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Keeps the process-wide values a test changes.
class ShareTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        HomeFolder = home_;
        ProgramFolder = program_;
        UserFolderName = userFolder_;
    }

private:
    QString home_ = HomeFolder;
    QString program_ = ProgramFolder;
    QString userFolder_ = UserFolderName;
};

TEST_F(ShareTest, InitShareSetsDefaultsAndEmptiesLists)
{
    Settings.core_port = 1;
    Settings.revertmsg.clear();
    Settings.Font.Size = 30;
    AutoReplyList = QStringList{QStringLiteral("x")};
    SubnetList = QStringList{QStringLiteral("1.2.3")};
    EmoticonList = QStringList{QStringLiteral("x")};
    WriteLog(QStringLiteral("old"));
    OwnSign = QStringLiteral("stale");

    InitShare(QStringLiteral("127.0.0.5"));

    EXPECT_EQ(LocalAddress, QStringLiteral("127.0.0.5"));
    EXPECT_EQ(LocalMac, QStringLiteral("00-00-00-00-00-00"));
    EXPECT_EQ(LocalHostName, QSysInfo::machineHostName());
    EXPECT_TRUE(OwnSign.isEmpty());
    EXPECT_EQ(Settings.core_port, 6810);
    EXPECT_EQ(Settings.auto_status, 1);
    EXPECT_EQ(Settings.DefaultSaveDir, QDir::homePath());
    EXPECT_EQ(Settings.Font, DefaultFontFormat());
    EXPECT_FALSE(Settings.revertmsg.isEmpty());
    for (const QStringList* list : {&AutoReplyList, &QuickReplyList, &SubnetList, &EmoticonList, &CharPictureList})
        EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(LogSnapshot().isEmpty());
}

TEST_F(ShareTest, FoldersFollowHomeFolder)
{
    ProgramFolder = QStringLiteral("/opt/telmir");
    HomeFolder = ProgramFolder;
    UserFolderName = QStringLiteral("192.168.1.5");
    EXPECT_EQ(UserDataFolder(), QStringLiteral("/opt/telmir/UserData"));
    EXPECT_EQ(UserFolder(), QStringLiteral("/opt/telmir/UserData/192.168.1.5"));
    EXPECT_EQ(UserImagesFolder(), QStringLiteral("/opt/telmir/UserData/192.168.1.5/images"));
    EXPECT_EQ(ProgramSettingsFile(), QStringLiteral("/opt/telmir/telmir.xml"));

    HomeFolder = QStringLiteral("/tmp/home");
    EXPECT_EQ(UserFolder(), QStringLiteral("/tmp/home/UserData/192.168.1.5"));
    EXPECT_EQ(ProgramSettingsFile(), QStringLiteral("/tmp/home/telmir.xml"));

    HomeFolder.clear();
    EXPECT_EQ(UserDataFolder(), QStringLiteral("/opt/telmir/UserData"));
}

TEST(ProgramLog, LinesCarryTheTime)
{
    ClearLog();
    WriteLog(QStringLiteral("something failed"));
    const QStringList lines = LogSnapshot();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d something failed$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
}

TEST(ProgramLog, ControlCharactersFromPeersCannotSplitOrHideAnEntry)
{
    struct Case {
        QString written;
        QString logged;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("a\r\n12:00:00 forged"), QStringLiteral("a\\r\\n12:00:00 forged")},
        {QString::fromUtf16(u"nul\0here", 8), QStringLiteral("nul\\x{0}here")},
        {QStringLiteral("tab\tand\\slash"), QStringLiteral("tab\\tand\\\\slash")},
        {QString::fromUtf16(u"\u2028\u001b[2J"), QStringLiteral("\\x{2028}\\x{1b}[2J")},
        {QStringLiteral("用户 上线了!"), QStringLiteral("用户 上线了!")},
    };
    for (const Case& c : cases) {
        ClearLog();
        WriteLog(c.written);
        const QStringList lines = LogSnapshot();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].mid(9), c.logged);
    }
    ClearLog();
}

TEST(ProgramLog, WritersOnManyThreadsLoseNothing)
{
    ClearLog();
    constexpr int Threads = 4, Lines = 500;
    std::vector<std::thread> writers;
    for (int thread = 0; thread < Threads; ++thread)
        writers.emplace_back([thread] {
            for (int line = 0; line < Lines; ++line)
                WriteLog(QStringLiteral("t%1 l%2").arg(thread).arg(line));
        });
    for (int reads = 0; reads < 50; ++reads)
        LogSnapshot();
    for (std::thread& writer : writers)
        writer.join();
    const QStringList lines = LogSnapshot();
    ASSERT_EQ(lines.size(), Threads * Lines);
    for (int thread = 0; thread < Threads; ++thread)
        EXPECT_EQ(lines.filter(QStringLiteral(" t%1 l").arg(thread)).size(), Lines);
    ClearLog();
}

TEST(ProgramLog, KeepsTheNewestLines)
{
    ClearLog();
    for (qsizetype line = 0; line < MaxLogLines + 10; ++line)
        WriteLog(QString::number(line));
    const QStringList lines = LogSnapshot();
    ASSERT_EQ(lines.size(), MaxLogLines);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" 10")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" %1").arg(MaxLogLines + 9)));
    ClearLog();
}

} // namespace
