/*
 * Tests EmoticonList, which keeps a fixed base set of lines followed by user-added entries in a
 * shared string list. Adding an entry copies the picture into a custom folder and registers that
 * copy with an ImageCache. The fixture builds the base lines first, and each test then adds, edits
 * or removes custom entries. The tests check the size limit, how repeated pictures are shared and
 * how custom positions are indexed.
 */
#include "codec/md5.h"
#include "store/emoticon_list.h"
#include "store/image_cache.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// Writes size copies of fill to the path. Each case uses a different fill byte, so the contents,
// and with them the picture ids, are distinct.
QString writeFile(const QString& path, qint64 size, char fill)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, fill));
    return path;
}

} // namespace

class EmoticonListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each base line is a braced 32-digit id followed by "base/b" and the index. A custom
        // entry keeps the same braced 34-character prefix.
        for (int i = 0; i < EmoticonList::BaseCount; ++i)
            lines.append(QStringLiteral("{%1}base/b%2").arg(i, 32, 10, QLatin1Char('0')).arg(i));
    }
    QStringList customFiles() const { return QDir(custom).entryList(QDir::Files); }

    QTemporaryDir dir;
    QString custom = dir.filePath("Images/Custom");
    QStringList lines;
    ImageCache cache;
    // The members are constructed in declaration order, and the list takes lines, cache and
    // custom, so those three must be declared above it.
    EmoticonList list {lines, cache, custom};
};

TEST_F(EmoticonListTest, OneMegabyteInWholeKilobytesIsTheLimit)
{
    const struct {
        qint64 size;
        EmoticonList::AddResult result;
    } cases[] = {
        {1024 * 1024, EmoticonList::AddResult::Added},
        {1024 * 1024 + 1023, EmoticonList::AddResult::Added},
        {1025 * 1024, EmoticonList::AddResult::TooLarge},
    };
    char fill = 'a';
    for (const auto& c : cases) {
        const QString file = writeFile(dir.filePath(QStringLiteral("%1.gif").arg(c.size)), c.size, fill++);
        // Surrounding spaces are trimmed, so the stored entry reads "名字/kb" after its id.
        EXPECT_EQ(list.add(file, " 名字 ", " kb "), c.result) << c.size;
    }
    EXPECT_EQ(list.add(dir.filePath("none.gif"), "", ""), EmoticonList::AddResult::Missing);
    ASSERT_EQ(list.customCount(), 2);
    // mid(34) skips the braced 32-character id at the front of the entry.
    EXPECT_EQ(list.custom(0).mid(34), "名字/kb");
    EXPECT_EQ(customFiles().size(), 2);
}

TEST_F(EmoticonListTest, TheSamePictureTwiceIsTwoEntriesAndOneCopy)
{
    const QString file = writeFile(dir.filePath("smile.png"), 500, 's');
    const QString name = pictureIdOfFile(file);
    ASSERT_EQ(list.add(file, "", "a"), EmoticonList::AddResult::Added);
    ASSERT_EQ(list.add(file, "", "b"), EmoticonList::AddResult::Added);
    EXPECT_EQ(list.custom(0), name + "/a");
    EXPECT_EQ(list.custom(1), name + "/b");
    EXPECT_EQ(customFiles(), QStringList {name + ".png"});
    EXPECT_EQ(cache.pictureFile(name), QDir(custom).filePath(name + ".png"));
}

TEST_F(EmoticonListTest, BulkAddEditAndDelete)
{
    const QString one = writeFile(dir.filePath("one.gif"), 100, '1');
    const QString big = writeFile(dir.filePath("big.gif"), 1025 * 1024, 'B');
    const QString two = writeFile(dir.filePath("two.jpg"), 100, '2');
    // The oversized file and the missing file are skipped, and the count returned covers only the
    // two that were added. An empty name and shortcut leave the original file name after the id.
    EXPECT_EQ(list.addAll({one, big, dir.filePath("gone.png"), two}), 2);
    ASSERT_EQ(list.customCount(), 2);
    EXPECT_EQ(list.custom(0), pictureIdOfFile(two) + "two.jpg") << "from the last to the first";
    EXPECT_EQ(list.custom(1), pictureIdOfFile(one) + "one.gif");

    EXPECT_TRUE(list.edit(1, " 一 ", " yi "));
    EXPECT_EQ(list.custom(1), pictureIdOfFile(one) + "一/yi");
    EXPECT_FALSE(list.edit(2, "x", "y"));
    // Index -1 would reach into the base set, and index 2 is past the two custom entries, so both
    // are refused.
    EXPECT_FALSE(list.edit(-1, "x", "y")) << "the base set is not editable";

    EXPECT_TRUE(list.remove(0));
    EXPECT_EQ(list.customCount(), 1);
    EXPECT_EQ(lines.size(), EmoticonList::BaseCount + 1);
    EXPECT_TRUE(lines.at(0).endsWith("base/b0"));
    // The entry leaves the shared lines, but its copied picture stays in the custom folder.
    EXPECT_EQ(customFiles().size(), 2) << "the picture file stays";
    EXPECT_FALSE(list.remove(1));
}

} // namespace telmir
