// The base emoticon set: 96 pictures of 24 x 24 pixels in Images/, each named by the digest
// of its PNG bytes, and the default emoticon list basepic.txt beside the executable, one
// line per emoticon: picture name + name + "/" + shortcut, UTF-16LE with a byte-order mark,
// every line ended by CR LF.
#include "asset_writer.h"
#include "emoticon_kit.h"
#include "pictures.h"
#include "sky_palette.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>

namespace {

constexpr int EmoticonSize = 24;
constexpr int BaseSetSize = 96;

QImage Render(const kit::TEmoticon& emoticon)
{
    QImage image = sky::Canvas({EmoticonSize, EmoticonSize}, true);
    QPainter painter(&image);
    sky::Prepare(painter);
    painter.scale(EmoticonSize / 96.0, EmoticonSize / 96.0);
    emoticon.draw(painter);
    return image;
}

// A shortcut that begins another would turn the longer one into the wrong picture, since the
// codes are replaced in list order.
bool ShortcutsAreUnambiguous(const std::vector<kit::TEmoticon>& set, TAssetWriter& writer)
{
    bool fine = true;
    for (const kit::TEmoticon& a : set)
        for (const kit::TEmoticon& b : set)
            if (&a != &b && QString::fromUtf8(b.shortcut).startsWith(QString::fromUtf8(a.shortcut))) {
                writer.Fail(QStringLiteral("shortcut /%1 begins /%2").arg(a.shortcut, b.shortcut));
                fine = false;
            }
    return fine;
}

// Pictures of an earlier base set lie beside the current ones after a change of a drawing;
// only picture-named files directly in Images/ belong to the base set (Images/Custom/ is the
// user's).
void RemoveStaleBaseFiles(const QString& imagesFolder, const QSet<QString>& current)
{
    static const QRegularExpression pictureFile(QStringLiteral("^\\{[0-9a-f]{32}\\}\\.png$"));
    const QStringList files = QDir(imagesFolder).entryList(QDir::Files);
    for (const QString& file : files)
        if (pictureFile.match(file).hasMatch() && !current.contains(file))
            QFile::remove(imagesFolder + QLatin1Char('/') + file);
}

} // namespace

void MakeEmoticons(TAssetWriter& writer)
{
    std::vector<kit::TEmoticon> set = kit::FaceEmoticons();
    const std::vector<kit::TEmoticon> symbols = kit::SymbolEmoticons();
    set.insert(set.end(), symbols.begin(), symbols.end());
    if (set.size() != BaseSetSize) {
        writer.Fail(QStringLiteral("the base set has %1 emoticons, not %2").arg(set.size()).arg(BaseSetSize));
        return;
    }
    if (!ShortcutsAreUnambiguous(set, writer))
        return;

    QString list;
    QSet<QString> files;
    for (const kit::TEmoticon& emoticon : set) {
        const QImage image = Render(emoticon);
        const QByteArray bytes = EncodePicture(image, QStringLiteral("png"));
        const QString name = PictureNameOfBytes(bytes);
        const QString file = name + QStringLiteral(".png");
        if (files.contains(file)) {
            writer.Fail(QStringLiteral("emoticon %1 looks exactly like another").arg(QString::fromUtf8(emoticon.name)));
            return;
        }
        files.insert(file);
        writer.SaveBytes(QStringLiteral("Images/") + file, bytes);
        writer.Remember(QStringLiteral("Images/") + file, image);
        list += name + QString::fromUtf8(emoticon.name) + QLatin1Char('/') + QString::fromUtf8(emoticon.shortcut)
            + QStringLiteral("\r\n");
    }
    RemoveStaleBaseFiles(writer.Root() + QStringLiteral("/Images"), files);

    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    writer.SaveBytes(QStringLiteral("basepic.txt"), utf16.encode(list));
}
