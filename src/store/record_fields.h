#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace telmir {

// Fields of the fixed-size store records, read and written at their byte offsets,
// little-endian. Nothing here ever reads or writes outside [offset, offset + width).

namespace recordfields {

// The first `units` UTF-16 code units of a text; a high surrogate left alone at the cut
// is dropped so the stored text stays valid UTF-16.
QString cutToUnits(const QString& text, int units);

// Short text: one length byte, then `width` bytes of single-byte text. A length byte
// larger than the width (a damaged record) reads as the whole width.
QString readShortText(const char* record, int offset, int width);
// Cuts to `width` bytes; characters outside Latin-1 become "?"; unused bytes are zeroed.
void writeShortText(char* record, int offset, int width, const QString& text);
// The bytes a short-text field of this width would hold for the text (cut, Latin-1);
// lookups compare against this form so they agree with what is stored.
QByteArray shortTextBytes(const QString& text, int width);
// True when the field holds exactly these bytes, ASCII letter case ignored.
bool shortTextEqualsIgnoringCase(const char* record, int offset, int width, QByteArrayView bytes);

// UTF-16 field: `units` UTF-16LE code units, ended by a zero unit when shorter.
QString readWideText(const char* record, int offset, int units);
// Cuts to `units`; a shorter text gets a zero unit and the rest of the field is zeroed.
void writeWideText(char* record, int offset, int units, const QString& text);

std::uint8_t readByte(const char* record, int offset);
void writeByte(char* record, int offset, std::uint8_t value);
std::uint32_t readUInt32(const char* record, int offset);
void writeUInt32(char* record, int offset, std::uint32_t value);
double readDouble(const char* record, int offset);
void writeDouble(char* record, int offset, double value);

} // namespace recordfields

} // namespace telmir
