/*
 * A string-level API over record text. Each call parses into its own local XmlDocument, finds or
 * creates the key's element, acts on it, and assigns the rewritten text only once every step has
 * succeeded. Values are stored as UTF-8 element text, and raw bytes are stored as base64 text. The
 * file functions normalise a document by parsing it and writing it out again.
 */
#include "xml_record.h"

#include "base64.h"
#include "share.h"
#include "xml_document.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <utility>

namespace telmir {

using xmlrecord::XmlDocument;

namespace {

// settings files are a few kilobytes; anything this large is not one of ours.
constexpr qint64 MaxXmlFileSize = 16 * 1024 * 1024;

// Sets the key's text and writes the record back; text that does not parse stays as it is.
void setUtf8Value(QString& text, QStringView key, const QByteArray& utf8Value)
{
    // createIfEmpty is true, so blank text becomes a new "Request" record that holds the key.
    XmlDocument document;
    if (!xmlrecord::openXmlText(document, text, true))
        return;
    const pugi::xml_node element = xmlrecord::findKeyNode(document, key, true);
    if (!element)
        return;
    // When the element holds child elements, XmlError is thrown here, before the text is assigned,
    // so the caller's text stays as it was.
    xmlrecord::setElementText(element, utf8Value);
    text = xmlrecord::writeXmlDocument(document);
}

} // namespace

void setXmlValue(QString& text, QStringView key, const QString& value) { setUtf8Value(text, key, value.toUtf8()); }

void setXmlValue(QString& text, QStringView key, const char* value)
{
    // A null pointer is written as an empty value, which leaves an empty element.
    setUtf8Value(text, key, QByteArray(value ? value : ""));
}

void setXmlValue(QString& text, QStringView key, bool value)
{
    setUtf8Value(text, key, value ? QByteArrayLiteral("True") : QByteArrayLiteral("False"));
}

void setXmlValue(QString& text, QStringView key, const QDateTime& value)
{
    setUtf8Value(text, key, dateTimeText(value).toUtf8());
}

void setXmlInteger(QString& text, QStringView key, qint64 value) { setUtf8Value(text, key, QByteArray::number(value)); }

void setXmlUnsigned(QString& text, QStringView key, quint64 value)
{
    setUtf8Value(text, key, QByteArray::number(value));
}

QString getXmlValue(const QString& text, QStringView key)
{
    XmlDocument document;
    if (!xmlrecord::openXmlText(document, text, false))
        return QString();
    // std::as_const picks the overload that never appends, so reading a missing key leaves the
    // document untouched.
    const pugi::xml_node element = xmlrecord::findKeyNode(std::as_const(document), key);
    return element ? xmlrecord::elementText(element) : QString();
}

bool xmlKeyExists(const QString& text, QStringView key)
{
    XmlDocument document;
    return xmlrecord::openXmlText(document, text, false) && xmlrecord::findKeyNode(std::as_const(document), key);
}

void setXmlAttribute(QString& text, QStringView key, QStringView name, const QString& value)
{
    // An invalid attribute name is rejected before parsing, and the text is left as it is.
    const QByteArray attributeName = xmlrecord::normalizeXmlName(name);
    if (attributeName.isEmpty())
        return;
    XmlDocument document;
    if (!xmlrecord::openXmlText(document, text, true))
        return;
    pugi::xml_node element = xmlrecord::findKeyNode(document, key, true);
    if (!element)
        return;
    // An existing attribute is overwritten in place; otherwise a new one is appended after the
    // element's other attributes.
    pugi::xml_attribute attribute = element.attribute(attributeName.constData());
    if (!attribute)
        attribute = element.append_attribute(attributeName.constData());
    attribute.set_value(value.toUtf8().constData());
    text = xmlrecord::writeXmlDocument(document);
}

QString getXmlAttribute(const QString& text, QStringView key, QStringView name)
{
    XmlDocument document;
    if (!xmlrecord::openXmlText(document, text, false))
        return QString();
    const pugi::xml_node element = xmlrecord::findKeyNode(std::as_const(document), key);
    const QByteArray attributeName = xmlrecord::normalizeXmlName(name);
    if (!element || attributeName.isEmpty())
        return QString();
    return QString::fromUtf8(element.attribute(attributeName.constData()).value());
}

void setXmlStream(QString& text, QStringView key, const QByteArray& bytes)
{
    setXmlValue(text, key, encodeBase64(bytes));
}

void setXmlBuffer(QString& text, QStringView key, const void* buffer, qsizetype count)
{
    setXmlValue(text, key, encodeBase64(buffer, count));
}

bool getXmlStream(const QString& text, QStringView key, QByteArray& bytes)
{
    // The array is cleared first, so every false return leaves it empty.
    bytes.clear();
    const QString value = getXmlValue(text, key);
    return !value.isEmpty() && decodeBase64(value, bytes);
}

int getXmlBuffer(const QString& text, QStringView key, void* buffer, int capacity)
{
    QByteArray bytes;
    // The value is decoded in full before its size is compared. With capacity 16 and a 20-byte
    // value, the function returns -1 and the buffer is untouched; a negative capacity refuses any
    // non-empty value.
    if (!getXmlStream(text, key, bytes) || buffer == nullptr || bytes.size() > capacity)
        return -1;
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    return int(bytes.size());
}

bool loadXmlFile(const QString& fileName, QString& text)
{
    QFile file(fileName);
    // The reported size is checked before reading, so an oversized file is refused without being
    // read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxXmlFileSize)
        return false;
    // Ask for what the file holds: asking for the limit allocates 16 MB for every read.
    const QByteArray bytes = file.read(std::min(file.size(), MaxXmlFileSize) + 1);
    if (bytes.size() > MaxXmlFileSize)
        return false;
    // A file may be in any encoding the parser recognises (byte-order mark, declaration).
    XmlDocument document;
    if (!xmlrecord::openXmlBytes(document, bytes))
        return false;
    // text is assigned only after a successful parse, and it receives the rewritten document, not
    // the file's raw bytes.
    text = xmlrecord::writeXmlDocument(document);
    return true;
}

bool saveXmlFile(const QString& fileName, const QString& text)
{
    XmlDocument document;
    // The text is parsed before the file is opened, so text that does not parse never touches the
    // file.
    if (!xmlrecord::openXmlText(document, text, false))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); // settings are the user's alone
    file.write(xmlrecord::writeXmlDocumentUtf8(document));
    // Nothing reaches fileName until commit succeeds; a QSaveFile destroyed without commit
    // discards its temporary file.
    return file.commit();
}

QString newXmlRecord()
{
    XmlDocument document;
    // With blank text and createIfEmpty set, openXmlText always returns true, so its result needs
    // no check.
    xmlrecord::openXmlText(document, QString(), true);
    return xmlrecord::writeXmlDocument(document);
}

} // namespace telmir
