/*
 * Loads and saves one-entry-per-line text lists. decodeText picks the encoding from a byte-order
 * mark, or else tries UTF-8 and then GBK. decodeTextList then splits the text into entries, and
 * loadTextList adds size and access checks and moves undecodable files aside. saveTextList writes
 * UTF-16LE through QSaveFile.
 */
#include "store/text_list_file.h"

#include "codec/share.h"
#include "store/data_notices.h"
#include "store/store_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace telmir {

namespace {

constexpr qint64 MaxListFileSize = 16 * 1024 * 1024;

// Stateless: a sequence cut off at the end of the file is an error, not left pending.
constexpr auto Whole = QStringConverter::Flag::Stateless;

bool decode(QStringDecoder decoder, QByteArrayView bytes, QString& text)
{
    if (!decoder.isValid())
        return false;
    text = decoder.decode(bytes);
    // Treating a decoded NUL as failure keeps UTF-16 text without a mark, whose zero bytes are
    // valid UTF-8, from loading as UTF-8.
    return !decoder.hasError() && !text.contains(QChar(0));
}

bool decodeText(QByteArrayView bytes, QString& text)
{
    const bool littleEndian = bytes.startsWith("\xff\xfe"), bigEndian = bytes.startsWith("\xfe\xff");
    if (littleEndian || bigEndian) {
        if (bytes.size() % 2 != 0) // the UTF-16 decoder would drop an odd last byte silently
            return false;
        return decode(QStringDecoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, Whole),
                      bytes.sliced(2), text);
    }
    if (bytes.startsWith("\xef\xbb\xbf"))
        return decode(QStringDecoder(QStringConverter::Utf8, Whole), bytes.sliced(3), text);
    // Bytes valid as UTF-8 always read as UTF-8; only those that fail are tried as GBK.
    return decode(QStringDecoder(QStringConverter::Utf8, Whole), bytes, text)
        || decode(QStringDecoder("GBK", Whole), bytes, text);
}

} // namespace

bool decodeTextList(QByteArrayView bytes, QStringList& entries)
{
    QString text;
    if (!decodeText(bytes, text))
        return false;
    // "a\r\nb\rc" becomes three entries. One trailing line end is dropped so it adds no empty
    // entry, while "a\n\n" still gives "a" and one empty entry.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    entries = text.isEmpty() ? QStringList() : text.split(u'\n');
    return true;
}

TextListRead loadTextList(const QString& path, QStringList& list)
{
    QFile file(path);
    if (!file.exists())
        return TextListRead::Missing;
    QStringList entries;
    // A file over the limit is never opened; like a decode failure, it goes to the move-aside path
    // below.
    if (file.size() <= MaxListFileSize && !file.open(QIODevice::ReadOnly)) {
        noteDataNotice({DataNotice::Kind::Unreadable, path, {}, 0, file.errorString()});
        return TextListRead::Unreadable;
    }
    if (file.size() <= MaxListFileSize && decodeTextList(file.readAll(), entries)) {
        list = entries;
        return TextListRead::Loaded;
    }
    file.close();
    keepFileAside(path);
    return TextListRead::Unreadable;
}

bool saveTextList(const QString& path, const QStringList& list)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    QByteArray bytes("\xff\xfe");
    for (const QString& entry : list) {
        bytes += encoder.encode(entry);
        // The last entry gets CR LF too; decodeTextList drops that final line end when reading.
        bytes += encoder.encode(u"\r\n");
    }
    ensureFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        written = file.write(bytes) == bytes.size() && file.commit();
    }
    noteWriteResult(path, written);
    return written;
}

} // namespace telmir
