// What a peer sends inside sessions: remote-assistance control and screen-update records, the
// JPEG of a screen update, and the names of received files, which must stay in their folder.
// The first byte picks the parser.
#include "filetransfer/transfer_names.h"
#include "remote/jpeg_codec.h"
#include "remote/remote_records.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace telmir;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        (void)parseControlRecord(bytes);
        break;
    case 1:
        (void)parseUpdateRecord(bytes);
        (void)decodeScreenRect(bytes);
        break;
    case 2: {
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0;
        if (decodeJpeg(bytes, pixels, width, height)
            && (width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height) * 4))
            __builtin_trap();
        break;
    }
    default: {
        static const QString folder = QStringLiteral("/tmp/telmir-received");
        const std::optional<QString> path = confinedPath(folder, QString::fromUtf8(bytes));
        if (path
            && (!path->startsWith(folder + QLatin1Char('/')) || path->contains(QStringLiteral("/../"))
                || path->endsWith(QStringLiteral("/.."))))
            __builtin_trap();
        break;
    }
    }
    return 0;
}
