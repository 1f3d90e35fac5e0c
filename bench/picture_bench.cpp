// Picture exchange over loopback: 100 pictures of 200 KB fetched one after the other by one
// chat's downloader from another's; then the time to show a history of 500 messages holding
// 200 inline pictures in a history view (offscreen).
#include "chat/rich_text_view.h"
#include "codec/md5.h"
#include "store/image_cache.h"
#include "store/picture_downloader.h"
#include "store/special_pictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace telmir;

namespace {

// Writes `count` files of `size` random bytes into a server folder and registers each in the
// server's cache. A second downloader then fetches them from it over loopback, one after the
// other. The returned value is the whole run's time divided by `count`, so failed downloads are
// included in the average.
double fetchPictures(const QTemporaryDir& dir, int count, int size)
{
    ImageCache askerCache, serverCache;
    QStringList names;
    QDir().mkpath(dir.filePath("server"));
    // Seed 7 gives every run the same bytes.
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
        QByteArray bytes(size, 0);
        // fillRange writes size / 4 words, so 200 * 1024 = 204800 bytes take 51200 words and are
        // filled completely.
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        const QString path = dir.filePath(QStringLiteral("server/%1.jpg").arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        // The name returned here is what the asker later asks for.
        names.append(serverCache.registerPicture(path, false));
    }
    PictureDownloader asker(askerCache, dir.filePath("asker"), "127.0.0.1");
    PictureDownloader server(serverCache, dir.filePath("server"), "127.0.0.1");
    asker.bind("127.0.0.1");
    server.bind("127.0.0.1");
    // Hands out the registered names in order and returns an empty QString once all have been
    // taken.
    asker.nextName = [&names] { return names.isEmpty() ? QString() : names.takeFirst(); };
    // The request skips the network: the server is called directly with the asker's port, so only
    // the picture bytes cross loopback.
    asker.sendRequest = [&server](const QString& name, std::uint16_t port) { server.serve(name, "127.0.0.1", port); };
    int received = 0, ended = 0;
    asker.downloadEnded = [&](const QString&, bool ok) {
        received += ok;
        // The loop ends when every download has ended, successful or not; `received` counts only
        // the ones that succeeded.
        if (++ended == count)
            QCoreApplication::exit(0);
    };
    QElapsedTimer clock;
    clock.start();
    asker.requestNext();
    // After 10 minutes (600000 ms) the loop is stopped anyway, and the timing still prints with
    // `received` below `count`.
    QTimer::singleShot(600000, [] { QCoreApplication::exit(1); });
    QCoreApplication::exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("fetched %d of %d pictures of %d KB in %.1f ms: %.2f ms a picture\n", received, count, size / 1024, ms,
                ms / count);
    return ms / count;
}

// Saves `pictures` small PNGs, each in its own hue, and maps each picture id to its file so the
// view can resolve it. It then times building a history of `messages` blocks, some ending with a
// picture name.
void showHistory(const QTemporaryDir& dir, int messages, int pictures)
{
    QHash<QString, QString> files;
    QStringList names;
    for (int i = 0; i < pictures; ++i) {
        QImage image(96, 72, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i % 360, 200, 200));
        const QString path = dir.filePath(QStringLiteral("shown%1.png").arg(i));
        image.save(path);
        const QString name = pictureIdOfFile(path);
        files.insert(name, path);
        names.append(name);
    }
    RichTextView view(RichTextView::Role::HistoryView);
    view.resize(480, 360);
    view.show();
    view.pictureFile = [&files](const QString& name) { return files.value(name); };
    QElapsedTimer clock;
    clock.start();
    view.lockRedraw(true);
    int shown = 0;
    for (int i = 0; i < messages; ++i) {
        view.beginBlock();
        view.setHeaderStyle(i % 2 == 0);
        view.insertText(QStringLiteral("someone 12:00:%1").arg(i % 60));
        view.beginBlock();
        const int start = view.endPosition();
        // Spreads the pictures evenly. With 500 messages and 200 pictures, picture k goes to the
        // first i with i * 200 / 500 >= k: i = 0, 3, 5, 8, and so on, with the last one at i =
        // 498.
        const bool withPicture = shown < pictures && i * pictures / messages >= shown;
        view.insertText(QStringLiteral("message %1 with some words in it ").arg(i)
                        + (withPicture ? names.at(shown++) : QString()));
        // Only text from `start` onward, this message's body, is turned into pictures.
        view.tagsToPictures(start);
        view.endBlock(false);
    }
    // The measured time includes unlocking, scrolling to the end and one pass of the event loop,
    // not only the insertions.
    view.lockRedraw(false);
    view.scrollToEnd();
    QCoreApplication::processEvents();
    std::printf("history of %d messages with %d pictures shown in %.1f ms\n", messages, shown,
                double(clock.nsecsElapsed()) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    // Runs on the offscreen platform unless the caller chose another, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    fetchPictures(dir, 100, 200 * 1024);
    showHistory(dir, 500, 200);
    return 0;
}
