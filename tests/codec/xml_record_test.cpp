/*
 * Tests the free record functions that treat a QString as an XML record: setXmlValue and its
 * attribute, stream and buffer forms write children of the root, and the get and exists forms read
 * them. Written names are trimmed and lowered, lookups ignore case, only the root's children
 * count, and the first of a name wins. Text that does not parse reads as empty and is left
 * unchanged by writes, and an element holding elements raises XmlError. Later tests feed deeply
 * nested, entity-laden and randomly damaged documents, compare with MessageRecord, and save and
 * load record files.
 */
#include "codec/wire_text.h"
#include "codec/message_record.h"
#include "codec/xml_record.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// Every written record starts with this declaration, with no line break after it.
const QString Declaration = QStringLiteral("<?xml version=\"1.0\"?>");

TEST(XmlRecord, SearchProbeHasExactTextForm)
{
    QString text;
    // The empty text becomes a Request record, and Function is written lowered as function.
    setXmlValue(text, u"Function", 1002);
    setXmlValue(text, u"Operation", 20032);
    EXPECT_EQ(text,
              Declaration + QStringLiteral("<Request><function>1002</function><operation>20032</operation></Request>"));
    // A new record is the declaration and an empty Request element.
    EXPECT_EQ(newXmlRecord(), Declaration + QStringLiteral("<Request/>"));
}

TEST(XmlRecord, KeysAreTrimmedAndCaseInsensitive)
{
    QString text;
    setXmlValue(text, u"  UserSign\t", QStringLiteral("abc"));
    EXPECT_TRUE(text.contains(QStringLiteral("<usersign>abc</usersign>")));
    for (const QStringView key : {u"usersign", u"USERSIGN", u"uSeRsIgN", u"\r\n UserSign "}) {
        EXPECT_EQ(getXmlValue(text, key), QStringLiteral("abc")) << key.toString().toStdString();
        EXPECT_TRUE(xmlKeyExists(text, key));
    }
    // Another case of the same key rewrites the element rather than add a second one.
    setXmlValue(text, u"USERSIGN", QStringLiteral("def"));
    EXPECT_EQ(text.count(QStringLiteral("<usersign>")), 1);
    EXPECT_EQ(getXmlValue(text, u"UserSign"), QStringLiteral("def"));
}

TEST(XmlRecord, SettingAgainKeepsThePosition)
{
    QString text;
    setXmlValue(text, u"a", QStringLiteral("1"));
    setXmlValue(text, u"b", QStringLiteral("2"));
    setXmlValue(text, u"c", QStringLiteral("3"));
    // A rewrites a in place, and an empty value leaves b as an empty-element tag that still
    // exists.
    setXmlValue(text, u"A", QStringLiteral("changed"));
    setXmlValue(text, u"b", QString());
    EXPECT_EQ(text, Declaration + QStringLiteral("<Request><a>changed</a><b/><c>3</c></Request>"));
    EXPECT_TRUE(xmlKeyExists(text, u"b"));
    EXPECT_TRUE(getXmlValue(text, u"b").isEmpty());
}

