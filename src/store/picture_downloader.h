#pragma once
#include "transport/stream_channel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <mutex>

namespace telmir {

class ImageCache;

// Fetches the pictures one chat shows but the image cache lacks, one at a time, and serves
// the contact's requests from the cache. Each chat has its own stream channel: a request
// tells the contact this channel's port, and the contact connects to it and sends the file.
//
// The owner installs the callbacks, then calls requestNext whenever pictures may be missing
// (the chat opened, a message arrived). After each download has ended (received, refused or
// timed out) downloadEnded runs and the next name is asked for.
//
// A received file is kept only when the MD5 of its bytes is the name that was asked for, and
// it is stored as <that name>.<picture extension> whatever name came with it: a peer cannot
// plant other bytes under a name, and a file that arrives after its request ended is thrown
// away. Received names never leave the images folder.
//
// User-interface thread, except the channel's own workers, which only check and register the
// received file and hand the rest over with a queued call.
class PictureDownloader : public QObject {
public:
    static constexpr int RequestTimeoutMs = 15000;
    // After connecting to a requester the file is sent once the channel has connected; it is
    // looked at this often, and given up after ConnectTries looks.
    static constexpr int ConnectWaitMs = 100;
    static constexpr int ConnectTries = 30;
    // Files announced larger than this are refused.
    static constexpr std::uint64_t MaxPictureBytes = 64ull << 20;

    // Opens the channel on `bindAddress` with a port of the system's choice.
    PictureDownloader(ImageCache& cache, const QString& imagesFolder, const QString& bindAddress,
                      QObject* parent = nullptr);
    ~PictureDownloader() override;

    bool isOpen() const;
    std::uint16_t localPort() const;
    // The contact's address: the channel accepts nothing from elsewhere. Creates the folder.
    void bind(const QString& peerAddress);

    // The next picture name to fetch, or empty.
    std::function<QString()> nextName;
    // Sends the request for `name`, telling the contact this channel's `port`.
    std::function<void(const QString& name, std::uint16_t port)> sendRequest;
    // A download ended; `received` when the cache now has the picture.
    std::function<void(const QString& name, bool received)> downloadEnded;

    // When nothing is pending, asks for the next name and requests it if it has 34 characters.
    void requestNext();
    const QString& pending() const { return pending_; }
    void setRequestTimeout(int milliseconds) { timer_.setInterval(milliseconds); }

    // The contact at `address`, whose channel listens on `port`, asks for `name`: the cached
    // file is sent when the cache has one, otherwise the request goes unanswered.
    void serve(const QString& name, const QString& address, std::uint16_t port);

    StreamChannel& channel() { return channel_; }
    const QString& imagesFolder() const { return imagesFolder_; }

    // Where a received file named `wireName` (UTF-8) goes: the folder plus the name's last
    // component; empty when nothing usable is left (empty, "." or "..", a drive letter).
    static QString confinedPath(const QString& folder, const QByteArray& wireName);
    // The extension a received picture is stored with ("." included): the transmitted one
    // when it is a picture's, else the one of the picture format of the bytes.
    static QString pictureSuffix(const QString& file, const QString& wireName);

private:
    bool fileBegins(QString& path, std::uint64_t size);
    void fileReceived();
    void finish(const QString& name);
    void endPending();
    void serveNext();
    void waitForConnection(int triesLeft);

    ImageCache& cache_;
    QString imagesFolder_;
    QTimer timer_;
    QString pending_; // user-interface thread
    QString peerAddress_;

    // shared with the channel's receive thread
    mutable std::mutex mutex_;
    QString expected_; // the pending name, as the receive thread checks it
    QString incoming_; // temporary file of the file being received
    QString wireName_; // its name as transmitted

    // serving
    QStringList serveQueue_;
    bool connecting_ = false;

    // Last: destroyed first, so its threads have ended before anything its callbacks use goes.
    StreamChannel channel_;
};

} // namespace telmir
