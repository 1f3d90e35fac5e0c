#pragma once
#include <QString>
#include <memory>

namespace xmlrecord {
struct TXmlDocument;
}

// Reads many keys of one record with a single parse (the analyzer and the handlers read
// several fields of every datagram). Reads give exactly what GetXmlValue, XmlKeyExists and
// GetXmlAttribute give for the same text.
class TXmlReader {
public:
    explicit TXmlReader(const QString& text);
    ~TXmlReader();
    TXmlReader(const TXmlReader&) = delete;
    TXmlReader& operator=(const TXmlReader&) = delete;

    bool IsValid() const; // the text parsed as a document with a root element
    QString Value(QStringView key) const; // TXmlError when the element holds elements
    bool Exists(QStringView key) const;
    QString Attribute(QStringView key, QStringView name) const;

private:
    std::unique_ptr<xmlrecord::TXmlDocument> document_;
    bool valid_ = false;
};
