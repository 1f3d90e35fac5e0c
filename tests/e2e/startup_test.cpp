// The start of a real program: the lock that keeps one copy per user and address, the rights
// on the user's data, and what the user is told about damaged or unusable files.
// Addresses: 127.0.0.60 to 127.0.0.79.
#include "e2e_fixture.h"

#include "store/store_header.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace telmir {

namespace {

constexpr uid_t OtherUser = 65534; // nobody
const QString RawSign = QStringLiteral("0123456789abcdef0123456789abcdef");

mode_t modeOf(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every folder and file below `root` whose rights let others in, as "path mode".
QStringList openToOthers(const QString& root)
{
    QStringList open;
    if ((modeOf(root) & 077) != 0)
        open << QStringLiteral("%1 %2").arg(root).arg(modeOf(root), 0, 8);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink() && (modeOf(path) & 077) != 0)
            open << QStringLiteral("%1 %2").arg(path).arg(modeOf(path), 0, 8);
    }
    return open;
}

void chownTree(const QString& root, uid_t user)
{
    ASSERT_EQ(::chown(QFile::encodeName(root).constData(), user, user), 0);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), user, user), 0);
}

} // namespace

// Runs programs as another user: as root that is nobody (setpriv), with a home of its own in a
// folder that user can reach; as anyone else the test's own user, whose rights hold all the same.
class StartUp : public EndToEnd {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared_.isValid());
        ::chmod(QFile::encodeName(shared_.path()).constData(), 0755);
    }

    bool root() const { return ::geteuid() == 0; }

    // A folder that belongs to the other user.
    QString otherUsersFolder(const QString& name)
    {
        const QString folder = shared_.filePath(name);
        QDir().mkpath(folder);
        if (root())
            ::chown(QFile::encodeName(folder).constData(), OtherUser, OtherUser);
        return folder;
    }

    // A peer of the other user: home folder in its own folder, no runtime folder, so its lock
    // goes to its data folder.
    Peer& addOtherUsersPeer(const QString& address, quint16 peerPort, const QString& name)
    {
        const QString user = otherUsersFolder(name);
        peers.push_back(std::make_unique<Peer>(address, peerPort, user + "/home"));
        Peer& peer = *peers.back();
        if (root())
            peer.wrapper = {"setpriv", QStringLiteral("--reuid=%1").arg(OtherUser),
                            QStringLiteral("--regid=%1").arg(OtherUser), "--clear-groups"};
        peer.environment = {{"HOME", user}, {"XDG_RUNTIME_DIR", ""}, {"XDG_DATA_HOME", ""}};
        return peer;
    }

    // Runs a copy that quits at once; its exit code.
    static int runOnce(Peer& peer)
    {
        if (!peer.start())
            return -1;
        peer.waitForOutput("Type /help", 0, 30000);
        peer.send("/quit");
        peer.waitForExit();
        return peer.process().exitStatus() == QProcess::NormalExit ? peer.process().exitCode() : -1;
    }

    QTemporaryDir shared_;
};

// A store that cannot be read at all (here a folder where the file should be) stops the
// start with the failure message and its cause, instead of running with no identity.
TEST_F(EndToEnd, UnreadableStoreStopsTheStartWithAClearMessage)
{
    Peer& peer = addPeer("127.0.0.60");
    ASSERT_TRUE(QDir().mkpath(peer.userFolder() + "/UserDB.dat"));
    ASSERT_TRUE(peer.start());
    ASSERT_TRUE(peer.process().waitForFinished(30000));
    const QString output = peer.output();
    EXPECT_EQ(peer.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.process().exitCode(), 1);
    EXPECT_TRUE(output.contains("应用程序无法启动，初始化失败。")) << output.toStdString();
    EXPECT_TRUE(output.contains("UserDB.dat cannot be read")) << output.toStdString();
    EXPECT_FALSE(output.contains("Type /help")) << "the console never started";
    EXPECT_TRUE(QFileInfo(peer.userFolder() + "/UserDB.dat").isDir()) << "nothing was written over it";
}

