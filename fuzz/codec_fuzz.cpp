// Datagram bytes as the analyzer gets them: parse once, read, tag, decode binary values; the
// parsed record must read what the record functions read from the decoded text.
#include "codec/base64.h"
#include "codec/message_record.h"
#include "codec/wire_text.h"
#include "codec/xml_record.h"

#include <cstddef>
#include <cstdint>

using namespace telmir;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const QString text = decodeWireText(bytes, qsizetype(size));
    telmir::MessageRecord record = telmir::MessageRecord::fromWire(bytes, qsizetype(size));
    for (const char16_t* key : {u"function", u"operation", u"usersign", u"firendinfor"}) {
        QString value;
        bool elements = false;
        try {
            value = getXmlValue(text, key);
        } catch (const XmlError&) {
            elements = true;
        }
        if (record.holdsElements(key) != elements || record.text(key) != value
            || record.exists(key) != xmlKeyExists(text, key))
            __builtin_trap();
        record.integer(key);
        getXmlAttribute(text, key, u"size");
    }
    (void)record.stream(u"firendinfor");
    char buffer[1052];
    try {
        getXmlBuffer(text, u"firendinfor", buffer, sizeof buffer);
    } catch (const XmlError&) {
        // a value that holds elements is raised, like every read of such a field
    }
    const bool tagged = record.setText(u"lanip", QStringLiteral("127.0.0.1"));
    if (tagged && record.text(u"LANIP") != QStringLiteral("127.0.0.1"))
        __builtin_trap();
    if (tagged && telmir::MessageRecord::fromText(record.toText()).text(u"lanip") != QStringLiteral("127.0.0.1"))
        __builtin_trap();
    QString written = text;
    try {
        setXmlValue(written, u"lanip", QStringLiteral("127.0.0.1"));
        if (record.isValid() && getXmlValue(written, u"lanip") != QStringLiteral("127.0.0.1"))
            __builtin_trap();
    } catch (const XmlError&) { }
    // Whatever decodes must survive a round trip through the encoder unchanged.
    QByteArray decoded;
    if (decodeBase64(text, decoded)) {
        QByteArray again;
        if (!decodeBase64(encodeBase64(decoded), again) || again != decoded)
            __builtin_trap();
    }
    return 0;
}
