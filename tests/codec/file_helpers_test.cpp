/*
 * Tests the file helpers on real temporary folders. It covers findFiles' order and patterns with
 * and without recursion, fileSizeOf on files, missing paths and folders, and the owner-only
 * permissions that ensureFolder sets and tightenFolderTree enforces. FindFilesTest builds a fresh
 * tree inside a QTemporaryDir for each test, and the folder is removed with the fixture. modeOf
 * uses lstat, so a link is judged by its own mode, not its target's.
 */
#include "codec/share.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace telmir {

namespace {

// ASSERT_TRUE only returns from this helper, so a calling test goes on after a failed open. The
// QFile closes when it leaves scope, which writes the content out.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// A small tree: files at the top, two subfolders (one nested), a hidden file, a linked folder
// that points back up (a loop if followed) and a dangling link.
class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        // The trailing slash lets every expected path be a plain concatenation.
        root_ = folder_.path() + u'/';
        // Folders and files are made out of name order, so the expected listings show sorting, not
        // creation order.
        ensureFolder(root_ + QStringLiteral("b/inner"));
        ensureFolder(root_ + QStringLiteral("a"));
        writeFile(root_ + QStringLiteral("2.png"), "x");
        writeFile(root_ + QStringLiteral("1.gif"), "x");
        writeFile(root_ + QStringLiteral(".hidden"), "x");
        writeFile(root_ + QStringLiteral("a/a1.jpg"), "x");
        writeFile(root_ + QStringLiteral("b/b1.jpg"), "x");
        writeFile(root_ + QStringLiteral("b/inner/deep.jpg"), "x");
        // b/loop points at the root itself, so a recursion that followed it would never end.
        ASSERT_TRUE(QFile::link(root_, root_ + QStringLiteral("b/loop")));
        // The target is never created, so this link dangles.
        ASSERT_TRUE(QFile::link(root_ + QStringLiteral("gone"), root_ + QStringLiteral("dangling")));
    }
    QTemporaryDir folder_;
    QString root_;
};

TEST_F(FindFilesTest, FilesOfTheFolderPart)
{
    QStringList list {QStringLiteral("kept")};
    // The pattern *.* matches .hidden, 1.gif and 2.png but no entry without a dot. Results are
    // appended after the existing entry, in name order.
    findFiles(root_ + QStringLiteral("*.*"), list, false);
    EXPECT_EQ(list,
              (QStringList {QStringLiteral("kept"), root_ + QStringLiteral(".hidden"), root_ + QStringLiteral("1.gif"),
                            root_ + QStringLiteral("2.png")}));
}

TEST_F(FindFilesTest, RecursiveIsDepthFirstAfterTheFolderFiles)
{
    QStringList list;
    // A bare folder path lists its own files first in name order, then descends depth-first into
    // a, b and b/inner. Neither link appears, and the loop is not entered.
    findFiles(root_, list, true);
    EXPECT_EQ(list,
              (QStringList {root_ + QStringLiteral(".hidden"), root_ + QStringLiteral("1.gif"),
                            root_ + QStringLiteral("2.png"), root_ + QStringLiteral("a/a1.jpg"),
                            root_ + QStringLiteral("b/b1.jpg"), root_ + QStringLiteral("b/inner/deep.jpg")}));
}

TEST_F(FindFilesTest, MissingFolderAddsNothing)
{
    QStringList list;
    // A missing folder is not an error; the list simply gets nothing.
    findFiles(root_ + QStringLiteral("missing/x"), list, true);
    EXPECT_TRUE(list.isEmpty());
}

TEST(FileHelpers, fileSizeOf)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("f.bin"));
    writeFile(path, QByteArray(12345, 'x'));
    EXPECT_EQ(fileSizeOf(path), 12345);
    // A missing path and a folder both report size 0.
    EXPECT_EQ(fileSizeOf(folder.filePath(QStringLiteral("missing"))), 0);
    EXPECT_EQ(fileSizeOf(folder.path()), 0);
}

TEST(FileHelpers, EnsureFolderCreatesParents)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("one/two/three"));
    ensureFolder(path);
    EXPECT_TRUE(QDir(path).exists());
    // Calling again on an existing folder leaves it in place.
    ensureFolder(path); // already there
    EXPECT_TRUE(QDir(path).exists());
}

mode_t modeOf(const QString& path)
{
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type; 0 means lstat failed.
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The user's data is the user's alone: folders made owner-only from the start, and an existing
// tree (as earlier versions left it, 755 and 644) tightened without following links.
TEST(FileHelpers, FoldersAreMadeAndTightenedOwnerOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Three new levels made in one call.
    const QString made = folder.filePath(QStringLiteral("new/UserData/127.0.0.1"));
    ensureFolder(made);
    // The intermediate folder made on the way gets 0700 as well, not only the last one.
    EXPECT_EQ(modeOf(folder.filePath(QStringLiteral("new"))), 0700u);
    EXPECT_EQ(modeOf(made), 0700u);

    const QString old = folder.filePath(QStringLiteral("old"));
    ASSERT_TRUE(QDir().mkpath(old + QStringLiteral("/images")));
    writeFile(old + QStringLiteral("/MsgDb.dat"), "x");
    writeFile(old + QStringLiteral("/images/{a}.png"), "x");
    writeFile(old + QStringLiteral("/run.sh"), "x");
    const QString outside = folder.filePath(QStringLiteral("outside.txt"));
    writeFile(outside, "x");
    // The old tree starts with the open modes 755 for folders and 644 for files, so the tightening
    // has something to change.
    for (const QString& path : {old, old + QStringLiteral("/images")})
        ::chmod(QFile::encodeName(path).constData(), 0755);
    for (const QString& path : {old + QStringLiteral("/MsgDb.dat"), old + QStringLiteral("/images/{a}.png"), outside})
        ::chmod(QFile::encodeName(path).constData(), 0644);
    ::chmod(QFile::encodeName(old + QStringLiteral("/run.sh")).constData(), 0775);
    // link.txt inside the tree points at a file outside it.
    ASSERT_TRUE(QFile::link(outside, old + QStringLiteral("/link.txt")));

    // An empty result goes with a tightening that met no problem, here and for the missing folder
    // below.
    EXPECT_TRUE(tightenFolderTree(old).isEmpty());
    EXPECT_EQ(modeOf(old), 0700u);
    EXPECT_EQ(modeOf(old + QStringLiteral("/images")), 0700u);
    EXPECT_EQ(modeOf(old + QStringLiteral("/MsgDb.dat")), 0600u);
    EXPECT_EQ(modeOf(old + QStringLiteral("/images/{a}.png")), 0600u);
    // Group and other bits are removed but the owner's bits stay: 0775 becomes 0700, while 0644
    // files become 0600.
    EXPECT_EQ(modeOf(old + QStringLiteral("/run.sh")), 0700u) << "the owner's own rights stay";
    EXPECT_EQ(modeOf(outside), 0644u) << "a link is not followed";
    EXPECT_TRUE(tightenFolderTree(folder.filePath(QStringLiteral("missing"))).isEmpty());
}

} // namespace

} // namespace telmir
