/*
 * Drives FileTransferHandler with file-transfer messages built by the fixture and checks where
 * each one ends up. Later messages become events for the transfer whose channel they name, offers
 * become engine events or refusals, and unknown operations reach onError. Events for a transfer
 * wait on the fixture's event bus until deliverAll. A subscription on CHANNEL1 then gathers them.
 * Offers are checked through the posted list and sender.sent instead.
 */
#include "core/event_codes.h"
#include "core/file_transfer_handler.h"
#include "protocol_fixture.h"

namespace telmir {

namespace {

// Each test gets a fresh handler on the fixture's context. Only transfer events keyed CHANNEL1 are
// collected, so a message naming any other channel leaves transferEvents empty.
class FileTransferHandlerTest : public ProtocolFixture {
protected:
    FileTransferHandler model {context};
    std::vector<Event> transferEvents;
    SubscriptionHandle transfers = events.subscribe(tcFileTransfer, "CHANNEL1",
                                                    [this](const Event& data) { transferEvents.push_back(data); });

    // Builds a file-transfer message signed with sign. MyIdentifier is written only when given, so
    // an empty argument leaves the field out entirely rather than present but empty.
    static QString record(Operation operation, const QString& sign, const QString& identifier,
                          const QString& myIdentifier = {})
    {
        QString text = Message(Function::FileTransfer, operation, sign);
        setXmlValue(text, u"Identifier", identifier);
        if (!myIdentifier.isEmpty())
            setXmlValue(text, u"MyIdentifier", myIdentifier);
        return text;
    }
};

} // namespace

TEST_F(FileTransferHandlerTest, LaterMessagesReachTheTransferTheirIdentifierNames)
{
    struct Case {
        Operation operation;
        QString identifier;
        QString myIdentifier;
        int code; // 0: nothing reaches CHANNEL1
    };
    // Identifier wins when both fields are set: the first case gives OTHER as MyIdentifier and
    // still reaches CHANNEL1. Matching ignores case, since channel1 reaches CHANNEL1. With
    // Identifier empty, MyIdentifier is used for a cancel but not for a refusal.
    const Case cases[] = {
        {Operation::FileReady, "CHANNEL1", "OTHER", evFileAccepted},
        {Operation::FileAccept, "channel1", "", evFileReady},
        {Operation::FileRefuse, "CHANNEL1", "", evFileRefused},
        {Operation::FileCancel, "CHANNEL1", "", evFileCancelled},
        {Operation::FileDone, "CHANNEL1", "", evFileOver},
        {Operation::FileDone, "CHANNEL2", "", 0},
        // a sender that never learnt our identifier names its own
        {Operation::FileCancel, "", "CHANNEL1", evFileCancelled},
        {Operation::FileRefuse, "", "CHANNEL1", 0},
    };
    for (const Case& c : cases) {
        // Cleared per case so each expectation sees only the events of its own message.
        transferEvents.clear();
        model.analyze(parsed(record(c.operation, peerSign, c.identifier, c.myIdentifier)));
        // Transfer events are held until this call, so checking before it would find nothing.
        events.deliverAll();
        SCOPED_TRACE(int(c.operation));
        if (c.code == 0) {
            EXPECT_TRUE(transferEvents.empty());
            continue;
        }
        ASSERT_EQ(transferEvents.size(), 1u);
        EXPECT_EQ(transferEvents[0].code, c.code);
        // The forwarded text keeps the sender's UserSign, so the transfer can tell which peer
        // wrote.
        EXPECT_EQ(MessageRecord::fromText(transferEvents[0].text).text(u"UserSign"), peerSign);
    }
}

TEST_F(FileTransferHandlerTest, OffersReachTheEngineOnlyFromKnownContactsOutsideTheBlacklist)
{
    QString offer = Message(Function::FileTransfer, Operation::FileOffer, peerSign);
    // 5000000000 lies above the 32-bit range, and the posted text still carries it digit for
    // digit.
    setXmlValue(offer, u"iSumSize", "5000000000");
    setXmlValue(offer, u"iListCount", "1");
    setXmlValue(offer, u"sFileList", "big.iso");
    setXmlValue(offer, u"MyIdentifier", "CHANNEL9");
    model.analyze(parsed(offer));
    // A valid offer from a known contact becomes exactly one evFileOffer for the engine, keyed by
    // the sender's sign.
    ASSERT_EQ(postedSoFar(), (std::vector<std::pair<int, int>> {{tcCore, evFileOffer}}));
    EXPECT_EQ(posted[0].key, peerSign);
    EXPECT_EQ(MessageRecord::fromText(posted[0].text).text(u"iSumSize"), "5000000000");

    posted.clear();
    // Three offers must all be dropped: one signed with our own sign, one from a sign not in the
    // store, and one from the peer after its group is set to the literal name below.
    QString own = offer;
    setXmlValue(own, u"UserSign", ownTestSign);
    QString stranger = offer;
    setXmlValue(stranger, u"UserSign", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    model.analyze(parsed(own));
    model.analyze(parsed(stranger));
    users.modify(peerSign, [](ContactRecord& peer) { peer.setGroupName("黑名单"); });
    model.analyze(parsed(offer));
    EXPECT_TRUE(postedSoFar().empty());
    EXPECT_TRUE(sender.sent.empty()); // dropped without reply
}

// An offer that cannot be true reaches nobody: it is refused to its sender and logged.
TEST_F(FileTransferHandlerTest, OffersWithImpossibleFieldsAreRefused)
{
    struct Case {
        const char* size;
        const char* count;
        const char* list;
        bool valid;
    };
    // The size must parse, after trimming spaces, as a whole number; the cases accept 0 and 2^53
    // and reject negatives, text, empty and anything larger. The count must be positive and below
    // 2147483648 (2^31). The list must agree with the count: one plain name for a count of 1, and
    // "*" passes with a count of 2 but not 1. A count of 5 with a single name fails.
    const Case cases[] = {
        {"-1", "1", "a.bin", false},
        {"abc", "1", "a.bin", false},
        {"", "1", "a.bin", false},
        {"10000000000000000000", "1", "a.bin", false}, // beyond 64 bits
        {"9007199254740993", "1", "a.bin", false},     // 2^53 + 1
        {"9007199254740992", "1", "a.bin", true},      // 2^53
        {"0", "1", "empty.txt", true},
        {" 1000 ", "1", "a.bin", true},
        {"1000", "-3", "*", false},
        {"1000", "0", "*", false},
        {"1000", "2147483648", "*", false},
        {"1000", "x", "*", false},
        {"1000", "5", "a.bin", false},
        {"1000", "1", "*", false},
        {"1000", "1", "", false},
        {"1000", "2", "*", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " / " + c.count + " / " + c.list);
        // Posted events, sent replies and the log are reset per case, since every check below
        // counts from zero.
        posted.clear();
        sender.sent.clear();
        clearLog();
        QString offer = Message(Function::FileTransfer, Operation::FileOffer, peerSign);
        setXmlValue(offer, u"iSumSize", c.size);
        setXmlValue(offer, u"iListCount", c.count);
        setXmlValue(offer, u"sFileList", c.list);
        setXmlValue(offer, u"MyIdentifier", "CHANNEL7");
        model.analyze(parsed(offer));
        if (c.valid) {
            EXPECT_EQ(postedSoFar(), (std::vector<std::pair<int, int>> {{tcCore, evFileOffer}}));
            EXPECT_TRUE(sender.sent.empty());
            continue;
        }
        EXPECT_TRUE(postedSoFar().empty());
        ASSERT_EQ(sender.sent.size(), 1u);
        EXPECT_EQ(sender.Operation(0), Operation::FileRefuse);
        const MessageRecord refusal = MessageRecord::fromText(sender.sent[0].record);
        // The refusal names the offer's MyIdentifier as its Identifier, carries our sign, and goes
        // back to the offer's sender.
        EXPECT_EQ(refusal.text(u"Identifier"), "CHANNEL7");
        EXPECT_EQ(refusal.text(u"UserSign"), ownTestSign);
        EXPECT_EQ(sender.sent[0].sign, peerSign);
        EXPECT_EQ(logSnapshot().filter("Refused a file offer").size(), 1);
    }
}

TEST_F(FileTransferHandlerTest, UnknownOperationIsReported)
{
    QStringList errors;
    // Set before analyze so the report is captured; the error code is ignored here.
    model.onError = [&](int, const QString& message) { errors.append(message); };
    // 20059 serves only as a value outside the handled operations; the expected text is the
    // handler's own error message.
    model.analyze(parsed(Message(Function::FileTransfer, Operation(20059), peerSign)));
    EXPECT_EQ(errors, QStringList({"未知的操作动词"}));
}

} // namespace telmir
