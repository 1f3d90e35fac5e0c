/*
 * Wraps a parsed XML tree for received records and builds one for outgoing records. fromWire and
 * fromText produce a MessageRecord that either owns its document or has none. Every reader first
 * looks the key up with findKeyNode and treats a missing document, a missing field and a field
 * holding elements alike as no text. MessageBuilder opens an empty document when it is
 * constructed, and each set turns its value into UTF-8 text through setUtf8. text() then
 * serializes whatever has been set.
 */
#include "message_record.h"

#include "base64.h"
#include "share.h"
#include "wire_text.h"
#include "xml_document.h"

namespace telmir {

using xmlrecord::XmlDocument;

namespace {

// True when the bytes are exactly the UTF-8 of the text they decode to: shortest forms of
// characters of the basic plane, no surrogates. Such datagrams (nearly all) are parsed as
// they are, without the round trip through UTF-16.
bool isPlainUtf8(const unsigned char* in, qsizetype length)
{
    // Scans byte by byte: ASCII steps one byte, a C2–DF lead two, an E0–EF lead three. Any other
    // lead returns false, including C0, C1, the F0–F4 four-byte leads and a stray continuation
    // byte; so C3 A9 passes while F0 9F 98 80 fails at the lead check.
    const unsigned char* const end = in + length;
    const auto follower = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    while (in < end) {
        const unsigned char lead = *in;
        if (lead < 0x80) {
            ++in;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            // A two-byte lead at the last byte, or one not followed by a continuation byte, makes
            // the bytes not plain.
            if (end - in < 2 || !follower(in[1]))
                return false;
            in += 2;
            continue;
        }
        if (lead < 0xE0 || lead > 0xEF || end - in < 3 || !follower(in[1]) || !follower(in[2]))
            return false;
        // E0 80 80 is rejected here: after E0 the second byte must be at least A0, or the
        // character had a shorter form.
        if (lead == 0xE0 && in[1] < 0xA0)
            return false; // overlong
        // ED followed by A0–BF would encode U+D800–U+DFFF.
        if (lead == 0xED && in[1] >= 0xA0)
            return false; // a surrogate
        in += 3;
    }
    return true;
}

} // namespace

MessageRecord::MessageRecord() = default;
MessageRecord::MessageRecord(std::unique_ptr<XmlDocument> document) : document_(std::move(document)) { }
MessageRecord::~MessageRecord() = default;
MessageRecord::MessageRecord(MessageRecord&&) noexcept = default;
MessageRecord& MessageRecord::operator=(MessageRecord&&) noexcept = default;

MessageRecord MessageRecord::fromText(QStringView text)
{
    auto document = std::make_unique<XmlDocument>();
    if (!xmlrecord::openXmlText(*document, text, false))
        return MessageRecord();
    return MessageRecord(std::move(document));
}

MessageRecord MessageRecord::fromWire(const char* data, qsizetype size)
{
    // Null data or a size of zero or less gives the record without a document, as does a parse
    // failure below.
    if (data == nullptr || size <= 0)
        return MessageRecord();
    // Only bytes that fail the scan take the slower path of decoding to UTF-16 and parsing that
    // text.
    if (!isPlainUtf8(reinterpret_cast<const unsigned char*>(data), size))
        return fromText(decodeWireText(data, size)); // empty (no document) when malformed
    auto document = std::make_unique<XmlDocument>();
    // The bytes are copied into a QByteArray for openXmlUtf8.
    if (!xmlrecord::openXmlUtf8(*document, QByteArray(data, size)))
        return MessageRecord();
    return MessageRecord(std::move(document));
}

bool MessageRecord::isValid() const { return document_ != nullptr; }

bool MessageRecord::exists(QStringView key) const { return document_ && xmlrecord::findKeyNode(*document_, key); }

bool MessageRecord::holdsElements(QStringView key) const
{
    // A default pugi::xml_node is null and tests false, so without a document the result is false.
    const pugi::xml_node element = document_ ? xmlrecord::findKeyNode(*document_, key) : pugi::xml_node();
    return element && xmlrecord::holdsElements(element);
}

QString MessageRecord::text(QStringView key) const
{
    const pugi::xml_node element = document_ ? xmlrecord::findKeyNode(*document_, key) : pugi::xml_node();
    // A field holding elements reads as empty here; holdsElements() tells that apart from an empty
    // field.
    if (!element || xmlrecord::holdsElements(element))
        return QString();
    return xmlrecord::elementText(element);
}

int MessageRecord::integer(QStringView key, int fallback) const
{
    bool ok = false;
    // Missing, empty or non-numeric text fails toInt, so " 1004 " reads 1004, while "12a" or an
    // absent field reads the fallback, 9999 unless one is given.
    const int value = text(key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

std::optional<QByteArray> MessageRecord::stream(QStringView key) const
{
    const QString value = text(key);
    QByteArray bytes;
    // An empty field gives nothing rather than zero bytes.
    if (value.isEmpty() || !decodeBase64(value, bytes))
        return std::nullopt;
    return bytes;
}

bool MessageRecord::setText(QStringView key, const QString& value)
{
    if (!document_)
        return false;
    const pugi::xml_node existing = xmlrecord::findKeyNode(*document_, key);
    // The existing field is checked first, so a field holding elements is refused before anything
    // is added; the creating lookup runs only when the field is missing.
    if (existing && xmlrecord::holdsElements(existing))
        return false;
    const pugi::xml_node element = existing ? existing : xmlrecord::findKeyNode(*document_, key, true);
    if (!element)
        return false;
    xmlrecord::setElementText(element, value.toUtf8());
    return true;
}

QString MessageRecord::toText() const { return document_ ? xmlrecord::writeXmlDocument(*document_) : QString(); }

QString MessageRecord::holdsElementsMessage(QStringView key)
{
    const xmlrecord::KeyName name(key);
    // When KeyName yields no name, the key is shown as it was passed.
    return QStringLiteral("the element <%1> holds elements, not text")
        .arg(name.isEmpty() ? key.toString() : QString::fromUtf8(name.name()));
}

MessageBuilder::MessageBuilder() : document_(std::make_unique<XmlDocument>())
{
    // Opens an empty document, so document_ holds a tree for the setters and text() from the
    // start.
    xmlrecord::openXmlText(*document_, QStringView(), true);
}

// Delegating creates the document first; function and operation are set before any field the
// caller adds.
MessageBuilder::MessageBuilder(Function function, Operation operation) : MessageBuilder()
{
    set(u"function", number(function));
    set(u"operation", number(operation));
}

MessageBuilder::~MessageBuilder() = default;
MessageBuilder::MessageBuilder(MessageBuilder&&) noexcept = default;
MessageBuilder& MessageBuilder::operator=(MessageBuilder&&) noexcept = default;

MessageBuilder& MessageBuilder::setUtf8(QStringView key, const QByteArray& utf8Value)
{
    // Every element of a built record holds text only, so setting never fails.
    if (const pugi::xml_node element = xmlrecord::findKeyNode(*document_, key, true))
        xmlrecord::setElementText(element, utf8Value);
    return *this;
}

MessageBuilder& MessageBuilder::set(QStringView key, const QString& value) { return setUtf8(key, value.toUtf8()); }

MessageBuilder& MessageBuilder::set(QStringView key, const char* value)
{
    // A null pointer is written as an empty field.
    return setUtf8(key, QByteArray(value ? value : ""));
}

MessageBuilder& MessageBuilder::set(QStringView key, bool value)
{
    return setUtf8(key, value ? QByteArrayLiteral("True") : QByteArrayLiteral("False"));
}

MessageBuilder& MessageBuilder::set(QStringView key, const QDateTime& value)
{
    return setUtf8(key, dateTimeText(value).toUtf8());
}

MessageBuilder& MessageBuilder::setStream(QStringView key, const QByteArray& bytes)
{
    return set(key, encodeBase64(bytes));
}

// Serializes the tree anew on every call.
QString MessageBuilder::text() const { return xmlrecord::writeXmlDocument(*document_); }

} // namespace telmir