// The lock is per user and dies with its copy: another user's copy on the same address starts
// beside it, a second copy of the same user is refused, and after a SIGKILL the next start of
// either user goes through.
TEST_F(StartUp, TheLockIsPerUserAndEndsWithItsCopy)
{
    if (!root())
        GTEST_SKIP() << "a second user needs root (setpriv to nobody); this test runs as uid " << ::geteuid();
    QTemporaryDir runtime; // a runtime folder as the session manager makes it
    ASSERT_TRUE(runtime.isValid());
    Peer& first = addPeer("127.0.0.61");
    first.environment = {{"XDG_RUNTIME_DIR", runtime.path()}};
    // Older builds left their locks in /tmp: only one written by this start would be a fault.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    launch(first);
    const QStringList locks = QDir(runtime.path()).entryList({"telmir-*.lock"}, QDir::Files);
    ASSERT_EQ(locks.size(), 1) << "the lock lies in the user's runtime folder";
    EXPECT_EQ(modeOf(runtime.filePath(locks.front())), 0600u);
    const QFileInfo inTemp(QDir::temp().filePath(locks.front()));
    EXPECT_FALSE(inTemp.exists() && inTemp.lastModified() >= started) << "nothing in /tmp";

    // The other user's copy of the same program for the same address (on a port of its own).
    Peer& other = addOtherUsersPeer("127.0.0.61", testsupport::freeUdpPort(), "other");
    launch(other);

    // A second copy of the first user is refused, before it touches anything.
    Peer second("127.0.0.61", port, homes.path() + "/second");
    second.environment = {{"XDG_RUNTIME_DIR", runtime.path()}};
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.process().waitForFinished(20000));
    EXPECT_EQ(second.process().exitCode(), 3);
    EXPECT_TRUE(second.contains("already running")) << second.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(homes.path() + "/second/UserData"));

    // Abrupt ends: the kernel releases the locks, the next starts go through.
    for (Peer* peer : {&first, &other}) {
        peer->process().kill();
        peer->process().waitForFinished(10000);
    }
    Peer& again = addPeer("127.0.0.61");
    again.environment = {{"XDG_RUNTIME_DIR", runtime.path()}};
    launch(again);
    ASSERT_TRUE(other.start());
    EXPECT_GE(other.waitForOutput("Type /help"), 0) << other.output().toStdString();
    EXPECT_TRUE(again.quit()) << again.output().toStdString();
    EXPECT_TRUE(other.quit()) << other.output().toStdString();
    EXPECT_TRUE(QDir(runtime.path()).entryList({"telmir-*.lock"}, QDir::Files).isEmpty())
        << "an orderly end removes its lock file";
}

// Without a runtime folder the lock lies in the user's data folder, and a copy that was killed
// there does not block the next start either.
TEST_F(StartUp, WithoutARuntimeFolderTheLockLiesInTheDataFolder)
{
    Peer& peer = addOtherUsersPeer("127.0.0.62", port, "lockless");
    launch(peer);
    const QString dataFolder = shared_.filePath("lockless/.local/share/telmir");
    EXPECT_EQ(QDir(dataFolder).entryList({"telmir-*.lock"}, QDir::Files).size(), 1);
    EXPECT_EQ(modeOf(dataFolder), 0700u);
    peer.process().kill();
    peer.process().waitForFinished(10000);
    ASSERT_TRUE(peer.start());
    EXPECT_GE(peer.waitForOutput("Type /help"), 0) << peer.output().toStdString();
    EXPECT_TRUE(peer.quit());
}

// The user's data is the user's alone: a new data folder is made owner-only, and one that an
// earlier version left open to all (755 folders, 644 files) is closed at the next start.
TEST_F(StartUp, UserDataIsTheUsersAlone)
{
    Peer& peer = addPeer("127.0.0.63");
    ASSERT_FALSE(QFileInfo::exists(peer.Home()));
    launch(peer);
    peer.send("/nick privately");
    peer.send("/reply away for now");
    ASSERT_GE(peer.waitForOutput("Automatic reply"), 0);
    ASSERT_TRUE(peer.quit()) << peer.output().toStdString();
    for (const char* file : {"telmir.xml", "system.log", "UserData/IPBound.txt", "UserData/127.0.0.63/UserDB.dat",
                             "UserData/127.0.0.63/userconfig.xml"})
        EXPECT_TRUE(QFileInfo::exists(peer.Home() + "/" + file)) << file;
    EXPECT_EQ(openToOthers(peer.Home()), QStringList()) << "a new data folder";

    // As an earlier version left it.
    QDirIterator it(peer.Home(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644);
    }
    ::chmod(QFile::encodeName(peer.userFolder() + "/images").constData(), 0777);
    ASSERT_FALSE(openToOthers(peer.Home()).isEmpty());
    launch(peer);
    QStringList open = openToOthers(peer.Home() + "/UserData");
    for (const char* file : {"telmir.xml", "system.log"})
        if (modeOf(peer.Home() + "/" + file) & 077)
            open << QString::fromLatin1(file);
    EXPECT_EQ(open, QStringList()) << "an existing data folder, at start";
    EXPECT_TRUE(peer.quit());
}

