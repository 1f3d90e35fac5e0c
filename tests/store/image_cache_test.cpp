#include "codec/md5.h"
#include "store/image_cache.h"
#include "store/special_pictures.h"
#include "store_fixture.h"

class ImageCacheTest : public StoreFixture {
protected:
    QString MakeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = Home(relative);
        EXPECT_TRUE(WriteAll(path, bytes));
        return path;
    }
    static QStringList ImagesFolderFiles() { return QDir(UserImagesFolder()).entryList(QDir::Files); }

    TImageOle cache_;
};

TEST_F(ImageCacheTest, OneNameAndOneEntryPerContent)
{
    const QString first = MakeFile(QStringLiteral("pics/a.png"), "same bytes");
    const QString second = MakeFile(QStringLiteral("other/b.gif"), "same bytes");
    const QString name = cache_.RegisterPicture(first, false);
    EXPECT_EQ(name, PictureIdOfBytes("same bytes"));
    EXPECT_EQ(cache_.RegisterPicture(first, false), name);
    EXPECT_EQ(cache_.RegisterPicture(second, false), name);
    EXPECT_EQ(cache_.Count(), 1);
    EXPECT_EQ(cache_.PictureFile(name.toUpper()), first);
    EXPECT_TRUE(cache_.HasPicture(name));

    EXPECT_TRUE(cache_.RegisterPicture(Home(QStringLiteral("pics/missing.png")), false).isEmpty());
    EXPECT_TRUE(cache_.RegisterPicture(Home(QStringLiteral("pics")), false).isEmpty());
    EXPECT_EQ(cache_.Count(), 1);
}

TEST_F(ImageCacheTest, CopyingPutsOneCopyIntoTheImagesFolder)
{
    const QString outside = MakeFile(QStringLiteral("desktop/shot.JPG"), "captured screen");
    const QString name = cache_.RegisterPicture(outside, true);
    const QString copy = QDir(UserImagesFolder()).filePath(name + QStringLiteral(".JPG"));
    EXPECT_EQ(ImagesFolderFiles(), QStringList({name + QStringLiteral(".JPG")}));
    EXPECT_EQ(ReadAll(copy), QByteArray("captured screen"));
    EXPECT_EQ(cache_.PictureFile(name), copy);

    cache_.ClearCache();
    EXPECT_EQ(cache_.RegisterPicture(outside, true), name);
    EXPECT_EQ(ImagesFolderFiles().size(), 1);
    EXPECT_EQ(cache_.PictureFile(name), copy);

    // A file already in the images folder is registered where it lies.
    const QString inside = MakeFile(QStringLiteral("UserData/127.0.0.1/images/received.png"), "received");
    EXPECT_EQ(cache_.PictureFile(cache_.RegisterPicture(inside, true)), inside);
    EXPECT_EQ(ImagesFolderFiles().size(), 2);
}

TEST_F(ImageCacheTest, ADamagedCopyInTheImagesFolderIsReplaced)
{
    const QString outside = MakeFile(QStringLiteral("desktop/smile.gif"), "the real picture");
    const QString name = PictureIdOfBytes("the real picture");
    const QString copy = MakeFile(QStringLiteral("UserData/127.0.0.1/images/") + name + QStringLiteral(".gif"), "the re");
    EXPECT_EQ(cache_.RegisterPicture(outside, true), name);
    EXPECT_EQ(ReadAll(copy), QByteArray("the real picture"));
}

TEST_F(ImageCacheTest, LoadCacheFindsShippedAndUserPicturesAndTheSpecialNames)
{
    const QString emoticon = MakeFile(QStringLiteral("program/Images/Face/smile.PNG"), "smile");
    const QString placeholder = MakeFile(QStringLiteral("program/Images/") + DownloadPlaceholderPicture + QStringLiteral(".gif"), "wait");
    const QString failed = MakeFile(QStringLiteral("program/Images/System/") + DownloadFailedPicture.toLower() + QStringLiteral(".png"), "x");
    MakeFile(QStringLiteral("program/Images/readme.txt"), "not a picture");
    const QString received = MakeFile(QStringLiteral("UserData/127.0.0.1/images/r.jpeg"), "received");
    MakeFile(QStringLiteral("UserData/127.0.0.1/images/old/deeper.jpg"), "not scanned");

    cache_.LoadCache();
    EXPECT_EQ(cache_.PictureFile(PictureIdOfBytes("smile")), emoticon);
    EXPECT_EQ(cache_.PictureFile(PictureIdOfBytes("received")), received);
    EXPECT_FALSE(cache_.HasPicture(PictureIdOfBytes("not a picture")));
    EXPECT_FALSE(cache_.HasPicture(PictureIdOfBytes("not scanned")));
    EXPECT_EQ(cache_.PictureFile(DownloadPlaceholderPicture), placeholder);
    EXPECT_EQ(cache_.PictureFile(DownloadFailedPicture), failed);
    EXPECT_FALSE(cache_.HasPicture(NoticeIconPicture)); // not shipped here: degrades to unknown

    QFile::remove(emoticon);
    EXPECT_FALSE(cache_.HasPicture(PictureIdOfBytes("smile")));
    EXPECT_TRUE(cache_.FindPicture(PictureIdOfBytes("smile")).has_value());
}

TEST_F(ImageCacheTest, UnknownAvatarsShowTheDefaultAvatar)
{
    const QString mine = MakeFile(QStringLiteral("me.jpg"), "my face");
    const QString name = cache_.RegisterPicture(mine, false);
    EXPECT_EQ(cache_.AvatarFile(name), mine);
    EXPECT_EQ(cache_.AvatarFile(QString()), Home(QStringLiteral("program/Skins/BlueSky/DefUser.jpg")));
    EXPECT_EQ(cache_.AvatarFile(QStringLiteral("{00000000000000000000000000000000}")), TImageOle::DefaultAvatarFile());
}
