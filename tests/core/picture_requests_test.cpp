/*
 * Tests the picture helpers: finding picture names in message text, turning typed emoticon codes
 * into names, the file size limit, and building and reading picture requests. readPictureRequest
 * is checked against the fixture's contacts, and the result's address comes from the stored
 * contact rather than from the record.
 */
#include "core/picture_requests.h"
#include "protocol_fixture.h"

namespace telmir {

namespace {
// A picture name is 32 hex digits of mixed case inside braces.
const QString name = QStringLiteral("{0123456789abcdef0123456789ABCDEF}");
}

// A name is listed once, at its first position. The uppercase repeat is not listed again, so the
// comparison ignores letter case.
TEST(PictureNames, FoundInMessageTextsInOrderOnce)
{
    const QString other = QStringLiteral("{FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF}");
    const struct {
        QString text;
        QStringList names;
    } cases[] = {
        {"a" + name + "b", {name}},
        {name + other + " " + name.toUpper(), {name, other}},
        {"{" + name, {name}},                        // a stray brace before a tag
        {"{0123456789abcdef0123456789ABCDE}", {}},   // 31 digits
        {"{0123456789abcdef0123456789ABCDEF0}", {}}, // 33 characters, no closing brace
        {"{0123456789abcdef0123456789ABCDEG}", {}},  // not a digit
        {"{０123456789abcdef0123456789ABCDE}", {}},  // a wide digit
        {"{}{}", {}},
        {name.left(20), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureNamesIn(c.text), c.names) << c.text.toStdString();
}

TEST(PictureNames, EmoticonCodesBecomeTheirNames)
{
    const QString smile = QStringLiteral("{11111111111111111111111111111111}");
    const QString cool = QStringLiteral("{22222222222222222222222222222222}");
    // Each entry is a name followed by a label, and the part of the label from "/" on is the code
    // that gets typed. "no code" has no "/", "空/" yields a bare "/" that is not used, and
    // "short/x" has no name in front.
    const QStringList emoticons = {smile + "微笑/wx", cool + "/cool", name + "no code", name + "空/", "short/x"};
    const struct {
        QString typed, sent;
    } cases[] = {
        {"/wx", smile},
        {"a/wx b /wx", "a" + smile + " b " + smile}, // typed twice: two names
        {"/WX", "/WX"},                              // letter case matters
        {"/cool/wx", cool + smile},
        {"a/b", "a/b"}, // neither "/" nor "short/x" is a code
        {"/x", "/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(emoticonCodesToTags(c.typed, emoticons), c.sent) << c.typed.toStdString();
}

TEST(PictureNames, FilesAbove2048WholeKilobytesAreTooLarge)
{
    // The size in whole kilobytes is compared with 2048. For example, 2048 * 1024 + 1023 bytes is
    // still 2048 whole kilobytes, while 2049 * 1024 bytes is over the limit.
    EXPECT_FALSE(pictureFileTooLarge(2048 * 1024));
    EXPECT_FALSE(pictureFileTooLarge(2048 * 1024 + 1023));
    EXPECT_TRUE(pictureFileTooLarge(2049 * 1024));
}

class PictureRequestTest : public ProtocolFixture { };

TEST_F(PictureRequestTest, RequestRecordCarriesSignPortAndName)
{
    const QString record = pictureRequestRecord(ownTestSign, 40000, name);
    // The built record is parsed back, checking that each field survives the round trip.
    const MessageRecord parsed = MessageRecord::fromText(record);
    EXPECT_EQ(parsed.function(), int(Function::Message));
    EXPECT_EQ(parsed.operation(), int(Operation::PictureRequest));
    EXPECT_EQ(parsed.text(u"UserSign"), ownTestSign);
    EXPECT_EQ(parsed.integer(u"ImagePort"), 40000);
    EXPECT_EQ(parsed.text(u"sFileSign"), name);
}

TEST_F(PictureRequestTest, OnlyUsableRequestsOfContactsAreServed)
{
    const auto request = readPictureRequest(context, pictureRequestRecord(peerSign, 40000, name));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->name, name);
    // The reply address comes from the peer's contact record.
    EXPECT_EQ(request->address, "127.0.0.5") << "the stored address, not one the record names";
    EXPECT_EQ(request->port, 40000);

    const QString stranger = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    const struct {
        const char* why;
        QString record;
    } refused[] = {
        {"not a contact", pictureRequestRecord(stranger, 40000, name)},
        {"port 0", pictureRequestRecord(peerSign, 0, name)},
        {"name too short", pictureRequestRecord(peerSign, 40000, name.chopped(1))},
        {"name too long", pictureRequestRecord(peerSign, 40000, name + "}")},
        {"not a record", "<Request><UserSign>x"},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(readPictureRequest(context, c.record).has_value()) << c.why;
    QString bigPort = pictureRequestRecord(peerSign, 1, name);
    // The port is written as text after building, so that the record holds a value above 65535.
    setXmlValue(bigPort, u"ImagePort", "70000");
    EXPECT_FALSE(readPictureRequest(context, bigPort).has_value()) << "port beyond 65535";
}

} // namespace telmir
