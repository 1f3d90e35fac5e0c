#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <concepts>
#include <stdexcept>
#include <type_traits>

namespace telmir {

// A message record is a whole XML document held as text; every field is a direct child of
// the root, named by its key trimmed and lower-cased. Every call parses the text, does one
// thing and, when it changes something, writes the text back. text that does not parse reads
// as an empty record and is left unchanged by writes; blank text starts a new record. A key
// that cannot be an XML name (blanks inside, markup) names no element.
// records that travel on the core port are read through telmir::MessageRecord and built with
// telmir::MessageBuilder (message_record.h), which parse or write the text only once.

// Raised when a key's element holds child elements instead of plain text.
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void setXmlValue(QString& text, QStringView key, const QString& value);
void setXmlValue(QString& text, QStringView key, const char* value);      // UTF-8 literal
void setXmlValue(QString& text, QStringView key, bool value);             // "True" / "False"
void setXmlValue(QString& text, QStringView key, const QDateTime& value); // dateTimeText
void setXmlInteger(QString& text, QStringView key, qint64 value);
void setXmlUnsigned(QString& text, QStringView key, quint64 value);
// Integers of any width in decimal; unsigned 64-bit values over 2^63 are written exactly too.
template <std::integral T>
requires(!std::same_as<T, bool>) void setXmlValue(QString& text, QStringView key, T value)
{
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(quint64))
        setXmlUnsigned(text, key, quint64(value));
    else
        setXmlInteger(text, key, qint64(value));
}

QString getXmlValue(const QString& text, QStringView key);
bool xmlKeyExists(const QString& text, QStringView key);

void setXmlAttribute(QString& text, QStringView key, QStringView name, const QString& value);
QString getXmlAttribute(const QString& text, QStringView key, QStringView name);

// Raw bytes as base64 values.
void setXmlStream(QString& text, QStringView key, const QByteArray& bytes);
void setXmlBuffer(QString& text, QStringView key, const void* buffer, qsizetype count);
// False when the key is missing or empty or the value does not decode.
bool getXmlStream(const QString& text, QStringView key, QByteArray& bytes);
// Decodes into a caller's buffer of `capacity` bytes and returns the byte count; -1 when the
// key is missing or empty, the value does not decode, or it decodes to more than `capacity`
// bytes (an oversized value is refused, never written past the buffer).
int getXmlBuffer(const QString& text, QStringView key, void* buffer, int capacity);

// Whole documents as files. loadXmlFile is false for a missing file or one that does not parse.
bool loadXmlFile(const QString& fileName, QString& text);
// Writes atomically (temporary file and rename); false and nothing written when the text
// does not parse or the file cannot be written.
bool saveXmlFile(const QString& fileName, const QString& text);

// The text of a new, empty record: declaration and root "Request".
QString newXmlRecord();

} // namespace telmir
