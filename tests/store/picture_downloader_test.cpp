#include "codec/md5.h"
#include "store/image_cache.h"
#include "store/picture_downloader.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace telmir {

namespace {

QByteArray pictureBytes(char fill, int size)
{
    QByteArray bytes(size, fill);
    for (int i = 0; i < size; i += 97)
        bytes[i] = char(i * 31);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Two chats with each other on loopback: the asker fetches, the server serves from its cache.
// The asker's requests reach the server directly, as the core port would carry them.
class PictureDownloaderTest : public ::testing::Test {
protected:
    struct Ended {
        QString name;
        bool received;
    };

    void SetUp() override
    {
        ASSERT_TRUE(dirs_.isValid());
        asker_ = std::make_unique<PictureDownloader>(askerCache_, dirs_.filePath("asker/images"), "127.0.0.1");
        server_ = std::make_unique<PictureDownloader>(serverCache_, dirs_.filePath("server/images"), "127.0.0.1");
        ASSERT_TRUE(asker_->isOpen() && server_->isOpen());
        asker_->bind("127.0.0.1");
        server_->bind("127.0.0.1");
        asker_->nextName = [this] { return wanted_.isEmpty() ? QString() : wanted_.takeFirst(); };
        asker_->sendRequest = [this](const QString& name, std::uint16_t port) {
            requests_.push_back(name);
            if (answer_)
                server_->serve(name, "127.0.0.1", port);
        };
        asker_->downloadEnded = [this](const QString& name, bool received) { ended_.push_back({name, received}); };
    }

    // A picture in the server's images folder, registered in its cache.
    QString serverPicture(const QString& fileName, const QByteArray& bytes)
    {
        const QString path = dirs_.filePath("server/images/" + fileName);
        EXPECT_TRUE(writeFile(path, bytes));
        return serverCache_.registerPicture(path, false);
    }

    bool waitForEnds(std::size_t count)
    {
        return testsupport::waitFor([&] { return ended_.size() >= count; }, std::chrono::seconds(60));
    }

    QStringList askerFiles() const { return QDir(asker_->imagesFolder()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dirs_;
    ImageCache askerCache_, serverCache_;
    std::unique_ptr<PictureDownloader> asker_, server_;
    QStringList wanted_;
    std::vector<QString> requests_;
    std::vector<Ended> ended_;
    bool answer_ = true;
};

TEST_F(PictureDownloaderTest, PicturesArriveOneAfterTheOtherWithTheirBytes)
{
    const QByteArray first = pictureBytes('a', 300 * 1024), second = pictureBytes('b', 5000);
    const QString firstName = serverPicture("photo.jpg", first);
    const QString secondName = serverPicture("anim.gif", second);
    wanted_ = {firstName, secondName};
    // Each request must find nothing pending but itself.
    std::vector<int> endedAtRequest;
    const auto send = asker_->sendRequest;
    asker_->sendRequest = [&](const QString& name, std::uint16_t port) {
        endedAtRequest.push_back(int(ended_.size()));
        send(name, port);
    };

    asker_->requestNext();
    EXPECT_EQ(asker_->pending(), firstName);
    EXPECT_EQ(requests_.size(), 1u) << "one request at a time";
    ASSERT_TRUE(waitForEnds(2));

    EXPECT_EQ(endedAtRequest, (std::vector<int> {0, 1}));
    ASSERT_EQ(requests_, (std::vector<QString> {firstName, secondName}));
    EXPECT_EQ(ended_[0].name, firstName);
    EXPECT_EQ(ended_[1].name, secondName);
    EXPECT_TRUE(ended_[0].received && ended_[1].received);
    EXPECT_EQ(readFile(askerCache_.pictureFile(firstName)), first);
    EXPECT_EQ(readFile(askerCache_.pictureFile(secondName)), second);
    // Stored under the digest of the bytes, with the transmitted extension.
    EXPECT_EQ(askerCache_.pictureFile(firstName), asker_->imagesFolder() + "/" + firstName + ".jpg");
    QStringList expected {firstName + ".jpg", secondName + ".gif"};
    expected.sort();
    EXPECT_EQ(askerFiles(), expected) << "no temporary file is left";
    EXPECT_TRUE(asker_->pending().isEmpty());
}

TEST_F(PictureDownloaderTest, WrongBytesAreDeletedAndNothingIsRegistered)
{
    // The server's cache claims a name its file does not hold; the asker's folder already
    // holds a picture under the transmitted name, which must survive.
    const QByteArray claimed = pictureBytes('c', 4000);
    const QString name = pictureIdOfBytes(claimed);
    const QString wrongFile = dirs_.filePath("server/images/pic.png");
    ASSERT_TRUE(writeFile(wrongFile, pictureBytes('d', 4000)));
    serverCache_.registerAlias(name, wrongFile);
    QDir().mkpath(asker_->imagesFolder());
    ASSERT_TRUE(writeFile(asker_->imagesFolder() + "/pic.png", "older picture"));

    wanted_ = {name};
    asker_->requestNext();
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(ended_[0].name, name);
    EXPECT_FALSE(ended_[0].received);
    EXPECT_FALSE(askerCache_.hasPicture(name));
    EXPECT_EQ(askerFiles(), QStringList {"pic.png"});
    EXPECT_EQ(readFile(asker_->imagesFolder() + "/pic.png"), "older picture");
}

TEST_F(PictureDownloaderTest, UnansweredRequestEndsAndTheNextIsAsked)
{
    answer_ = false;
    asker_->setRequestTimeout(300);
    const QString missing = pictureIdOfBytes("nobody has this");
    const QString present = serverPicture("there.bmp", pictureBytes('e', 2000));
    // Names of any other length are passed over without a request.
    wanted_ = {missing, missing.chopped(1), missing + "0", QString(), present};

    asker_->requestNext();
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(ended_[0].name, missing);
    EXPECT_FALSE(ended_[0].received);
    // The next name after a timeout was one of the wrong length: nothing was asked for it,
    // and the chain stops until the owner asks again.
    EXPECT_TRUE(asker_->pending().isEmpty());
    EXPECT_EQ(requests_.size(), 1u);

    answer_ = true;
    asker_->requestNext(); // 35 characters
    asker_->requestNext(); // empty
    EXPECT_EQ(requests_.size(), 1u);
    asker_->requestNext();
    ASSERT_TRUE(waitForEnds(2));
    EXPECT_EQ(ended_[1].name, present);
    EXPECT_TRUE(ended_[1].received);
}

TEST(PictureDownloaderNames, ReceivedNamesStayInTheFolder)
{
    const struct {
        QByteArray wire;
        QString path;
    } cases[] = {
        {"{0123456789ABCDEF0123456789ABCDEF}.jpg", "/f/{0123456789ABCDEF0123456789ABCDEF}.jpg"},
        {"../../home/user/.bashrc", "/f/.bashrc"},
        {"/etc/passwd", "/f/passwd"},
        {"C:\\Windows\\win.ini", "/f/win.ini"},
        {"D:evil.gif", "/f/evil.gif"},
        {"图片.png", "/f/图片.png"},
        {"..", ""},
        {"sub/..", ""},
        {"", ""},
        {"folder/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureDownloader::confinedPath("/f", c.wire), c.path) << c.wire.toStdString();
}

} // namespace telmir

namespace telmir {

// Bytes of picture A sent under the file name of picture B: stored as A, never under B's
// name, so a later copy of B (fetched or registered) cannot overwrite what the cache shows
// for A, and asking for either gives its own bytes.
TEST_F(PictureDownloaderTest, PictureIsStoredUnderTheDigestOfItsBytesNotTheNameThatCameWithIt)
{
    const QByteArray a = pictureBytes('a', 6000), b = pictureBytes('b', 7000);
    const QString nameA = pictureIdOfBytes(a), nameB = pictureIdOfBytes(b);
    // The server's file holding A is named after B.
    const QString disguised = dirs_.filePath("server/images/" + nameB + ".png");
    ASSERT_TRUE(writeFile(disguised, a));
    serverCache_.registerAlias(nameA, disguised);

    wanted_ = {nameA};
    asker_->requestNext();
    ASSERT_TRUE(waitForEnds(1));
    ASSERT_TRUE(ended_[0].received);
    EXPECT_EQ(askerFiles(), QStringList {nameA + ".png"}) << "nothing is stored under B's name";
    EXPECT_EQ(readFile(askerCache_.pictureFile(nameA)), a);

    // B arrives for real later: A still shows A's bytes, B its own.
    const QString realB = serverPicture("b.png", b);
    ASSERT_EQ(realB, nameB);
    wanted_ = {nameB};
    asker_->requestNext();
    ASSERT_TRUE(waitForEnds(2));
    ASSERT_TRUE(ended_[1].received);
    EXPECT_EQ(readFile(askerCache_.pictureFile(nameA)), a);
    EXPECT_EQ(readFile(askerCache_.pictureFile(nameB)), b);
}

} // namespace telmir
