/*
 * Writes generated files below one root folder and keeps a list of the pictures it saved.
 * SavePicture chooses an encoder by the file extension: ICO goes through EncodeIconFile, every
 * other extension through QImageWriter. It then hands the bytes to SaveBytes and adds the picture
 * to the list with Remember. SaveBytes leaves a file alone when its bytes already match and
 * otherwise replaces it in one step through QSaveFile. Fail prints a message and sets a flag that
 * nothing here clears again, so one problem makes the whole run end as failed. The free functions
 * build the bytes: picture encoding, the icon container, little-endian integers and the braced MD5
 * picture name.
 */
#include "asset_writer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>
#include <cstdio>

// cleanPath drops a trailing separator, so the single '/' added in SaveBytes gives clean paths;
// for example "out/" becomes "out".
TAssetWriter::TAssetWriter(const QString& root) : root_(QDir::cleanPath(root)) { }

void TAssetWriter::SavePicture(const QString& relativePath, const QImage& image)
{
    // suffix() is the part after the last dot, lowercased, so "Search.BMP" is encoded as "bmp"
    // while the file name keeps its case.
    const QString extension = QFileInfo(relativePath).suffix().toLower();
    // An .ico file holds this one image as its only entry. Any other extension is passed to
    // QImageWriter, which returns nothing for a format it does not know.
    const QByteArray bytes = extension == QLatin1String("ico") ? EncodeIconFile({image})
                                                               : EncodePicture(image, extension);
    // Empty bytes mean the encoding failed, so the picture is neither written nor remembered.
    if (bytes.isEmpty()) {
        Fail(QStringLiteral("cannot encode ") + relativePath);
        return;
    }
    SaveBytes(relativePath, bytes);
    Remember(relativePath, image);
}

void TAssetWriter::SaveBytes(const QString& relativePath, const QByteArray& bytes)
{
    const QString path = root_ + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Unchanged files keep their time stamps, so nothing that depends on them rebuilds.
    QFile existing(path);
    // When no file exists yet, open fails and the bytes are written. Otherwise the whole old
    // content is compared.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return;
    // The read handle is closed before QSaveFile replaces the file.
    existing.close();
    // QSaveFile writes to a temporary file and renames it on commit, so a failed run leaves the
    // old file in place rather than a half-written one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("cannot write ") + path);
}

void TAssetWriter::Fail(const QString& message)
{
    std::fprintf(stderr, "assetgen: %s\n", qPrintable(message));
    failed_ = true;
}

void TAssetWriter::Remember(const QString& relativePath, const QImage& image)
{
    pictures_.append({relativePath, image});
}

// Encodes into an in-memory buffer, with the format named by the extension. Returns empty bytes on
// failure.
QByteArray EncodePicture(const QImage& image, const QString& extension)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, extension.toLatin1());
    QImage prepared = image;
    // JPEG has no alpha channel, so the image is made opaque RGB32 and saved at quality 95.
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) {
        writer.setQuality(95);
        prepared = image.convertToFormat(QImage::Format_RGB32);
    } else if (extension == QLatin1String("bmp")) {
        // Skin bitmaps are opaque; 24 bits per pixel is what every reader takes.
        prepared = image.convertToFormat(QImage::Format_RGB888);
    } else if (extension == QLatin1String("png")) {
        writer.setQuality(0); // for PNG the lowest quality is the strongest lossless compression
        // ARGB32 keeps the alpha channel in the PNG.
        prepared = image.convertToFormat(QImage::Format_ARGB32);
    }
    if (!writer.write(prepared))
        return {};
    return bytes;
}

void AppendLittleEndian16(QByteArray& bytes, quint16 value)
{
    char raw[2];
    // Byte order is fixed whatever the host is: 0x0102 is stored as 02 01.
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void AppendLittleEndian32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// Builds a 6-byte header (reserved 0, type 1, entry count), then a 16-byte directory entry for
// each image, then the PNG data. With two images the first PNG starts at 6 + 2*16 = 38 and the
// second at 38 plus the first PNG's size.
QByteArray EncodeIconFile(const QList<QImage>& sizes)
{
    QList<QByteArray> entries;
    for (const QImage& image : sizes)
        entries.append(EncodePicture(image, QStringLiteral("png")));

    QByteArray file;
    auto put16 = [&file](quint16 value) { AppendLittleEndian16(file, value); };
    auto put32 = [&file](quint32 value) { AppendLittleEndian32(file, value); };
    put16(0);
    put16(1); // icon
    put16(quint16(entries.size()));
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QImage& image = sizes[i];
        // A size byte of 0 stands for 256 in the icon directory. Any width or height of 256 or
        // more is stored that way.
        file.append(char(image.width() >= 256 ? 0 : image.width()));
        file.append(char(image.height() >= 256 ? 0 : image.height()));
        // A colour count of 0 means no palette. The next byte is reserved.
        file.append(char(0)); // no palette
        file.append(char(0));
        put16(1);  // planes
        put16(32); // bits per pixel
        put32(quint32(entries[i].size()));
        put32(offset);
        offset += quint32(entries[i].size());
    }
    for (const QByteArray& entry : entries)
        file.append(entry);
    return file;
}

QString PictureNameOfBytes(const QByteArray& bytes)
{
    // toHex gives 32 lowercase hex digits, so the name is 34 characters long including the braces.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    return QLatin1Char('{') + QString::fromLatin1(digest) + QLatin1Char('}');
}