TEST(XmlRecord, TypedValuesAsText)
{
    QString text;
    // bool is written as True or False, 64-bit extremes with every digit, and a QDateTime as
    // yyyy-MM-dd hh:mm:ss.
    setXmlValue(text, u"i", 1002);
    setXmlValue(text, u"n", -5);
    setXmlValue(text, u"t", true);
    setXmlValue(text, u"f", false);
    setXmlValue(text, u"byte", qint8(-128));
    setXmlValue(text, u"word", quint16(65535));
    setXmlValue(text, u"big", std::numeric_limits<qint64>::min());
    setXmlValue(text, u"huge", std::numeric_limits<quint64>::max());
    setXmlValue(text, u"huge2", std::uint64_t(1) << 63);
    setXmlValue(text, u"when", QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    // A narrow literal is read as UTF-8, matching the fromUtf8 comparison below.
    setXmlValue(text, u"literal", "中文");
    const std::pair<const char16_t*, const char*> expected[] = {
        {u"i", "1002"},
        {u"n", "-5"},
        {u"t", "True"},
        {u"f", "False"},
        {u"byte", "-128"},
        {u"word", "65535"},
        {u"big", "-9223372036854775808"},
        {u"huge", "18446744073709551615"},
        {u"huge2", "9223372036854775808"},
        {u"when", "2024-03-05 07:08:09"},
        {u"literal", "中文"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(getXmlValue(text, key), QString::fromUtf8(value)) << value;
}

TEST(XmlRecord, ValuesSurviveWriteAndWire)
{
    // Markup, the CDATA end and entity text, outer blanks, a lone blank, every line ending,
    // characters beyond the basic plane, and a tab.
    const QString values[] = {
        QStringLiteral("a < b > c & d \"e\" 'f' ]]> &amp;"),
        QStringLiteral("  leading and trailing blanks  "),
        QStringLiteral(" "),
        QStringLiteral("line one\r\nline two\nthree\r"),
        QStringLiteral("中文 ") + QString::fromUcs4(U"\U0001F600"),
        QStringLiteral("tab\there"),
    };
    for (const QString& value : values) {
        QString text;
        setXmlValue(text, u"MsgText", value);
        // Through the wire encoding and back, as a peer receives it. Blanks and carriage returns
        // must survive, so nothing may be trimmed or normalised.
        const QString received = decodeWireText(encodeWireText(text));
        EXPECT_EQ(getXmlValue(received, u"msgtext"), value) << value.toStdString();
    }
}

TEST(XmlRecord, ReadsAnyWellFormedDocument)
{
    // Each document holds function 1004 and an empty msgtext, written differently. One declares
    // another encoding and has line breaks. One has another root, with an upper-case FUNCTION
    // first that the lowered key does not match. One has a comment and a value split into CDATA 10
    // and text 04. One has a DOCTYPE, a root attribute and a processing instruction.
    const QString documents[] = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<Request>\r\n  <function>1004</function>\r\n"
                       "  <msgtext/>\r\n</Request>\r\n"),
        QStringLiteral("<Answer><FUNCTION>x</FUNCTION><function>1004</function><msgtext></msgtext></Answer>"),
        QStringLiteral("\r\n  <r><!-- note --><function><![CDATA[10]]>04</function><msgtext /></r>  \r\n"),
        QStringLiteral("<!DOCTYPE r><r a=\"1\"><function>1004</function><msgtext/><?pi x?></r>"),
    };
    for (const QString& document : documents) {
        EXPECT_EQ(getXmlValue(document, u"Function"), QStringLiteral("1004")) << document.toStdString();
        EXPECT_TRUE(xmlKeyExists(document, u"MsgText")) << document.toStdString();
        EXPECT_TRUE(getXmlValue(document, u"MsgText").isEmpty());
        EXPECT_FALSE(xmlKeyExists(document, u"Missing"));
        // A write keeps the root, adds at the end and drops the declaration's encoding.
        QString changed = document;
        setXmlValue(changed, u"Added", 1);
        // After a write the declaration is the plain one, whatever the document declared.
        EXPECT_TRUE(changed.startsWith(Declaration + u'<')) << changed.toStdString();
        EXPECT_EQ(getXmlValue(changed, u"function"), QStringLiteral("1004"));
        EXPECT_EQ(getXmlValue(changed, u"added"), QStringLiteral("1"));
    }
}

TEST(XmlRecord, OnlyRootChildrenAreKeysAndTheFirstOneCounts)
{
    const QString text = QStringLiteral("<Request><k>first</k><k>second</k><outer><deep>x</deep></outer></Request>");
    EXPECT_EQ(getXmlValue(text, u"k"), QStringLiteral("first"));
    EXPECT_FALSE(xmlKeyExists(text, u"deep"));
    QString changed = text;
    // Only the first k is rewritten; deep, inside outer, is no key.
    setXmlValue(changed, u"k", QStringLiteral("new"));
    EXPECT_TRUE(changed.contains(QStringLiteral("<k>new</k><k>second</k>")));
}

TEST(XmlRecord, ElementWithChildElementsRaises)
{
    QString text = QStringLiteral("<Request><outer><deep>x</deep></outer><plain>1</plain></Request>");
    const QString before = text;
    EXPECT_THROW(getXmlValue(text, u"outer"), XmlError);
    // Reads and writes both throw, and the failed write leaves the text as it was.
    EXPECT_THROW(setXmlValue(text, u"Outer", QStringLiteral("y")), XmlError);
    EXPECT_EQ(text, before);
    EXPECT_TRUE(xmlKeyExists(text, u"outer"));
    EXPECT_EQ(getXmlValue(text, u"plain"), QStringLiteral("1"));
}

TEST(XmlRecord, TextThatIsNotXmlReadsEmptyAndIsNotChanged)
{
    // Plain text, an unclosed root, mismatched tags, a cut end tag and an empty tag.
    const QString broken[] = {
        QStringLiteral("hello"),   QStringLiteral("<Request><a>1</a>"),
        QStringLiteral("<a></b>"), QStringLiteral("<Request><a>1</a></Request"),
        QStringLiteral("<>"),
    };
    for (const QString& original : broken) {
        QString text = original;
        EXPECT_TRUE(getXmlValue(text, u"a").isEmpty()) << original.toStdString();
        EXPECT_FALSE(xmlKeyExists(text, u"a"));
        // All three kinds of write must leave the text as it was.
        setXmlValue(text, u"a", 5);
        setXmlAttribute(text, u"a", u"x", QStringLiteral("1"));
        setXmlBuffer(text, u"b", "xyz", 3);
        EXPECT_EQ(text, original);
    }
    // Empty or blank text is no document to keep, so a write starts a new record there.
    for (const QString& blank : {QString(), QStringLiteral("   \r\n\t")}) {
        QString text = blank;
        setXmlValue(text, u"Function", 1001);
        EXPECT_EQ(text, Declaration + QStringLiteral("<Request><function>1001</function></Request>"));
    }
}

TEST(XmlRecord, KeysThatCannotBeNamesAreRefused)
{
    QString text;
    setXmlValue(text, u"ok", 1);
    const QString before = text;
    // Empty, blank, a blank inside, markup, a leading digit, an ampersand and a leading hyphen:
    // none is an element name, so writes are refused and reads find nothing.
    for (const QStringView key : {u"", u"  ", u"a b", u"<x>", u"1abc", u"a&b", u"-a"}) {
        setXmlValue(text, key, 2);
        setXmlAttribute(text, u"ok", key, QStringLiteral("v"));
        EXPECT_EQ(text, before) << key.toString().toStdString();
        EXPECT_TRUE(getXmlValue(text, key).isEmpty());
        EXPECT_FALSE(xmlKeyExists(text, key));
    }
}

TEST(XmlRecord, Attributes)
{
    QString text;
    // The attribute name is trimmed and lowered and the value escaped. Attributes stay in the
    // order first set, so color comes before size, and setting color again replaces it.
    setXmlAttribute(text, u"Font", u" Color ", QStringLiteral("a\"<&>"));
    setXmlAttribute(text, u"font", u"SIZE", QStringLiteral("9"));
    setXmlAttribute(text, u"FONT", u"color", QStringLiteral("clRed"));
    EXPECT_EQ(text, Declaration + QStringLiteral("<Request><font color=\"clRed\" size=\"9\"/></Request>"));
    EXPECT_EQ(getXmlAttribute(text, u"Font", u"Size"), QStringLiteral("9"));
    EXPECT_TRUE(getXmlAttribute(text, u"Font", u"missing").isEmpty());
    EXPECT_TRUE(getXmlAttribute(text, u"missing", u"size").isEmpty());
    setXmlAttribute(text, u"font", u"color", QStringLiteral("a\"<&>"));
    EXPECT_EQ(getXmlAttribute(text, u"font", u"color"), QStringLiteral("a\"<&>"));
}

TEST(XmlRecord, BinaryValues)
{
    // Byte values 0 to 255, then 0 to 43 again, go through the stream form.
    QByteArray bytes(300, Qt::Uninitialized);
    for (qsizetype index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>(index);
    QString text;
    setXmlStream(text, u"FirendInfor", bytes);
    QByteArray read;
    EXPECT_TRUE(getXmlStream(text, u"firendinfor", read));
    EXPECT_EQ(read, bytes);

    char buffer[310];
    // The 0x5A filler shows which bytes were written: exactly 300, with buffer[300] untouched.
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(getXmlBuffer(text, u"FirendInfor", buffer, 300), 300);
    EXPECT_EQ(QByteArray(buffer, 300), bytes);
    EXPECT_EQ(buffer[300], 0x5A);

    setXmlBuffer(text, u"rect", "\x01\x02\x03\x04", 4);
    int rect = 0;
    // The int holds 0x04030201 on a little-endian host, where the first byte is the lowest.
    EXPECT_EQ(getXmlBuffer(text, u"Rect", &rect, sizeof rect), 4);
    EXPECT_EQ(rect, 0x04030201);
}

TEST(XmlRecord, BinaryValuesThatDoNotFitAreRefused)
{
    // empty has no content and *** is no base64.
    QString text = QStringLiteral("<Request><empty/><junk>***</junk></Request>");
    setXmlBuffer(text, u"big", QByteArray(64, 'x').constData(), 64);
    char buffer[80];
    std::memset(buffer, 0x5A, sizeof buffer);
    // 64 bytes do not fit in 63, so nothing is written and -1 is returned. A missing, empty or
    // unreadable field and a null buffer are refused the same way.
    EXPECT_EQ(getXmlBuffer(text, u"big", buffer, 63), -1);
    EXPECT_EQ(getXmlBuffer(text, u"missing", buffer, 80), -1);
    EXPECT_EQ(getXmlBuffer(text, u"empty", buffer, 80), -1);
    EXPECT_EQ(getXmlBuffer(text, u"junk", buffer, 80), -1);
    EXPECT_EQ(getXmlBuffer(text, u"big", nullptr, 80), -1);
    EXPECT_EQ(QByteArray(buffer, 80), QByteArray(80, 0x5A)) << "nothing written on refusal";
    QByteArray bytes;
    EXPECT_FALSE(getXmlStream(text, u"missing", bytes));
    EXPECT_FALSE(getXmlStream(text, u"empty", bytes));
    EXPECT_FALSE(getXmlStream(text, u"junk", bytes));
}

TEST(XmlRecord, HostileDocumentsAreHandledSafely)
{
    // Deep nesting, closed and unclosed: no recursion anywhere may blow the stack.
    const int depth = 60000 / 7;
    const QString unclosed = QStringLiteral("<Request>") + QStringLiteral("<a>").repeated(20000);
    EXPECT_TRUE(getXmlValue(unclosed, u"a").isEmpty());
    // depth is 60000 / 7 = 8571 because each <a></a> pair takes 7 characters, so the nested part
    // stays near 60000 characters.
    QString nested = QStringLiteral("<Request><k>1</k>") + QStringLiteral("<a>").repeated(depth)
        + QStringLiteral("</a>").repeated(depth) + QStringLiteral("</Request>");
    EXPECT_EQ(getXmlValue(nested, u"k"), QStringLiteral("1"));
    // The outermost a holds elements and throws, while k, before it, is still read and rewritten.
    EXPECT_THROW(getXmlValue(nested, u"a"), XmlError);
    setXmlValue(nested, u"k", 2);
    EXPECT_EQ(getXmlValue(nested, u"k"), QStringLiteral("2"));

    // Entities are never expanded: not internal ones, not external ones.
    const QString entities = QStringLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><r><k>&b;</k><e>&ext;</e><n>&lt;&#x4E2D;</n></r>");
    // Entity references stay literal text, while the predefined and character references are
    // decoded.
    EXPECT_EQ(getXmlValue(entities, u"k"), QStringLiteral("&b;"));
    EXPECT_EQ(getXmlValue(entities, u"e"), QStringLiteral("&ext;"));
    EXPECT_EQ(getXmlValue(entities, u"n"), QStringLiteral("<中"));

    // A document of a full datagram's size with many keys.
    QString large = QStringLiteral("<Request>");
    // 4000 keys from k0 to k3999; the ASSERT makes sure the document really exceeds 64000
    // characters.
    for (int index = 0; index < 4000; ++index)
        large += QStringLiteral("<k%1>%1</k%1>").arg(index);
    large += QStringLiteral("</Request>");
    ASSERT_GT(large.size(), 64000);
    EXPECT_EQ(getXmlValue(large, u"K3999"), QStringLiteral("3999"));
}

// Damaged datagrams: whatever arrives, reads never crash, and a write either leaves text
// that does not parse untouched or produces a record that reads the written value back.
TEST(XmlRecord, DamagedRecordsStayConsistent)
{
    QString original;
    setXmlValue(original, u"function", 1004);
    setXmlValue(original, u"UserSign", QStringLiteral("70350f6027bce3713f6b76473084309b"));
    setXmlValue(original, u"MsgText", QStringLiteral("你好 <&> \"quoted\""));
    setXmlAttribute(original, u"font", u"size", QStringLiteral("9"));
    // The damage works on the wire bytes, so it can also break multi-byte sequences.
    const QByteArray wire = encodeWireText(original);
    // Markup characters and a few non-ASCII bytes to insert.
    const char inserts[] = "<>&/=\"'![]?; \x80\xC3\xE4";
    // A fixed seed makes every run, and any failure, repeat.
    QRandomGenerator random(20240305);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = wire;
        // Each round makes one to four changes.
        for (int change = 1 + int(random.bounded(4)); change > 0; --change) {
            const qsizetype at = random.bounded(int(damaged.size()));
            // Each change overwrites a byte, inserts one of inserts, removes up to seven bytes, or
            // copies up to twelve bytes from elsewhere.
            switch (random.bounded(4)) {
            case 0:
                damaged[at] = static_cast<char>(random.bounded(256));
                break;
            case 1:
                damaged.insert(at, inserts[random.bounded(int(sizeof inserts - 1))]);
                break;
            case 2:
                damaged.remove(at, random.bounded(8));
                break;
            default:
                damaged.insert(at, damaged.mid(random.bounded(int(damaged.size())), 12));
                break;
            }
        }
        // Malformed bytes decode to empty text.
        const QString text = decodeWireText(damaged);
        // The parsed record reads what the record functions read, from the same bytes.
        const telmir::MessageRecord record = telmir::MessageRecord::fromWire(damaged);
        const bool valid = record.isValid();
        parsed += valid;
        for (const QStringView key : {u"function", u"usersign", u"msgtext", u"font"}) {
            // getXmlValue throws only for an element holding elements; then the record must say so
            // and give empty text.
            try {
                EXPECT_EQ(record.text(key), getXmlValue(text, key)) << damaged.toStdString();
                EXPECT_FALSE(record.holdsElements(key)) << damaged.toStdString();
            } catch (const XmlError&) {
                EXPECT_TRUE(record.holdsElements(key)) << damaged.toStdString();
                EXPECT_TRUE(record.text(key).isEmpty());
            }
            EXPECT_EQ(record.exists(key), xmlKeyExists(text, key)) << damaged.toStdString();
            // Called only to run the attribute read on damaged text; its result is not checked.
            getXmlAttribute(text, key, u"size");
        }
        QString written = text;
        // A write that throws ends the round without further checks.
        try {
            setXmlValue(written, u"probe", QStringLiteral("v<&>"));
        } catch (const XmlError&) {
            continue;
        }
        // A valid record must read the probe back. Text that did not parse must stay as it was,
        // unless it is blank, since blank text becomes a new record.
        if (valid) {
            EXPECT_EQ(getXmlValue(written, u"probe"), QStringLiteral("v<&>")) << damaged.toStdString();
        } else if (!text.trimmed().isEmpty()) {
            EXPECT_EQ(written, text) << damaged.toStdString();
        }
    }
    // The damage must leave a fair share readable, or the test would prove little.
    EXPECT_GT(parsed, 200);
}

TEST(XmlFile, SaveAndLoad)
{
    // QTemporaryDir removes the folder and its files when it goes out of scope.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("userconfig.xml"));
    QString text;
    setXmlValue(text, u"revertmsg", QStringLiteral("你好 <&>"));
    setXmlAttribute(text, u"font", u"size", QStringLiteral("9"));
    // Saving and then loading must give back the same text, Chinese and markup characters
    // included.
    ASSERT_TRUE(saveXmlFile(path, text));
    QString loaded;
    ASSERT_TRUE(loadXmlFile(path, loaded));
    EXPECT_EQ(loaded, text);

    // A text that does not parse writes nothing and keeps the old file.
    EXPECT_FALSE(saveXmlFile(path, QStringLiteral("not xml")));
    // The refused save kept the old file, which still loads as before.
    ASSERT_TRUE(loadXmlFile(path, loaded));
    EXPECT_EQ(loaded, text);
    // Empty text is no record, so no file is created.
    EXPECT_FALSE(saveXmlFile(folder.filePath(QStringLiteral("new.xml")), QString()));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("new.xml"))));
    // A missing folder is not created, so the save fails.
    EXPECT_FALSE(saveXmlFile(folder.filePath(QStringLiteral("no/such/folder.xml")), text));
}

