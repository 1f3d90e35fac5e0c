#pragma once
#include "codec/protocol_numbers.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>

namespace telmir {

namespace xmlrecord {
struct XmlDocument;
}

// A received message record, parsed once: the analyzer builds it from the datagram, tags it
// with the sender's address and hands it to the handlers, which read typed fields from the
// one tree. Reads follow the record functions of xml_record.h (keys trimmed and
// case-insensitive, the first element of a name wins, text that does not parse reads as a
// record without fields) except that nothing throws: a field holding elements reads as empty
// text and says so through holdsElements(), so a handler can report it.
class MessageRecord {
public:
    // What a number field that is missing or not a decimal integer reads as.
    static constexpr int UnreadableNumber = 9999;

    MessageRecord(); // no document: every field missing
    ~MessageRecord();
    MessageRecord(MessageRecord&&) noexcept;
    MessageRecord& operator=(MessageRecord&&) noexcept;
    MessageRecord(const MessageRecord&) = delete;
    MessageRecord& operator=(const MessageRecord&) = delete;

    static MessageRecord fromText(QStringView text);
    // Datagram bytes as they arrive on the core port (wire text); malformed bytes give a
    // record without a document.
    static MessageRecord fromWire(const char* data, qsizetype size);
    static MessageRecord fromWire(const QByteArray& bytes) { return fromWire(bytes.constData(), bytes.size()); }

    bool isValid() const; // the text parsed as a document with a root element

    bool exists(QStringView key) const; // even when empty
    bool holdsElements(QStringView key) const;
    // The field's text; empty when it is missing, empty or holds elements.
    QString text(QStringView key) const;
    // The field's text, trimmed, as a decimal integer; `fallback` when it is anything else.
    int integer(QStringView key, int fallback = UnreadableNumber) const;
    int function() const { return integer(u"function"); }
    int operation() const { return integer(u"operation"); }
    // A base64 field's bytes; nothing when the field is missing, empty, not text or does not
    // decode.
    std::optional<QByteArray> stream(QStringView key) const;

    // Sets the field's text in the parsed tree, adding the field at the end when missing;
    // false, and nothing changed, when there is no document, the field holds elements or the
    // key is no element name.
    bool setText(QStringView key, const QString& value);

    // The whole record as text: declaration and root, nothing between elements (empty when
    // there is no document).
    QString toText() const;

    // "the element <msgtext> holds elements, not text", for the log.
    static QString holdsElementsMessage(QStringView key);

private:
    explicit MessageRecord(std::unique_ptr<xmlrecord::XmlDocument> document);

    std::unique_ptr<xmlrecord::XmlDocument> document_;
};

// Builds a record field by field in one tree and writes its text once. The text equals what
// the same calls of setXmlValue on an empty text give, byte for byte.
class MessageBuilder {
public:
    MessageBuilder(); // an empty record, root "Request"
    // A record that starts with "function" and "operation".
    MessageBuilder(Function function, Operation operation);
    ~MessageBuilder();
    MessageBuilder(MessageBuilder&&) noexcept;
    MessageBuilder& operator=(MessageBuilder&&) noexcept;

    MessageBuilder& set(QStringView key, const QString& value);
    MessageBuilder& set(QStringView key, const char* value);      // UTF-8
    MessageBuilder& set(QStringView key, bool value);             // "True" / "False"
    MessageBuilder& set(QStringView key, const QDateTime& value); // dateTimeText
    template <std::integral T>
    requires(!std::same_as<T, bool>) MessageBuilder& set(QStringView key, T value)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(quint64))
            return setUtf8(key, QByteArray::number(quint64(value)));
        else
            return setUtf8(key, QByteArray::number(qint64(value)));
    }
    // Raw bytes as base64.
    MessageBuilder& setStream(QStringView key, const QByteArray& bytes);

    QString text() const;

private:
    MessageBuilder& setUtf8(QStringView key, const QByteArray& utf8Value);

    std::unique_ptr<xmlrecord::XmlDocument> document_;
};

} // namespace telmir
