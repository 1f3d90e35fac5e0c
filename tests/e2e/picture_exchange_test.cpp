#include "codec/md5.h"
#include "e2e_fixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace telmir {

namespace {

QString writeRandomFile(const QString& path, int size, quint32 seed)
{
    QByteArray bytes(size, 0);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    bytes[0] = char(0xFF); // a JPEG's start marker, for the look of it
    bytes[1] = char(0xD8);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == size);
    return pictureIdOfBytes(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files of a peer's images folder whose bytes have the digest `name`.
QStringList filesWithName(Peer& peer, const QString& name)
{
    QStringList found;
    const QDir folder(peer.userFolder() + "/images");
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden))
        if (pictureIdOfFile(folder.filePath(file)).compare(name, Qt::CaseInsensitive) == 0)
            found.append(file);
    return found;
}

QStringList imageFiles(Peer& peer) { return QDir(peer.userFolder() + "/images").entryList(QDir::Files | QDir::Hidden); }

} // namespace

TEST_F(EndToEnd, PicturesTravelToTheOpenChatOneAfterTheOther)
{
    Peer& a = addPeer("127.0.0.41");
    Peer& b = addPeer("127.0.0.42");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    a.send("/open " + b.address());
    b.send("/open " + a.address());
    ASSERT_GE(a.waitForOutput("is open."), 0);
    ASSERT_GE(b.waitForOutput("is open."), 0);

    const QString big = homes.filePath("big photo.jpg");
    const QString bigName = writeRandomFile(big, 1536 * 1024, 1);
    a.send("/pic " + b.address() + " " + big);
    const qsizetype shown = b.waitForOutput(bigName);
    ASSERT_GE(shown, 0) << b.output().toStdString();
    ASSERT_GE(b.waitForOutput("* Picture " + bigName + " received.", shown, 60000), 0) << b.output().toStdString();
    const QStringList copies = filesWithName(b, bigName);
    ASSERT_EQ(copies, QStringList {bigName + ".jpg"}) << imageFiles(b).join(", ").toStdString();
    EXPECT_EQ(readFile(b.userFolder() + "/images/" + copies.front()), readFile(big));

    // Two pictures in one message: requested in the order of the text, each after the other.
    const QString first = homes.filePath("one.png"), second = homes.filePath("two.gif");
    const QString firstName = writeRandomFile(first, 200 * 1024, 2);
    const QString secondName = writeRandomFile(second, 70 * 1024, 3);
    qsizetype from = b.output().size();
    a.send("/pic " + b.address() + " " + first + " " + second);
    const qsizetype one = b.waitForOutput("* Picture " + firstName + " received.", from, 60000);
    ASSERT_GE(one, 0) << b.output().toStdString();
    ASSERT_GE(b.waitForOutput("* Picture " + secondName + " received.", one, 60000), 0) << b.output().toStdString();
    EXPECT_EQ(filesWithName(b, firstName), QStringList {firstName + ".png"});
    EXPECT_EQ(filesWithName(b, secondName), QStringList {secondName + ".gif"});

    // A picture B has already is not asked for again.
    from = b.output().size();
    a.send("/pic " + b.address() + " " + first);
    ASSERT_GE(b.waitForOutput(firstName, from), 0);
    b.send("/wait 1500");
    b.send("/help");
    ASSERT_GE(b.waitForOutput("/quit", from), 0);
    EXPECT_FALSE(b.contains("* Picture " + firstName, from));

    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

TEST_F(EndToEnd, WrongOrMissingPictureShowsTheFailureAndRegistersNothing)
{
    Peer& a = addPeer("127.0.0.43");
    Peer& b = addPeer("127.0.0.44");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    a.send("/open " + b.address());
    ASSERT_GE(a.waitForOutput("is open."), 0);

    // A's cached copy is spoiled after sending: A serves bytes that are not the picture.
    const QString path = homes.filePath("spoiled.jpg");
    const QString name = writeRandomFile(path, 100 * 1024, 4);
    a.send("/pic " + b.address() + " " + path);
    ASSERT_GE(b.waitForOutput(name), 0) << b.output().toStdString();
    const QString cached = a.userFolder() + "/images/" + name + ".jpg";
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(cached); }));
    writeRandomFile(cached, 100 * 1024, 5);

    b.send("/open " + a.address());
    ASSERT_GE(b.waitForOutput("* Picture " + name + " failed.", 0, 60000), 0) << b.output().toStdString();
    EXPECT_TRUE(imageFiles(b).isEmpty()) << imageFiles(b).join(", ").toStdString();

    // A name nobody has: no answer, and after the waiting time the failure.
    const QString nobodys = pictureIdOfBytes("no such picture anywhere");
    const qsizetype from = b.output().size();
    a.send("/msg " + b.address() + " look " + nobodys + " here");
    ASSERT_GE(b.waitForOutput(nobodys, from), 0);
    EXPECT_GE(b.waitForOutput("* Picture " + nobodys + " failed.", from, 90000), 0) << b.output().toStdString();
    EXPECT_TRUE(imageFiles(b).isEmpty());

    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

} // namespace telmir

