#include "picture_downloader.h"

#include "codec/md5.h"
#include "codec/share.h"
#include "store/image_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

namespace telmir {

PictureDownloader::PictureDownloader(ImageCache& cache, const QString& imagesFolder, const QString& bindAddress,
                                     QObject* parent)
    : QObject(parent), cache_(cache), imagesFolder_(QDir::cleanPath(imagesFolder))
{
    timer_.setSingleShot(true);
    timer_.setInterval(RequestTimeoutMs);
    connect(&timer_, &QTimer::timeout, this, &PictureDownloader::endPending);

    channel_.onFileBegin = [this](StreamChannel& channel, QString& path, std::uint64_t size) {
        {
            std::lock_guard lock(mutex_);
            wireName_ = QString::fromUtf8(channel.name());
        }
        return fileBegins(path, size);
    };
    channel_.onReceiveDone = [this](StreamChannel&, const QByteArray* object) {
        if (!object)
            fileReceived();
    };
    // Both run on the channel's threads: the rest happens on this object's thread, and
    // not at all once it is gone.
    channel_.onSendDone = [this](StreamChannel&) {
        QMetaObject::invokeMethod(this, &PictureDownloader::serveNext, Qt::QueuedConnection);
    };
    channel_.onSendFailed = [this](StreamChannel&, const QString&) {
        QMetaObject::invokeMethod(this, &PictureDownloader::serveNext, Qt::QueuedConnection);
    };
    channel_.onDisconnected = [this](DatagramChannel&) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!connecting_) {
                    serveQueue_.clear();
                    // A new channel of the contact may connect from another port.
                    if (!peerAddress_.isEmpty())
                        channel_.expectPeer(peerAddress_);
                }
                endPending();
            },
            Qt::QueuedConnection);
    };
    channel_.open(bindAddress, 0);
}

PictureDownloader::~PictureDownloader()
{
    channel_.close();
    std::lock_guard lock(mutex_);
    if (!incoming_.isEmpty())
        QFile::remove(incoming_);
}

bool PictureDownloader::isOpen() const { return channel_.active(); }

std::uint16_t PictureDownloader::localPort() const { return channel_.localPort(); }

void PictureDownloader::bind(const QString& peerAddress)
{
    QDir().mkpath(imagesFolder_);
    peerAddress_ = peerAddress;
    channel_.expectPeer(peerAddress);
}

QString PictureDownloader::confinedPath(const QString& folder, const QByteArray& wireName)
{
    QString name = QString::fromUtf8(wireName);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        name = name.mid(2);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        return QString();
    return folder + QLatin1Char('/') + name;
}

QString PictureDownloader::pictureSuffix(const QString& file, const QString& wireName)
{
    static const QStringList known {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                    QStringLiteral("gif"), QStringLiteral("png"),  QStringLiteral("ico")};
    const QString transmitted = QFileInfo(wireName).suffix().toLower();
    if (known.contains(transmitted))
        return QLatin1Char('.') + transmitted;
    QFile picture(file);
    const QByteArray head = picture.open(QIODevice::ReadOnly) ? picture.read(8) : QByteArray();
    if (head.startsWith("\x89PNG"))
        return QStringLiteral(".png");
    if (head.startsWith("GIF8"))
        return QStringLiteral(".gif");
    if (head.startsWith("BM"))
        return QStringLiteral(".bmp");
    if (head.startsWith(QByteArray("\0\0\1\0", 4)))
        return QStringLiteral(".ico");
    return QStringLiteral(".jpg"); // and anything else: found by the cache's scan at the next start
}

void PictureDownloader::requestNext()
{
    if (!pending_.isEmpty() || !nextName || !isOpen())
        return;
    const QString name = nextName();
    if (name.size() != 34)
        return;
    pending_ = name;
    {
        std::lock_guard lock(mutex_);
        expected_ = name;
    }
    timer_.start();
    if (sendRequest)
        sendRequest(name, localPort());
}

