/*
 * Encodes and decodes the fields of fixed-size store records at byte offsets: single-byte texts
 * behind a length byte, UTF-16LE texts ended by a zero unit, and little-endian integers and
 * doubles. Writers cut a text to its field before copying, and readers cap a stored length at the
 * width, so each call stays inside its field.
 */
#include "store/record_fields.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>

namespace telmir {

namespace recordfields {

QString cutToUnits(const QString& text, int units)
{
    if (text.size() <= units)
        return text;
    QString cut = text.left(units);
    // For "ab" plus an emoji (4 units) cut to 3, the kept third unit is a lone high surrogate;
    // chopping it leaves "ab".
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

QString readShortText(const char* record, int offset, int width)
{
    const int length = std::min<int>(static_cast<std::uint8_t>(record[offset]), width);
    return QString::fromLatin1(record + offset + 1, length);
}

void writeShortText(char* record, int offset, int width, const QString& text)
{
    const QByteArray bytes = shortTextBytes(text, width);
    const int length = static_cast<int>(bytes.size());
    // The length is the byte count after cutting, at most width, so it fits the length byte only
    // while width is at most 255.
    record[offset] = static_cast<char>(length);
    std::memcpy(record + offset + 1, bytes.constData(), length);
    // Zeroing the tail makes the field's bytes depend only on the text, not on what the field held
    // before.
    std::memset(record + offset + 1 + length, 0, width - length);
}

QByteArray shortTextBytes(const QString& text, int width) { return text.left(width).toLatin1(); }

bool shortTextEqualsIgnoringCase(const char* record, int offset, int width, QByteArrayView bytes)
{
    const int length = std::min<int>(static_cast<std::uint8_t>(record[offset]), width);
    return length == bytes.size() && qstrnicmp(record + offset + 1, length, bytes.data(), bytes.size()) == 0;
}

QString readWideText(const char* record, int offset, int units)
{
    QString text;
    text.reserve(units);
    for (int i = 0; i < units; ++i) {
        // Unit i is the two bytes at offset + 2 * i; a zero ends the text early, and a text
        // filling every unit has no terminator.
        const char16_t unit = qFromLittleEndian<quint16>(record + offset + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void writeWideText(char* record, int offset, int units, const QString& text)
{
    const QString cut = cutToUnits(text, units);
    std::memset(record + offset, 0, 2 * units);
    for (qsizetype i = 0; i < cut.size(); ++i)
        qToLittleEndian<quint16>(cut.at(i).unicode(), record + offset + 2 * i);
}

std::uint8_t readByte(const char* record, int offset) { return static_cast<std::uint8_t>(record[offset]); }

void writeByte(char* record, int offset, std::uint8_t value) { record[offset] = static_cast<char>(value); }

std::uint32_t readUInt32(const char* record, int offset) { return qFromLittleEndian<quint32>(record + offset); }

void writeUInt32(char* record, int offset, std::uint32_t value) { qToLittleEndian<quint32>(value, record + offset); }

double readDouble(const char* record, int offset)
{
    // bit_cast keeps the exact 64-bit pattern, so a double written by writeDouble reads back
    // identical.
    return std::bit_cast<double>(qFromLittleEndian<quint64>(record + offset));
}

void writeDouble(char* record, int offset, double value)
{
    qToLittleEndian<quint64>(std::bit_cast<quint64>(value), record + offset);
}

} // namespace recordfields

} // namespace telmir
