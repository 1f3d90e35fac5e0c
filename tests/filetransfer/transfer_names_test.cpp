/*
 * Checks the helpers that turn file names into paths for a transfer. confinedPath maps a received
 * relative name onto the save folder or refuses it, and freeFileName picks a name not yet on disk.
 * baseFolderOf and travellingName build the names a sender uses, and expandPaths lists folders
 * file by file with a byte total. The sender test feeds each travelling name back through
 * confinedPath, so the two ends are checked against each other.
 */
#include "filetransfer/transfer_names.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

TEST(TransferNames, ReceivedNamesStayInsideTheChosenFolder)
{
    struct Case {
        QString name;
        QString expected; // empty: refused
    };
    // One character more than MaxNameComponentLength, so a single path part that is too long is
    // refused even when the whole name is short.
    const QString longPart(MaxNameComponentLength + 1, u'x');
    // Both separators count, and empty and "." parts vanish. Any ".." is refused, even where it
    // would only reach the folder itself. Absolute, drive, share, colon and control-character
    // names are refused, while a trailing separator just drops, so "sub\\" gives "/save/sub".
    const Case cases[] = {
        {"a.txt", "/save/a.txt"},
        {"sub\\deep\\a.txt", "/save/sub/deep/a.txt"}, // a peer on a system with `\`
        {"sub/deep/a.txt", "/save/sub/deep/a.txt"},
        {"sub\\mixed/a.txt", "/save/sub/mixed/a.txt"},
        {".\\sub\\\\a.txt", "/save/sub/a.txt"},
        {"..\\a.txt", ""},
        {"sub/../../a.txt", ""},
        {"sub\\..", ""},
        {"/etc/passwd", ""},
        {"\\\\server\\share\\a", ""},
        {"c:\\windows\\a.txt", ""},
        {"C:a.txt", ""},
        {"a.txt:stream", ""},
        {"a\nb", ""},
        {"", ""},
        {".", ""},
        {"sub\\", "/save/sub"},
        {longPart, ""},
        {QString(MaxReceivedNameLength + 1, u'a'), ""},
        {"名字/文件.txt", "/save/名字/文件.txt"},
    };
    for (const Case& c : cases) {
        // The base carries a trailing slash, and the expected results show it is not doubled.
        const std::optional<QString> got = confinedPath("/save/", c.name);
        if (c.expected.isEmpty())
            EXPECT_FALSE(got.has_value()) << c.name.toStdString() << " -> " << got.value_or("").toStdString();
        else
            EXPECT_EQ(got.value_or("<refused>"), c.expected) << c.name.toStdString();
    }
}

TEST(TransferNames, FreeNameNeverTakesAnExistingOrPartialFile)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const auto touch = [&](const QString& name) {
        QFile file(d + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // Nothing exists yet, so the name comes back unchanged.
    EXPECT_EQ(freeFileName(d + "/a.txt"), d + "/a.txt");
    touch("a.txt");
    touch("a (1).txt.part"); // another transfer is writing that one
    // "a (1).txt" is free on disk, but its ".part" sibling marks it as in use, so the counter
    // moves on to 2.
    EXPECT_EQ(freeFileName(d + "/a.txt"), d + "/a (2).txt");
    touch("README");
    // Without an extension the counter goes at the end; a leading dot is not taken as an extension
    // either, as the .profile case shows.
    EXPECT_EQ(freeFileName(d + "/README"), d + "/README (1)");
    touch(".profile");
    EXPECT_EQ(freeFileName(d + "/.profile"), d + "/.profile (1)");
    touch("x.tar.gz");
    // Only the last suffix follows the counter, so "x.tar.gz" becomes "x.tar (1).gz".
    EXPECT_EQ(freeFileName(d + "/x.tar.gz"), d + "/x.tar (1).gz");
}

TEST(TransferNames, SenderNamesFilesRelativeToTheShortestFolder)
{
    struct Case {
        QStringList paths;
        QString base;
        QStringList names;
    };
    const Case cases[] = {
        {{"/h/u/a.txt"}, "/h/u/", {"a.txt"}},
        {{"/h/u/sub/b.txt", "/h/u/a.txt"}, "/h/u/", {"sub\\b.txt", "a.txt"}},
        {{"/h/u/x/a", "/h/u/y/b"}, "/h/u/x/", {"a", "b"}}, // equal length: the first keeps it; b is outside
        {{"/h/u/d/e/f/g.bin", "/h/u/d/h.bin"}, "/h/u/d/", {"e\\f\\g.bin", "h.bin"}},
    };
    for (const Case& c : cases) {
        // The shortest folder among the paths wins, the first one on a tie. A file outside it,
        // such as "/h/u/y/b", travels by its bare name, and names use `\` as the separator.
        EXPECT_EQ(baseFolderOf(c.paths), c.base);
        QStringList names;
        for (const QString& path : c.paths)
            names.append(travellingName(path, c.base));
        EXPECT_EQ(names, c.names);
        // what leaves one side lands inside the folder on the other
        for (const QString& name : names)
            EXPECT_TRUE(confinedPath("/r", name).has_value()) << name.toStdString();
    }
}

TEST(TransferNames, FoldersExpandIntoTheirFilesWithTheirSizes)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QDir().mkpath(d + "/f/sub/deeper");
    QDir().mkpath(d + "/f/empty");
    const auto write = [&](const QString& name, int size) {
        QFile file(d + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    };
    write("f/one", 10);
    write("f/sub/two", 20);
    write("f/sub/deeper/.three", 30);
    write("single", 5);
    // The missing path stays in the list as given and adds nothing to the size: 10 + 20 + 30 + 5
    // gives 65.
    const ExpandedFiles expanded = expandPaths({d + "/f", d + "/single", d + "/missing"});
    // Folder contents come in path order, so "deeper/.three" precedes "two". Hidden files are
    // included, and the empty folder adds no entry.
    EXPECT_EQ(expanded.files,
              QStringList({d + "/f/one", d + "/f/sub/deeper/.three", d + "/f/sub/two", d + "/single", d + "/missing"}));
    EXPECT_EQ(expanded.totalSize, 65);
}

} // namespace telmir
