/*
 * Tests ImageCache, which maps a picture id, computed from a file's bytes, to one file on disk.
 * Pictures come from registerPicture, which can copy the file into the user's images folder, and
 * from loadCache, which scans shipped and received pictures. Lookups also cover special picture
 * names and avatar fallbacks. Each test creates files under the fixture's home and checks which
 * path the cache returns for an id.
 */
#include "codec/md5.h"
#include "store/image_cache.h"
#include "store/special_pictures.h"
#include "store_fixture.h"

namespace telmir {

class ImageCacheTest : public StoreFixture {
protected:
    // Writes the bytes under the fixture's home and returns the full path, so tests can compare
    // paths returned by the cache.
    QString makeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = Home(relative);
        EXPECT_TRUE(writeAll(path, bytes));
        return path;
    }
    static QStringList imagesFolderFiles() { return QDir(userImagesFolder()).entryList(QDir::Files); }

    ImageCache cache_;
};

TEST_F(ImageCacheTest, OneNameAndOneEntryPerContent)
{
    const QString first = makeFile(QStringLiteral("pics/a.png"), "same bytes");
    const QString second = makeFile(QStringLiteral("other/b.gif"), "same bytes");
    const QString name = cache_.registerPicture(first, false);
    EXPECT_EQ(name, pictureIdOfBytes("same bytes"));
    EXPECT_EQ(cache_.registerPicture(first, false), name);
    // The name depends only on content. A second file with the same bytes maps to the same name,
    // and the first registered path is kept for it.
    EXPECT_EQ(cache_.registerPicture(second, false), name);
    EXPECT_EQ(cache_.count(), 1);
    // Names are looked up without regard to case.
    EXPECT_EQ(cache_.pictureFile(name.toUpper()), first);
    EXPECT_TRUE(cache_.hasPicture(name));

    EXPECT_TRUE(cache_.registerPicture(Home(QStringLiteral("pics/missing.png")), false).isEmpty());
    // A missing file and a folder both give an empty name and add no entry.
    EXPECT_TRUE(cache_.registerPicture(Home(QStringLiteral("pics")), false).isEmpty());
    EXPECT_EQ(cache_.count(), 1);
}

TEST_F(ImageCacheTest, CopyingPutsOneCopyIntoTheImagesFolder)
{
    const QString outside = makeFile(QStringLiteral("desktop/shot.JPG"), "captured screen");
    const QString name = cache_.registerPicture(outside, true);
    // The copy is named by the picture id and keeps the source's extension, including its case.
    const QString copy = QDir(userImagesFolder()).filePath(name + QStringLiteral(".JPG"));
    EXPECT_EQ(imagesFolderFiles(), QStringList({name + QStringLiteral(".JPG")}));
    EXPECT_EQ(readAll(copy), QByteArray("captured screen"));
    EXPECT_EQ(cache_.pictureFile(name), copy);

    // After the cache is cleared, registering again finds the existing copy instead of making a
    // second one.
    cache_.clearCache();
    EXPECT_EQ(cache_.registerPicture(outside, true), name);
    EXPECT_EQ(imagesFolderFiles().size(), 1);
    EXPECT_EQ(cache_.pictureFile(name), copy);

    // A file already in the images folder is registered where it lies.
    const QString inside = makeFile(QStringLiteral("UserData/127.0.0.1/images/received.png"), "received");
    // A file that already lies in the images folder is not copied, so the folder holds just the
    // earlier copy and this file.
    EXPECT_EQ(cache_.pictureFile(cache_.registerPicture(inside, true)), inside);
    EXPECT_EQ(imagesFolderFiles().size(), 2);
}

TEST_F(ImageCacheTest, ADamagedCopyInTheImagesFolderIsReplaced)
{
    const QString outside = makeFile(QStringLiteral("desktop/smile.gif"), "the real picture");
    const QString name = pictureIdOfBytes("the real picture");
    // A file already carries the picture's id name but holds only part of its bytes. Registering
    // with copy replaces it with the full content.
    const QString copy = makeFile(QStringLiteral("UserData/127.0.0.1/images/") + name + QStringLiteral(".gif"),
                                  "the re");
    EXPECT_EQ(cache_.registerPicture(outside, true), name);
    EXPECT_EQ(readAll(copy), QByteArray("the real picture"));
}

TEST_F(ImageCacheTest, LoadCacheFindsShippedAndUserPicturesAndTheSpecialNames)
{
    // Shipped pictures are found in subfolders of program/Images, and the extension matches
    // without regard to case. The text file is not taken as a picture.
    const QString emoticon = makeFile(QStringLiteral("program/Images/Face/smile.PNG"), "smile");
    const QString placeholder = makeFile(
        QStringLiteral("program/Images/") + downloadPlaceholderPicture + QStringLiteral(".gif"), "wait");
    const QString failed = makeFile(
        QStringLiteral("program/Images/System/") + downloadFailedPicture.toLower() + QStringLiteral(".png"), "x");
    makeFile(QStringLiteral("program/Images/readme.txt"), "not a picture");
    const QString received = makeFile(QStringLiteral("UserData/127.0.0.1/images/r.jpeg"), "received");
    // In the user images folder only the top level is scanned, so the picture in old/ is not
    // registered.
    makeFile(QStringLiteral("UserData/127.0.0.1/images/old/deeper.jpg"), "not scanned");

    cache_.loadCache();
    EXPECT_EQ(cache_.pictureFile(pictureIdOfBytes("smile")), emoticon);
    EXPECT_EQ(cache_.pictureFile(pictureIdOfBytes("received")), received);
    EXPECT_FALSE(cache_.hasPicture(pictureIdOfBytes("not a picture")));
    EXPECT_FALSE(cache_.hasPicture(pictureIdOfBytes("not scanned")));
    // The special names resolve by file name, not by content. The download-failed picture is found
    // under its lower-case name in System.
    EXPECT_EQ(cache_.pictureFile(downloadPlaceholderPicture), placeholder);
    EXPECT_EQ(cache_.pictureFile(downloadFailedPicture), failed);
    EXPECT_FALSE(cache_.hasPicture(noticeIconPicture)); // not shipped here: degrades to unknown

    // Once the file is deleted, hasPicture reports false, but findPicture still returns the entry
    // loaded earlier.
    QFile::remove(emoticon);
    EXPECT_FALSE(cache_.hasPicture(pictureIdOfBytes("smile")));
    EXPECT_TRUE(cache_.findPicture(pictureIdOfBytes("smile")).has_value());
}

TEST_F(ImageCacheTest, UnknownAvatarsShowTheDefaultAvatar)
{
    const QString mine = makeFile(QStringLiteral("me.jpg"), "my face");
    const QString name = cache_.registerPicture(mine, false);
    EXPECT_EQ(cache_.avatarFile(name), mine);
    // An empty name falls back to the skin's default avatar, and an id the cache does not know
    // gives defaultAvatarFile().
    EXPECT_EQ(cache_.avatarFile(QString()), Home(QStringLiteral("program/Skins/BlueSky/DefUser.jpg")));
    EXPECT_EQ(cache_.avatarFile(QStringLiteral("{00000000000000000000000000000000}")), ImageCache::defaultAvatarFile());
}

} // namespace telmir
