// Datagram bytes as the analyzer gets them: decode, read, write, decode binary values.
#include "codec/base64.h"
#include "codec/wire_text.h"
#include "codec/xml_reader.h"
#include "codec/xml_record.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = DecodeWireText(reinterpret_cast<const char*>(data), qsizetype(size));
    const TXmlReader reader(text);
    for (const char16_t* key : {u"function", u"operation", u"usersign", u"firendinfor"}) {
        try {
            reader.Value(key);
            GetXmlValue(text, key);
        } catch (const TXmlError&) {
        }
        reader.Attribute(key, u"size");
    }
    char record[1052];
    GetXmlBuffer(text, u"firendinfor", record, sizeof record);
    QString written = text;
    try {
        SetXmlValue(written, u"lanip", QStringLiteral("127.0.0.1"));
        if (reader.IsValid() && GetXmlValue(written, u"lanip") != QStringLiteral("127.0.0.1"))
            __builtin_trap();
    } catch (const TXmlError&) {
    }
    QByteArray bytes;
    DecodeBase64(text, bytes);
    return 0;
}
