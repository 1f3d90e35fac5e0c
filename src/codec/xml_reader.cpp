/*
 * Parses a record once in the constructor and keeps the tree on the heap, so several keys can be
 * read without parsing again. Every read checks valid_ first: text that did not parse gives empty
 * strings and false.
 */
#include "xml_reader.h"

#include "xml_document.h"

TXmlReader::TXmlReader(const QString& text)
    : document_(std::make_unique<xmlrecord::TXmlDocument>())
{
    // createIfEmpty is false, so blank text yields an invalid reader rather than a new record.
    valid_ = xmlrecord::OpenXmlText(*document_, text, false);
}

TXmlReader::~TXmlReader() = default;

bool TXmlReader::IsValid() const
{
    return valid_;
}

QString TXmlReader::Value(QStringView key) const
{
    const pugi::xml_node element = valid_ ? xmlrecord::FindKeyNode(*document_, key, false) : pugi::xml_node();
    return element ? xmlrecord::ElementText(element) : QString();
}

bool TXmlReader::Exists(QStringView key) const
{
    return valid_ && xmlrecord::FindKeyNode(*document_, key, false);
}

QString TXmlReader::Attribute(QStringView key, QStringView name) const
{
    const pugi::xml_node element = valid_ ? xmlrecord::FindKeyNode(*document_, key, false) : pugi::xml_node();
    // An attribute name that cannot be an XML name gives empty text even when the element exists.
    const QByteArray attributeName = xmlrecord::NormalizeXmlName(name);
    if (!element || attributeName.isEmpty())
        return QString();
    return QString::fromUtf8(element.attribute(attributeName.constData()).value());
}