TEST(XmlFile, LoadRefusesMissingAndBrokenFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString text = QStringLiteral("unchanged");
    // A missing or broken file makes load fail and leaves the output text untouched.
    EXPECT_FALSE(loadXmlFile(folder.filePath(QStringLiteral("missing.xml")), text));
    const QString broken = folder.filePath(QStringLiteral("broken.xml"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Request><a>1</a>");
    file.close();
    EXPECT_FALSE(loadXmlFile(broken, text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
}

TEST(XmlFile, LoadReadsOtherEncodings)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("utf16.xml"));
    const QString document = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Config>\r\n <name>宋体</name>\r\n</Config>");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // FF FE is the byte order mark for UTF-16 little-endian. The code units are then written raw,
    // which matches that mark on a little-endian host.
    file.write("\xFF\xFE");
    file.write(reinterpret_cast<const char*>(document.utf16()), document.size() * 2);
    file.close();
    QString text;
    ASSERT_TRUE(loadXmlFile(path, text));
    EXPECT_EQ(getXmlValue(text, u"Name"), QStringLiteral("宋体"));
    // The loaded text is rewritten with the plain declaration, and the line break after it is
    // dropped.
    EXPECT_TRUE(text.startsWith(Declaration + QStringLiteral("<Config>")));
}

} // namespace

} // namespace telmir