namespace telmir {

// A picture stays servable to the contact it was sent to whatever the sender's windows do:
// the sender never opens the chat, and restarts before the receiver asks. A picture whose
// fetch failed (the sender had gone) is asked for again when the sender comes back, and one
// failed picture is repaired by a later copy from elsewhere.
TEST_F(EndToEnd, PicturesArriveWithoutTheSendersChatAndFailedOnesAreRepaired)
{
    Peer& a = addPeer("127.0.0.73");
    Peer& b = addPeer("127.0.0.74");
    ASSERT_NO_FATAL_FAILURE(meet(a, b));
    const QString first = homes.filePath("first.jpg"), second = homes.filePath("second.png");
    const QString third = homes.filePath("third.gif");
    const QString firstName = writeRandomFile(first, 90 * 1024, 11);
    const QString secondName = writeRandomFile(second, 60 * 1024, 12);
    const QString thirdName = writeRandomFile(third, 30 * 1024, 13);

    // Sent with no chat open on either side; the sender restarts before the receiver looks.
    a.send("/pic " + b.address() + " " + first);
    ASSERT_TRUE(waitForMessages(b, [&](const QList<HistoryRecord>& messages) {
        return !messages.isEmpty() && messages.back().text().contains(firstName);
    }));
    ASSERT_TRUE(a.quit());
    ASSERT_NO_FATAL_FAILURE(launch(a));
    b.send("/open " + a.address());
    ASSERT_GE(b.waitForOutput("* Picture " + firstName + " received.", 0, 60000), 0) << b.output().toStdString();
    EXPECT_EQ(filesWithName(b, firstName), QStringList {firstName + ".jpg"});
    b.send("/close");

    // Two more pictures; the sender is gone before the receiver asks: both fail.
    a.send("/pic " + b.address() + " " + second + " " + third);
    ASSERT_TRUE(waitForMessages(b, [&](const QList<HistoryRecord>& messages) {
        return !messages.isEmpty() && messages.back().text().contains(thirdName);
    }));
    ASSERT_TRUE(a.quit());
    qsizetype from = b.output().size();
    b.send("/open " + a.address());
    ASSERT_GE(b.waitForOutput("* Picture " + secondName + " failed.", from, 90000), 0) << b.output().toStdString();
    ASSERT_GE(b.waitForOutput("* Picture " + thirdName + " failed.", from, 90000), 0) << b.output().toStdString();

    // A later copy of the third from elsewhere (the user's own file) repairs it at once.
    from = b.output().size();
    b.send("/pic " + a.address() + " " + third);
    ASSERT_GE(b.waitForOutput("* Picture " + thirdName + " received.", from), 0) << b.output().toStdString();

    // The sender comes back: the second is asked for again without a word from the user.
    from = b.output().size();
    ASSERT_NO_FATAL_FAILURE(launch(a));
    ASSERT_GE(b.waitForOutput("* Picture " + secondName + " received.", from, 90000), 0) << b.output().toStdString();
    EXPECT_EQ(filesWithName(b, secondName), QStringList {secondName + ".png"});
    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

} // namespace telmir