// Receive thread. The file goes to a temporary name of this channel first, so that bytes
// that turn out wrong never replace a picture the folder holds.
bool PictureDownloader::fileBegins(QString& path, std::uint64_t size)
{
    std::lock_guard lock(mutex_);
    if (expected_.isEmpty() || size > MaxPictureBytes || confinedPath(imagesFolder_, wireName_.toUtf8()).isEmpty())
        return false;
    if (!incoming_.isEmpty())
        QFile::remove(incoming_);
    incoming_ = imagesFolder_ + QStringLiteral("/.receiving-") + channel_.identifier();
    path = incoming_;
    return true;
}

// Receive thread: the whole file is there.
void PictureDownloader::fileReceived()
{
    QString expected, incoming, wireName;
    {
        std::lock_guard lock(mutex_);
        expected = expected_;
        incoming = incoming_;
        wireName = wireName_;
        incoming_.clear();
    }
    if (incoming.isEmpty())
        return;
    // Stored under the digest of the bytes that came, never under the name that came with
    // them, and only when that digest is the one asked for: a file named after one picture
    // can never hold another.
    const QString received = pictureIdOfFile(incoming);
    if (expected.isEmpty() || received.compare(expected, Qt::CaseInsensitive) != 0) {
        QFile::remove(incoming);
        if (!expected.isEmpty())
            writeLog(QStringLiteral("A picture sent as %1 holds other bytes (%2); refused").arg(expected, received));
    } else {
        const QString target = imagesFolder_ + QLatin1Char('/') + expected + pictureSuffix(incoming, wireName);
        if (QFileInfo::exists(target) && pictureIdOfFile(target).compare(expected, Qt::CaseInsensitive) == 0) {
            QFile::remove(incoming); // the same bytes are there already
            cache_.registerAlias(expected, target);
        } else {
            QFile::remove(target); // bytes of another picture under this picture's name
            if (QFile::rename(incoming, target))
                cache_.registerAlias(expected, target);
            else
                QFile::remove(incoming);
        }
    }
    QMetaObject::invokeMethod(
        this, [this, expected] { finish(expected); }, Qt::QueuedConnection);
}

void PictureDownloader::finish(const QString& name)
{
    // A file for a request that has ended meanwhile changes nothing.
    if (!name.isEmpty() && name == pending_)
        endPending();
}

void PictureDownloader::endPending()
{
    timer_.stop();
    const QString name = pending_;
    pending_.clear();
    {
        std::lock_guard lock(mutex_);
        expected_.clear();
    }
    if (name.isEmpty())
        return;
    if (downloadEnded)
        downloadEnded(name, cache_.hasPicture(name));
    requestNext();
}

void PictureDownloader::serve(const QString& name, const QString& address, std::uint16_t port)
{
    if (name.size() != 34 || !isOpen())
        return;
    if (!serveQueue_.contains(name, Qt::CaseInsensitive))
        serveQueue_.append(name);
    if (channel_.connected()) {
        if (channel_.peerIP() == address && channel_.peerPort() == port) {
            serveNext();
            return;
        }
        // The contact's chat was opened again with a new channel.
        channel_.disconnect();
    }
    if (connecting_)
        return;
    connecting_ = true;
    channel_.connect(address, port);
    waitForConnection(ConnectTries);
}

void PictureDownloader::waitForConnection(int triesLeft)
{
    QTimer::singleShot(ConnectWaitMs, this, [this, triesLeft] {
        if (channel_.connected()) {
            connecting_ = false;
            serveNext();
        } else if (triesLeft > 1) {
            waitForConnection(triesLeft - 1);
        } else {
            connecting_ = false;
            serveQueue_.clear();
        }
    });
}

void PictureDownloader::serveNext()
{
    while (!serveQueue_.isEmpty() && channel_.connected() && !channel_.sending()) {
        const QString file = cache_.pictureFile(serveQueue_.takeFirst());
        if (!file.isEmpty() && channel_.sendFile(file, QString()))
            return;
    }
}

} // namespace telmir
