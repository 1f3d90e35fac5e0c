// A picture file as a peer delivers it (a downloaded picture, a received emoticon), loaded the
// way the chat view shows it: QImage from the file, then, for an animation, every frame
// through QMovie. The file keeps the name's extension the peer chose, so Qt picks its reader
// by that extension first and by content after, as it does for the real file. The first byte
// picks the extension.
#include "scratch_folder.h"
#include "store/picture_downloader.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace telmir;

namespace {

const char* const Extensions[] = {"jpg", "jpeg", "bmp", "gif", "png", "ico", ""};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Image readers other than PNG and BMP are plugins, found through the application; a
    // movie's frames become pixmaps, which need the GUI one (offscreen: scripts/fuzz sets it).
    static QGuiApplication app(*argc, *argv);
    // Readers complain of every damaged file; writing that out would be most of the work.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // A header may announce 16384 x 16384 pixels in a few bytes; a picture that big decodes
    // through the same code as a small one and only costs the memory, so the readers refuse
    // what takes more than 4 MB (a megapixel): filling gigabytes kept most executions in
    // the kernel handing out pages.
    QImageReader::setAllocationLimit(4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir scratch(scratchFolderTemplate(QStringLiteral("image-fuzz")));
    static const QString folder = scratch.path();
    if (size < 1 || size - 1 > PictureDownloader::MaxPictureBytes)
        return 0;
    const std::size_t pick = data[0] % std::size(Extensions);
    const QString path = folder + QStringLiteral("/picture")
        + (*Extensions[pick] ? QStringLiteral(".") + QLatin1String(Extensions[pick]) : QString());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }

    const QImage picture(path);
    if (picture.isNull())
        return 0;
    if (picture.width() <= 0 || picture.height() <= 0)
        __builtin_trap();
    QImageReader reader(path);
    if (!reader.supportsAnimation() || reader.imageCount() == 1)
        return 0;
    QMovie movie(path);
    if (!movie.isValid())
        return 0;
    // A few frames reach every frame reader; a looping animation never ends by itself.
    for (int frame = 0; frame < 8 && movie.jumpToNextFrame(); ++frame)
        (void)movie.currentImage().sizeInBytes();
    return 0;
}
