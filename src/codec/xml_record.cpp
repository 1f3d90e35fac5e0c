#include "xml_record.h"

#include "base64.h"
#include "share.h"
#include "xml_document.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>
#include <utility>

using xmlrecord::TXmlDocument;

namespace {

// Settings files are a few kilobytes; anything this large is not one of ours.
constexpr qint64 MaxXmlFileSize = 16 * 1024 * 1024;

// Sets the key's text and writes the record back; text that does not parse stays as it is.
void SetUtf8Value(QString& text, QStringView key, const QByteArray& utf8Value)
{
    TXmlDocument document;
    if (!xmlrecord::OpenXmlText(document, text, true))
        return;
    const pugi::xml_node element = xmlrecord::FindKeyNode(document, key, true);
    if (!element)
        return;
    xmlrecord::SetElementText(element, utf8Value);
    text = xmlrecord::WriteXmlDocument(document);
}

} // namespace

void SetXmlValue(QString& text, QStringView key, const QString& value)
{
    SetUtf8Value(text, key, value.toUtf8());
}

void SetXmlValue(QString& text, QStringView key, const char* value)
{
    SetUtf8Value(text, key, QByteArray(value ? value : ""));
}

void SetXmlValue(QString& text, QStringView key, bool value)
{
    SetUtf8Value(text, key, value ? QByteArrayLiteral("True") : QByteArrayLiteral("False"));
}

void SetXmlValue(QString& text, QStringView key, const QDateTime& value)
{
    SetUtf8Value(text, key, DateTimeText(value).toUtf8());
}

void SetXmlInteger(QString& text, QStringView key, qint64 value)
{
    SetUtf8Value(text, key, QByteArray::number(value));
}

void SetXmlUnsigned(QString& text, QStringView key, quint64 value)
{
    SetUtf8Value(text, key, QByteArray::number(value));
}

QString GetXmlValue(const QString& text, QStringView key)
{
    TXmlDocument document;
    if (!xmlrecord::OpenXmlText(document, text, false))
        return QString();
    const pugi::xml_node element = xmlrecord::FindKeyNode(std::as_const(document), key);
    return element ? xmlrecord::ElementText(element) : QString();
}

bool XmlKeyExists(const QString& text, QStringView key)
{
    TXmlDocument document;
    return xmlrecord::OpenXmlText(document, text, false) && xmlrecord::FindKeyNode(std::as_const(document), key);
}

void SetXmlAttribute(QString& text, QStringView key, QStringView name, const QString& value)
{
    const QByteArray attributeName = xmlrecord::NormalizeXmlName(name);
    if (attributeName.isEmpty())
        return;
    TXmlDocument document;
    if (!xmlrecord::OpenXmlText(document, text, true))
        return;
    pugi::xml_node element = xmlrecord::FindKeyNode(document, key, true);
    if (!element)
        return;
    pugi::xml_attribute attribute = element.attribute(attributeName.constData());
    if (!attribute)
        attribute = element.append_attribute(attributeName.constData());
    attribute.set_value(value.toUtf8().constData());
    text = xmlrecord::WriteXmlDocument(document);
}

QString GetXmlAttribute(const QString& text, QStringView key, QStringView name)
{
    TXmlDocument document;
    if (!xmlrecord::OpenXmlText(document, text, false))
        return QString();
    const pugi::xml_node element = xmlrecord::FindKeyNode(std::as_const(document), key);
    const QByteArray attributeName = xmlrecord::NormalizeXmlName(name);
    if (!element || attributeName.isEmpty())
        return QString();
    return QString::fromUtf8(element.attribute(attributeName.constData()).value());
}

void SetXmlStream(QString& text, QStringView key, const QByteArray& bytes)
{
    SetXmlValue(text, key, EncodeBase64(bytes));
}

void SetXmlBuffer(QString& text, QStringView key, const void* buffer, qsizetype count)
{
    SetXmlValue(text, key, EncodeBase64(buffer, count));
}

bool GetXmlStream(const QString& text, QStringView key, QByteArray& bytes)
{
    bytes.clear();
    const QString value = GetXmlValue(text, key);
    return !value.isEmpty() && DecodeBase64(value, bytes);
}

int GetXmlBuffer(const QString& text, QStringView key, void* buffer, int capacity)
{
    QByteArray bytes;
    if (!GetXmlStream(text, key, bytes) || buffer == nullptr || bytes.size() > capacity)
        return -1;
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    return int(bytes.size());
}

bool LoadXmlFile(const QString& fileName, QString& text)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxXmlFileSize)
        return false;
    const QByteArray bytes = file.read(MaxXmlFileSize + 1);
    if (bytes.size() > MaxXmlFileSize)
        return false;
    // A file may be in any encoding the parser recognises (byte-order mark, declaration).
    TXmlDocument document;
    if (!xmlrecord::OpenXmlBytes(document, bytes))
        return false;
    text = xmlrecord::WriteXmlDocument(document);
    return true;
}

bool SaveXmlFile(const QString& fileName, const QString& text)
{
    TXmlDocument document;
    if (!xmlrecord::OpenXmlText(document, text, false))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(xmlrecord::WriteXmlDocumentUtf8(document));
    return file.commit();
}

QString NewXmlRecord()
{
    TXmlDocument document;
    xmlrecord::OpenXmlText(document, QString(), true);
    return xmlrecord::WriteXmlDocument(document);
}
