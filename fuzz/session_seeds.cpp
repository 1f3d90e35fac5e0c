// Writes seeds for session_fuzz into the folder given: every control record and screen-update
// name as the program's own writers make them, a few damaged variants of each, and a screen
// JPEG, each behind the byte that picks the parser. The files go to fuzz/corpus/session_fuzz/.
// Keys travel lower-cased, so the damaged variants edit the written text in that form.
#include "remote/jpeg_codec.h"
#include "remote/remote_records.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

using namespace telmir;

namespace {

// Each value becomes the first byte of a seed; session_fuzz takes that byte modulo 4, so 0, 1 and
// 2 send the rest of the seed to the control parser, the update parser and the JPEG decoder.
enum Parser : char { Control = 0, Update = 1, Jpeg = 2 };

// Writes one seed file: the parser byte, then the bytes. On a failed open or a short write it
// prints the name and returns false, and main then stops with exit code 1.
bool write(const QString& folder, const char* name, Parser parser, const QByteArray& bytes)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    // Adding a char to a QByteArray builds a new array with that byte in front, so the parser byte
    // always comes before the record.
    const QByteArray seed = char(parser) + bytes;
    if (file.open(QIODevice::WriteOnly) && file.write(seed) == seed.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", name);
    return false;
}

// The bytes come in by value, so key, mouse, clip, color and screen stay whole for the other
// variants. QByteArray::replace changes every match, and if there is no match the variant is the
// same as the original.
QByteArray replaced(QByteArray bytes, const char* from, const char* to) { return bytes.replace(from, to); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: session_seeds FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray key = keyboardRecord(65, true);
    const QByteArray mouse = mouseRecord(MouseLeftDown | MouseWheel, -120, 150, 160);
    const QByteArray color = setColorRecord(1);
    const QByteArray clip = clipboardRecord(QStringLiteral("剪贴板 text <b>&amp;"));
    ScreenUpdate update;
    update.cursorIndex = 3;
    update.mouseLeft = 10;
    update.mouseTop = 20;
    update.rect = {0, 0, 64, 48};
    const QByteArray screen = updateRecord(update);

    // These are 16 x 8 pixels at 4 bytes each, 512 bytes, matching the width * height * 4 size
    // that session_fuzz checks after decoding. The uint8_t cast wraps the pattern: for i = 40, 280
    // becomes 24.
    std::vector<std::uint8_t> pixels(std::size_t(16) * 8 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t(i * 7);

    struct Seed {
        const char* name;
        Parser parser;
        QByteArray bytes;
    };
    // Each name becomes a file name in the folder, and QFile::WriteOnly truncates, so a repeated
    // name would silently replace an earlier seed.
    const Seed seeds[] = {
        {"refresh", Control, refreshRecord()},
        {"refresh-lower", Control, replaced(refreshRecord(), "RefreshEvent", " refreshevent ")},
        {"key", Control, key},
        {"key-up", Control, keyboardRecord(0xFFFF, false)},
        {"key-too-big", Control, replaced(key, ">65<", ">65536<")},
        {"key-no-down", Control, replaced(key, "True", "maybe")},
        {"key-element", Control, replaced(key, ">65<", "><i>65</i><")},
        {"mouse", Control, mouse},
        {"mouse-unknown-flag", Control, replaced(mouse, ">2050<", ">1<")},
        {"mouse-no-top", Control, replaced(mouse, "mousetop", "mousetoe")},
        {"mouse-huge", Control, replaced(mouse, ">150<", ">2147483648<")},
        {"clip", Control, clip},
        {"clip-missing", Control, replaced(clip, "clipcontent", "clipkontent")},
        {"color", Control, color},
        {"color-garbled", Control, replaced(color, ">1<", ">x1<")},
        {"event-element", Control, replaced(color, ">SetColorEvent<", "><e/><")},
        {"event-unknown", Control, replaced(color, "SetColorEvent", "SetColourEvent")},
        {"not-utf8", Control, replaced(clip, "text", "\xff\xfe")},
        {"update", Update, screen},
        {"update-empty-rect", Update, updateRecord(ScreenUpdate {1, 2, 3, {5, 5, 5, 9}})},
        {"update-short-rect", Update, replaced(screen, "<updaterect>", "<updaterect>AAAA")},
        {"update-garbled-pointer", Update, replaced(replaced(screen, ">10<", ">ten<"), ">3<", "> 3x<")},
        {"screen-jpeg", Jpeg, encodeJpeg(pixels.data(), 16, 8)},
    };
    // Seeds are written in the order listed, and writing stops at the first failure, so later
    // seeds are then not written.
    for (const Seed& seed : seeds)
        if (!write(folder, seed.name, seed.parser, seed.bytes))
            return 1;
    return 0;
}
