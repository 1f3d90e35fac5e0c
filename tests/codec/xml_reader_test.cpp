/*
 * Tests TXmlReader, which parses a record once in its constructor and answers Value, Exists and
 * Attribute with trimmed keys that ignore case, reading text written by SetXmlValue and
 * SetXmlAttribute. Text that does not parse reads as empty. Asking the value of an element that
 * holds elements throws TXmlError.
 */
#include "codec/xml_reader.h"
#include "codec/xml_record.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlReader, ReadsManyKeysOfOneParse)
{
    QString text;
    SetXmlValue(text, u"Function", 1004);
    SetXmlValue(text, u"MsgText", QStringLiteral("a<b>&c"));
    SetXmlValue(text, u"empty", QString());
    SetXmlAttribute(text, u"font", u"Size", QStringLiteral("9"));
    // The const reader is queried several times after one construction.
    const TXmlReader reader(text);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.Value(u"FUNCTION"), QStringLiteral("1004"));
    EXPECT_EQ(reader.Value(u" msgtext "), QStringLiteral("a<b>&c"));
    EXPECT_TRUE(reader.Exists(u"Empty"));
    EXPECT_TRUE(reader.Value(u"empty").isEmpty());
    EXPECT_FALSE(reader.Exists(u"missing"));
    EXPECT_EQ(reader.Attribute(u"Font", u"size"), QStringLiteral("9"));
    // a b is no name, so both attribute and value reads give empty text rather than fail.
    EXPECT_TRUE(reader.Attribute(u"Font", u"a b").isEmpty());
    EXPECT_TRUE(reader.Value(u"a b").isEmpty());
}

TEST(XmlReader, InvalidTextReadsEmpty)
{
    for (const QString& text : {QString(), QStringLiteral("  "), QStringLiteral("plain"), QStringLiteral("<a><b>")}) {
        const TXmlReader reader(text);
        EXPECT_FALSE(reader.IsValid());
        EXPECT_TRUE(reader.Value(u"a").isEmpty());
        EXPECT_FALSE(reader.Exists(u"a"));
        EXPECT_TRUE(reader.Attribute(u"a", u"b").isEmpty());
    }
}

TEST(XmlReader, ElementWithChildElementsRaises)
{
    const TXmlReader reader(QStringLiteral("<r><outer><deep/></outer></r>"));
    // Value throws for an element that holds elements, while Exists still finds it.
    EXPECT_THROW(reader.Value(u"outer"), TXmlError);
    EXPECT_TRUE(reader.Exists(u"outer"));
}

} // namespace
