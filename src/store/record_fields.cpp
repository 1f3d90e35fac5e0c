#include "store/record_fields.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>

namespace recordfields {

QString CutToUnits(const QString& text, int units)
{
    if (text.size() <= units)
        return text;
    QString cut = text.left(units);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

QString ReadShortText(const char* record, int offset, int width)
{
    const int length = std::min<int>(static_cast<std::uint8_t>(record[offset]), width);
    return QString::fromLatin1(record + offset + 1, length);
}

void WriteShortText(char* record, int offset, int width, const QString& text)
{
    const QByteArray bytes = ShortTextBytes(text, width);
    const int length = static_cast<int>(bytes.size());
    record[offset] = static_cast<char>(length);
    std::memcpy(record + offset + 1, bytes.constData(), length);
    std::memset(record + offset + 1 + length, 0, width - length);
}

QByteArray ShortTextBytes(const QString& text, int width)
{
    return text.left(width).toLatin1();
}

bool ShortTextEqualsIgnoringCase(const char* record, int offset, int width, QByteArrayView bytes)
{
    const int length = std::min<int>(static_cast<std::uint8_t>(record[offset]), width);
    return length == bytes.size() && qstrnicmp(record + offset + 1, length, bytes.data(), bytes.size()) == 0;
}

QString ReadWideText(const char* record, int offset, int units)
{
    QString text;
    text.reserve(units);
    for (int i = 0; i < units; ++i) {
        const char16_t unit = qFromLittleEndian<quint16>(record + offset + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void WriteWideText(char* record, int offset, int units, const QString& text)
{
    const QString cut = CutToUnits(text, units);
    std::memset(record + offset, 0, 2 * units);
    for (qsizetype i = 0; i < cut.size(); ++i)
        qToLittleEndian<quint16>(cut.at(i).unicode(), record + offset + 2 * i);
}

std::uint8_t ReadByte(const char* record, int offset)
{
    return static_cast<std::uint8_t>(record[offset]);
}

void WriteByte(char* record, int offset, std::uint8_t value)
{
    record[offset] = static_cast<char>(value);
}

std::uint32_t ReadUInt32(const char* record, int offset)
{
    return qFromLittleEndian<quint32>(record + offset);
}

void WriteUInt32(char* record, int offset, std::uint32_t value)
{
    qToLittleEndian<quint32>(value, record + offset);
}

double ReadDouble(const char* record, int offset)
{
    return std::bit_cast<double>(qFromLittleEndian<quint64>(record + offset));
}

void WriteDouble(char* record, int offset, double value)
{
    qToLittleEndian<quint64>(std::bit_cast<quint64>(value), record + offset);
}

} // namespace recordfields
