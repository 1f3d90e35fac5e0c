#pragma once
// Internal to the codec: the parsed form of a record text, shared by the record functions and
// the parsed message record.
#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace telmir {

namespace xmlrecord {

// A parsed record. Parsing is in place, so the UTF-8 bytes live as long as the tree.
struct XmlDocument {
    QByteArray utf8;
    pugi::xml_document tree;
    pugi::xml_node root() const { return tree.document_element(); }
};

// Trims blanks and control characters, parses; a blank text gives a new record (root
// "Request") when createIfEmpty is set. False when there is no document with a root element.
bool openXmlText(XmlDocument& document, QStringView text, bool createIfEmpty);

// Parses UTF-8 bytes in place (trimmed of blanks first); false when there is no document
// with a root element.
bool openXmlUtf8(XmlDocument& document, QByteArray utf8);

// Parses bytes in any encoding the parser recognises (byte-order mark, declaration); false
// when there is no document with a root element.
bool openXmlBytes(XmlDocument& document, const QByteArray& bytes);

// Trimmed, A-Z lowered; empty when the key cannot be an element or attribute name.
QByteArray normalizeXmlName(QStringView key);

// A key as an element name, without allocating for the short ASCII keys the protocol uses;
// empty when the key cannot be an element name.
class KeyName {
public:
    explicit KeyName(QStringView key);
    KeyName(const KeyName&) = delete;
    KeyName& operator=(const KeyName&) = delete;
    bool isEmpty() const { return name_ == nullptr; }
    const char* name() const { return name_; }

private:
    char small_[64];
    QByteArray large_;
    const char* name_ = nullptr;
};

// The root's first child element of the key's name (appended when create is set), or null.
pugi::xml_node findKeyNode(XmlDocument& document, QStringView key, bool create);
pugi::xml_node findKeyNode(const XmlDocument& document, QStringView key);

// True when the element has a child element (its text cannot be read or written).
bool holdsElements(pugi::xml_node element);

// The element's text; XmlError when it holds child elements.
QString elementText(pugi::xml_node element);
void setElementText(pugi::xml_node element, const QByteArray& utf8Value);

// The document as record text: declaration and root, nothing between elements.
QString writeXmlDocument(const XmlDocument& document);
QByteArray writeXmlDocumentUtf8(const XmlDocument& document);

} // namespace xmlrecord

} // namespace telmir