// What the user is told at start about damaged or unusable files, and that nothing the user
// could still need is written over.
TEST_F(StartUp, DamagedStoresAreToldAndNothingIsLost)
{
    const QString address = "127.0.0.64";
    struct DamageCase {
        const char* name;
        std::function<void(const QString& userFolder, const QString& home)> damage;
        int exitCode;     // of the run after the damage, ended with /quit
        QStringList said; // lines the output holds
        std::function<void(const QString& userFolder, const QString& output)> check;
    };
    const auto history = [](int records, const QByteArray& tail) {
        QByteArray bytes = storeHeaderBytes(StoreKind::Messages);
        for (int i = 0; i < records; ++i) {
            HistoryRecord record;
            record.setUserSign(RawSign);
            record.setText(QStringLiteral("kept %1").arg(i));
            record.setTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
            bytes += record.bytes();
        }
        return bytes + tail;
    };
    const auto asideOf = [](const QString& folder, const QString& file) {
        return QDir(folder).entryList({file + ".unreadable-*"}, QDir::Files);
    };
    const DamageCase cases[] = {
        {"a partial contact record",
         [](const QString& folder, const QString&) {
             QFile file(folder + "/UserDB.dat");
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(QByteArray(37, 'x'));
         },
         0,
         {"UserDB.dat: a damaged record at its end (37 bytes) was skipped"},
         [](const QString& folder, const QString&) { EXPECT_EQ(QFileInfo(folder + "/UserDB.dat").size(), 23 + 1160); }},
        {"a partial history record",
         [&](const QString& folder, const QString&) {
             ASSERT_TRUE(writeAll(folder + "/MsgDb.dat", history(2, "xyz")));
         },
         0,
         {"MsgDb.dat: a damaged record at its end (3 bytes) was skipped"},
         [](const QString& folder, const QString&) {
             const QList<HistoryRecord> messages = readMessages(folder);
             ASSERT_EQ(messages.size(), 2);
             EXPECT_EQ(messages[1].text(), "kept 1");
         }},
        {"a garbled history header",
         [&](const QString& folder, const QString&) {
             ASSERT_TRUE(writeAll(folder + "/MsgDb.dat", "garbage" + history(1, {}).mid(7)));
         },
         0,
         {"MsgDb.dat is damaged and could not be loaded: it was kept as", "MsgDb.dat.unreadable-"},
         [&](const QString& folder, const QString&) {
             const QStringList aside = asideOf(folder, "MsgDb.dat");
             ASSERT_EQ(aside.size(), 1);
             EXPECT_EQ(readAll(folder + "/" + aside[0]), "garbage" + history(1, {}).mid(7));
         }},
        {"a garbled contact header",
         [](const QString& folder, const QString&) {
             QByteArray bytes = readAll(folder + "/UserDB.dat");
             bytes[1] = 'X';
             ASSERT_TRUE(writeAll(folder + "/UserDB.dat", bytes));
         },
         0,
         {"UserDB.dat is damaged and could not be loaded: it was kept as"},
         [&](const QString& folder, const QString&) {
             EXPECT_EQ(asideOf(folder, "UserDB.dat").size(), 1);
             EXPECT_EQ(readContacts(folder).size(), 1) << "a fresh own record";
         }},
        {"a history the user may not read",
         [&](const QString& folder, const QString&) {
             ASSERT_TRUE(writeAll(folder + "/MsgDb.dat", history(3, {})));
             ::chmod(QFile::encodeName(folder + "/MsgDb.dat").constData(), 0);
         },
         1,
         {"应用程序无法启动，初始化失败。", "MsgDb.dat cannot be read (Permission denied); it was left as it is."},
         [&](const QString& folder, const QString&) {
             EXPECT_EQ(modeOf(folder + "/MsgDb.dat"), 0u);
             ::chmod(QFile::encodeName(folder + "/MsgDb.dat").constData(), 0600);
             EXPECT_EQ(readAll(folder + "/MsgDb.dat"), history(3, {})) << "left exactly as it was";
             EXPECT_TRUE(asideOf(folder, "MsgDb.dat").isEmpty());
         }},
        {"a list the user may not read",
         [](const QString&, const QString& home) {
             ASSERT_TRUE(writeAll(home + "/UserData/quickmsg.txt", "\xff\xfeh\0i\0\r\0\n\0"));
             ::chmod(QFile::encodeName(home + "/UserData/quickmsg.txt").constData(), 0);
         },
         1,
         {"quickmsg.txt cannot be read (Permission denied); it was left as it is."},
         [&](const QString& folder, const QString&) {
             const QString lists = QFileInfo(folder).absolutePath();
             EXPECT_EQ(modeOf(lists + "/quickmsg.txt"), 0u) << "left where it was";
             EXPECT_TRUE(asideOf(lists, "quickmsg.txt").isEmpty());
         }},
        {"a user folder that cannot be written",
         [](const QString& folder, const QString&) { ::chmod(QFile::encodeName(folder).constData(), 0555); },
         4,
         {"cannot be written: what changes in this run", "UserDB.dat could not be written",
          "userconfig.xml could not be written"},
         [](const QString& folder, const QString&) {
             ::chmod(QFile::encodeName(folder).constData(), 0700);
             EXPECT_EQ(readContacts(folder).size(), 1) << "the old store is still whole";
         }},
    };
    int n = 0;
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Peer& peer = addOtherUsersPeer(address, port, QStringLiteral("damage%1").arg(n++));
        ASSERT_EQ(runOnce(peer), 0) << peer.output().toStdString();
        const QString folder = peer.userFolder();
        c.damage(folder, peer.Home());
        if (root())
            chownTree(peer.Home(), OtherUser);
        EXPECT_EQ(runOnce(peer), c.exitCode) << peer.output().toStdString();
        const QString output = peer.output();
        for (const QString& line : c.said)
            EXPECT_TRUE(output.contains(line)) << line.toStdString() << "\n" << output.toStdString();
        c.check(folder, output);
    }
}

} // namespace telmir
