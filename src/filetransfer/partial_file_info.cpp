/*
 * Reads and writes the small text record kept beside a partial file: a magic first line, then
 * sign=, size= and written= lines. read refuses anything that does not parse whole, and write
 * builds the full text and swaps it in through QSaveFile only on commit.
 */
#include "partial_file_info.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace telmir {

namespace {

constexpr QByteArrayView Magic = "telmir partial 1";
// read looks at no more than this many bytes, however large the file on disk is.
constexpr qint64 MaxRecordBytes = 4096;

} // namespace

QString PartialFileInfo::pathFor(const QString& partialPath)
{
    const QFileInfo info(partialPath);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".info");
}

std::optional<PartialFileInfo> PartialFileInfo::read(const QString& partialPath)
{
    QFile file(pathFor(partialPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(MaxRecordBytes).split('\n');
    // The magic line plus three keys needs at least four lines; write's trailing newline adds a
    // fifth, empty one.
    if (lines.size() < 4 || lines.at(0) != Magic)
        return std::nullopt;
    PartialFileInfo info;
    bool sizeOk = false;
    bool writtenOk = false;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        // A line without '=', such as that empty last one, is skipped; the key and value cut at -1
        // go unused then.
        if (equals < 0)
            continue;
        if (key == "sign")
            info.senderSign = QString::fromUtf8(value);
        else if (key == "size")
            info.size = value.toLongLong(&sizeOk);
        else if (key == "written")
            info.written = value.toLongLong(&writtenOk);
    }
    // Each of the three keys must be present and parse, and written must lie within the size:
    // size=100 with written=120 is refused.
    if (info.senderSign.isEmpty() || !sizeOk || !writtenOk || info.size < 0 || info.written < 0
        || info.written > info.size)
        return std::nullopt;
    return info;
}

bool PartialFileInfo::write(const QString& partialPath) const
{
    QSaveFile file(pathFor(partialPath));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = Magic.toByteArray();
    text += "\nsign=" + senderSign.toUtf8() + "\nsize=" + QByteArray::number(size)
        + "\nwritten=" + QByteArray::number(written) + '\n';
    file.write(text);
    return file.commit();
}

void PartialFileInfo::remove(const QString& partialPath) { QFile::remove(pathFor(partialPath)); }

bool PartialFileInfo::sameFile(const QString& sign, std::int64_t fileSize) const
{
    return size == fileSize && senderSign.compare(sign, Qt::CaseInsensitive) == 0;
}

} // namespace telmir
