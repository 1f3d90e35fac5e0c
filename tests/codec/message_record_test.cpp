/*
 * Checks MessageRecord against the free record functions and the wire text codec; MessageRecord
 * parses a record once and then answers typed questions about the children of its root. The
 * Received text feeds the reading test. Other tests build records that fail to parse, replace or
 * append a field, and decode base64 stream fields. MessageBuilder is compared byte for byte with
 * setXmlValue and setXmlStream writing the same fields into a newXmlRecord text. Datagrams are
 * parsed both straight from wire bytes and through decodeWireText, and both ways must give the
 * same record.
 */
#include "codec/base64.h"
#include "codec/message_record.h"
#include "codec/wire_text.h"
#include "codec/xml_record.h"
#include "support/qstring_printer.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace telmir {

namespace {

// A chat message as a peer might send it: laid out, a field that holds elements, a field
// twice, and an element whose name has capitals (field names are small letters on the wire,
// so no key names it).
const QString Received = QStringLiteral(
    "<?xml version=\"1.0\"?>\n<Request>\n  <function>1004</function><operation> 20021 </operation>"
    "<usersign>70350f6027bce3713f6b76473084309b</usersign><msgtext>a&lt;b&gt;&amp;c\r\n</msgtext>"
    "<fontsize>big</fontsize><fontcolor/><font><b>bold</b></font><lanip>10.9.9.9</lanip>"
    "<usersign>second</usersign><cdata><![CDATA[x<y]]></cdata><Capital>c</Capital></Request>\n");

TEST(MessageRecord, ReadsTypedFieldsOfOneParse)
{
    // The ASSERT ends the test if parsing failed, since every later expectation reads this one
    // record.
    MessageRecord record = MessageRecord::fromText(Received);
    ASSERT_TRUE(record.isValid());
    EXPECT_EQ(record.function(), 1004);
    EXPECT_EQ(record.operation(), 20021) << "numbers are read trimmed";

    // One row per key, with what exists, holdsElements, text and integer should give for it. Keys
    // are matched trimmed and regardless of case, so UserSign and MsgText each appear in two
    // spellings with the same answers.
    struct Case {
        const char16_t* key;
        bool exists;
        bool holdsElements;
        QString text;
        int integer; // with fallback -1
    };
    // Worked row: Operation holds " 20021 ", so text keeps both blanks while integer trims them
    // and reads 20021. fontsize holds "big", which is no number, so integer falls back to -1.
    // Capital exists in Received, yet its row expects nothing, because no key can name an element
    // written with capitals.
    const std::vector<Case> cases = {
        {u"UserSign", true, false, "70350f6027bce3713f6b76473084309b", -1},
        {u"  USERSIGN\t", true, false, "70350f6027bce3713f6b76473084309b", -1}, // the first of a name counts
        {u"MsgText", true, false, "a<b>&c\r\n", -1},
        {u"msgTEXT", true, false, "a<b>&c\r\n", -1},
        {u"fontsize", true, false, "big", -1},
        {u"FontColor", true, false, "", -1}, // an empty-element tag
        {u"font", true, true, "", -1},       // holds elements: reported, never thrown
        {u"cdata", true, false, "x<y", -1},
        {u"Operation", true, false, " 20021 ", 20021},
        {u"missing", false, false, "", -1},
        {u"b", false, false, "", -1}, // deeper elements are no fields
        {u"Capital", false, false, "", -1},
        {u"a b", false, false, "", -1}, // no element name
        {u"", false, false, "", -1},
    };
    // Each failure message names the key, so a failing row can be told apart from the others.
    for (const Case& c : cases) {
        const QString key = QString::fromUtf16(c.key);
        EXPECT_EQ(record.exists(c.key), c.exists) << key.toStdString();
        EXPECT_EQ(record.holdsElements(c.key), c.holdsElements) << key.toStdString();
        EXPECT_EQ(record.text(c.key), c.text) << key.toStdString();
        EXPECT_EQ(record.integer(c.key, -1), c.integer) << key.toStdString();
    }
    // Without a fallback, integer gives UnreadableNumber both for a field that is absent and for
    // one whose text is no number.
    EXPECT_EQ(record.integer(u"missing"), MessageRecord::UnreadableNumber);
    EXPECT_EQ(record.integer(u"fontsize"), MessageRecord::UnreadableNumber);
    // The message trims and lowers the key as lookups do, so " Font " is reported as <font>.
    EXPECT_EQ(MessageRecord::holdsElementsMessage(u" Font "), "the element <font> holds elements, not text");
}

TEST(MessageRecord, TextThatIsNoRecordHasNoFields)
{
    // The bytes ahead of </function> are not valid wire text, so fromWire must reject the whole
    // datagram rather than keep what did decode.
    const QByteArray malformedWire("<Request><function>1002\xC3\x28</function></Request>");
    std::vector<MessageRecord> records;
    // Null, blank, plain and unclosed text all fail to parse, as do an empty datagram and a
    // default-constructed record.
    for (const QString& text : {QString(), QStringLiteral("  "), QStringLiteral("plain"), QStringLiteral("<a><b>")})
        records.push_back(MessageRecord::fromText(text));
    records.push_back(MessageRecord::fromWire(malformedWire));
    records.push_back(MessageRecord::fromWire(QByteArray()));
    records.push_back(MessageRecord());
    // Taken without const because setText is tried on each record; afterwards toText must still be
    // empty.
    for (MessageRecord& record : records) {
        EXPECT_FALSE(record.isValid());
        EXPECT_FALSE(record.exists(u"function"));
        EXPECT_EQ(record.function(), MessageRecord::UnreadableNumber);
        EXPECT_FALSE(record.setText(u"Lanip", QStringLiteral("127.0.0.9"))) << "never starts a new record";
        EXPECT_TRUE(record.toText().isEmpty());
    }
}

TEST(MessageRecord, LanipIsReplacedInPlaceOrAddedAtTheEnd)
{
    // The root is not Request and lanip appears twice. setText finds its key regardless of case
    // and rewrites only the first lanip.
    MessageRecord spoofed = MessageRecord::fromText(
        QStringLiteral("<Other><lanip>10.9.9.9</lanip><function>1002</function><lanip>2</lanip></Other>"));
    ASSERT_TRUE(spoofed.setText(u"Lanip", QStringLiteral("127.0.0.7")));
    EXPECT_EQ(spoofed.text(u"LANIP"), "127.0.0.7");
    // The first element of the name keeps its place; the root keeps its name.
    EXPECT_EQ(spoofed.toText(),
              QStringLiteral("<?xml version=\"1.0\"?><Other><lanip>127.0.0.7</lanip>"
                             "<function>1002</function><lanip>2</lanip></Other>"));

    MessageRecord plain = MessageRecord::fromWire(QByteArray("<Request><function>1002</function></Request>"));
    ASSERT_TRUE(plain.setText(u"Lanip", QStringLiteral("127.0.0.9")));
    // With no lanip present, the new element goes last under the root, and toText writes the
    // declaration although the wire bytes had none.
    EXPECT_EQ(plain.toText(),
              QStringLiteral("<?xml version=\"1.0\"?><Request><function>1002</function>"
                             "<lanip>127.0.0.9</lanip></Request>"));

    // Here lanip holds an element, so setText returns false rather than replace the child with
    // text.
    MessageRecord nested = MessageRecord::fromText(QStringLiteral("<r><lanip><x/></lanip></r>"));
    EXPECT_FALSE(nested.setText(u"Lanip", QStringLiteral("127.0.0.9")));
    EXPECT_TRUE(nested.holdsElements(u"lanip")) << "left as it was";
}

TEST(MessageRecord, StreamFieldsDecodeBase64)
{
    // Because 7 and 256 share no factor, i * 7 runs through every byte value, zero included.
    QByteArray info(1052, '\0');
    for (int i = 0; i < info.size(); ++i)
        info[i] = char(i * 7);
    QString text;
    // An empty string becomes a fresh Request record on the first write.
    setXmlStream(text, u"FirendInfor", info);
    setXmlValue(text, u"short", QStringLiteral("QUI=")); // "AB"
    setXmlValue(text, u"broken", QStringLiteral("!!"));
    setXmlValue(text, u"empty", QString());
    // Plain text replacement splices an element that holds elements in front of the closing tag.
    text.replace(QStringLiteral("</Request>"), QStringLiteral("<nested><a/></nested></Request>"));
    const MessageRecord record = MessageRecord::fromText(text);
    EXPECT_EQ(record.stream(u"firendinfor"), info);
    EXPECT_EQ(record.stream(u"short"), QByteArray("AB"));
    // An optional without a value stands for all four cases: text that is no base64, an empty
    // field, no such field, and a field holding elements.
    for (const char16_t* key : {u"broken", u"empty", u"missing", u"nested"})
        EXPECT_FALSE(record.stream(key).has_value()) << QString::fromUtf16(key).toStdString();
}

// The builder must write exactly what the record functions write today: the wire bytes of
// every record the program sends stay the same.
TEST(MessageBuilder, WritesTheSameBytesAsTheRecordFunctions)
{
    // A fixed local date and time, so both writers format the same moment.
    const QDateTime moment(QDate(2024, 3, 5), QTime(7, 8, 9));
    // Descending byte values, most with the high bit set, for the stream step.
    QByteArray bytes(200, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(255 - i);
    // Values that need escaping or that XML cannot hold as they are: markup and the CDATA end,
    // line breaks, a lone blank, control characters, characters beyond the basic plane, a
    // noncharacter with a lone surrogate, and an embedded zero kept by the explicit length 7. The
    // builder must write each exactly as setXmlValue does.
    const QString awkward[] = {
        QStringLiteral("a<b>&c\"d'e]]>"),
        QStringLiteral("line\r\nnext\n"),
        QStringLiteral(" "),
        QStringLiteral("\t\x01\x1f control"),
        QString(),
        QStringLiteral("你好 \U0001F600 ü"),
        QString(QChar(0xFFFF)) + QChar(0xD800) + QStringLiteral("lone"),
        QString::fromUtf16(u"cut\0off", 7),
    };
    using Step = std::function<void(QString&, MessageBuilder&)>;
    // Each case is a list of steps, and every step applies the same change to the text and to the
    // builder so the two can be compared at the end.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"search probe", {[](QString& t, MessageBuilder& b) {
             setXmlValue(t, u"function", 1002);
             setXmlValue(t, u"operation", 20032);
             // A builder made from Function::FriendInfo and Operation::Probe must give the same
             // two elements that setXmlValue writes for function 1002 and operation 20032.
             b = MessageBuilder(Function::FriendInfo, Operation::Probe);
         }}},
        {"typed values", {[&](QString& t, MessageBuilder& b) {
             setXmlValue(t, u"Int", -5);
             b.set(u"Int", -5);
             setXmlValue(t, u"t", true);
             b.set(u"t", true);
             setXmlValue(t, u"f", false);
             b.set(u"f", false);
             setXmlValue(t, u"byte", quint8(200));
             b.set(u"byte", quint8(200));
             // The extremes of both 64-bit types must print with every digit, in the same form
             // from either writer.
             setXmlValue(t, u"big", std::numeric_limits<qint64>::min());
             b.set(u"big", std::numeric_limits<qint64>::min());
             setXmlValue(t, u"huge", std::numeric_limits<quint64>::max());
             b.set(u"huge", std::numeric_limits<quint64>::max());
             setXmlValue(t, u"dt", moment);
             b.set(u"dt", moment);
             // A narrow literal, which the record functions read as UTF-8.
             setXmlValue(t, u"utf8", "宋体");
             b.set(u"utf8", "宋体");
             setXmlStream(t, u"FirendInfor", bytes);
             b.setStream(u"FirendInfor", bytes);
         }}},
        {"set again keeps the place", {[](QString& t, MessageBuilder& b) {
             // " A " and "b" differ from a and B only in blanks and case, so they rewrite those
             // elements in place. The text ends with a holding " A ", b holding "b" and c holding
             // "c".
             for (const char16_t* key : {u"a", u"B", u" A ", u"c", u"b"}) {
                 setXmlValue(t, key, QString::fromUtf16(key));
                 b.set(key, QString::fromUtf16(key));
             }
             // a b is no element name, so both writers must refuse it and leave their text as it
             // was.
             setXmlValue(t, u"a b", QStringLiteral("no name"));
             b.set(u"a b", QStringLiteral("no name"));
         }}},
    };
    // Built in a loop, with one step per awkward value, each followed by a write of after.
    Case values {"awkward values", {}};
    for (int i = 0; i < int(std::size(awkward)); ++i)
        values.steps.push_back([&awkward, i](QString& t, MessageBuilder& b) {
            const QString key = QStringLiteral("v%1").arg(i);
            setXmlValue(t, key, awkward[i]);
            b.set(key, awkward[i]);
            setXmlValue(t, u"after", QString::number(i)); // the value above is re-read each time
            b.set(u"after", QString::number(i));
        });
    cases.push_back(values);

    // Each case starts from newXmlRecord and a default builder, which already have to agree in the
    // empty case.
    for (const Case& c : cases) {
        QString text = newXmlRecord();
        MessageBuilder builder;
        for (const Step& step : c.steps)
            step(text, builder);
        EXPECT_EQ(builder.text(), text) << c.name;
        // The second check compares the bytes that actually go out on the wire.
        EXPECT_EQ(encodeWireText(builder.text()), encodeWireText(text)) << c.name;
    }
}

TEST(MessageBuilder, BuiltRecordsReadBack)
{
    // set returns the builder, so the calls chain and text() reads the finished record.
    const QString text = MessageBuilder(Function::Message, Operation::InstantMessage)
                             .set(u"UserSign", QStringLiteral("abc"))
                             .set(u"MsgText", QStringLiteral("<hi> & \U0001F600"))
                             .set(u"fontsize", 9)
                             .text();
    // Through the wire, as a peer receives it (the emoji travels as two 3-byte sequences).
    const MessageRecord record = MessageRecord::fromWire(encodeWireText(text));
    // number() turns the enumerator into the integer that function() reads back.
    EXPECT_EQ(record.function(), telmir::number(Function::Message));
    EXPECT_EQ(record.operation(), telmir::number(Operation::InstantMessage));
    EXPECT_EQ(record.text(u"usersign"), "abc");
    EXPECT_EQ(record.text(u"msgtext"), QStringLiteral("<hi> & \U0001F600"));
    // The key FontSize matches fontsize, and the int 9, written as text, reads back as 9.
    EXPECT_EQ(record.integer(u"FontSize"), 9);
    // Reading and then writing back without changes must reproduce the builder's text exactly.
    EXPECT_EQ(record.toText(), text);
}

// Datagrams that are plain UTF-8 are parsed as they are; all others go through the wire text
// decoding. Both ways must give the same record.
TEST(MessageRecord, WireBytesReadAsTheirDecodedText)
{
    // Rows mix bytes the wire decoding accepts with bytes it rejects, so the two paths must agree
    // on both parsed and invalid records. The explicit length keeps the zero byte in the last row.
    const std::vector<QByteArray> datagrams = {
        "<r><m>plain ascii</m></r>",
        " \r\n<r><m>blanks around</m></r>\t ",
        "<r><m>\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xEF\xBF\xBE</m></r>", // edges
        "<r><m>\xE4\xBD\xA0\xE5\xA5\xBD</m></r>",
        "<r><m>\xED\xA0\xBD\xED\xB8\x80</m></r>", // a surrogate pair, one 3-byte sequence each
        "<r><m>\xC0\x80\xC1\xBF</m></r>",         // overlong forms the wire decoding accepts
        "<r><m>\xE0\x80\xAF</m></r>",
        "<r><m>\xF0\x9F\x98\x80</m></r>", // a 4-byte sequence fails the wire decoding
        "<r><m>\xC3</m></r>",
        QByteArray("<r><m>nul\0inside</m></r>", 23),
    };
    for (const QByteArray& datagram : datagrams) {
        MessageRecord fromWire = MessageRecord::fromWire(datagram);
        const MessageRecord fromText = MessageRecord::fromText(decodeWireText(datagram));
        // Validity, the field and the rewritten text must agree. The field must also match what
        // getXmlValue reads from the decoded text.
        EXPECT_EQ(fromWire.isValid(), fromText.isValid()) << datagram.toHex().toStdString();
        EXPECT_EQ(fromWire.text(u"m"), fromText.text(u"m")) << datagram.toHex().toStdString();
        EXPECT_EQ(fromWire.toText(), fromText.toText()) << datagram.toHex().toStdString();
        EXPECT_EQ(fromWire.text(u"m"), getXmlValue(decodeWireText(datagram), u"m")) << datagram.toHex().toStdString();
    }
    // Row 4 decodes to two surrogate code units, which together form one character in the QString.
    EXPECT_EQ(MessageRecord::fromWire(datagrams[4]).text(u"m"), QStringLiteral("\U0001F600"));
}

} // namespace

} // namespace telmir
