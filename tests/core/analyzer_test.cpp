/*
 * Tests that Analyzer turns datagrams into records, dispatches them by function and operation to a
 * registered ProtocolHandler, and reports failures through its writeLogEvent sink. A
 * RecordingModel registered for FriendInfo stands in for the real handler and keeps each accepted
 * call. Datagrams posted with postDatagram are processed later, so calls and log lines are read
 * under mutexes and awaited with waitFor. analyzeItem is called directly where a test needs each
 * result before checking it. The tests cover dispatch, tagging with the sender, error logging,
 * arrival order, item reuse and the queue limit.
 */
#include "codec/message_record.h"
#include "codec/xml_record.h"
#include "core/analyzer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace telmir {

using testsupport::waitFor;

namespace {

// A handler that knows operations 1 and 20032 and remembers what reached it.
class RecordingModel : public ProtocolHandler {
public:
    struct Call {
        int operation;
        QString record;
    };
    // Guards calls, because the analyzer can push a call while the test thread reads the list.
    std::mutex mutex;
    std::vector<Call> calls;

    // Returns a copy taken under the lock, so the test can index it while more calls may still
    // arrive.
    std::vector<Call> callsSoFar()
    {
        std::lock_guard lock(mutex);
        return calls;
    }

protected:
    // Operation 666 throws, to check that handler exceptions are logged with the operation and
    // sender. Other operations besides 1 and 20032 return false, which the error cases expect to
    // produce a log line.
    bool analyzeOperation(int operation, const telmir::MessageRecord& record) override
    {
        if (operation == 666)
            throw XmlError("broken handler");
        if (operation != 1 && operation != 20032)
            return false;
        std::lock_guard lock(mutex);
        calls.push_back({operation, record.toText()});
        return true;
    }
};

struct AnalyzerFixture : ::testing::Test {
    Analyzer analyzer;
    // Not owning: the analyzer owns the handler after registerHandler, and the pointer stays valid
    // as long as analyzer lives.
    RecordingModel* model = nullptr;
    std::mutex logMutex;
    std::vector<QString> log;

    AnalyzerFixture()
    {
        // The raw pointer is taken before the move, because owned is empty afterwards.
        auto owned = std::make_unique<RecordingModel>();
        model = owned.get();
        analyzer.registerHandler(telmir::Function::FriendInfo, std::move(owned));
        analyzer.writeLogEvent = [this](const QString& text) {
            std::lock_guard lock(logMutex);
            log.push_back(text);
        };
    }

    void feed(const QByteArray& bytes, const char* sender = "127.0.0.9")
    {
        PeerAddress peer;
        // qstrncpy truncates the sender to the ip buffer. The port is fixed because no test checks
        // it.
        qstrncpy(peer.ip, sender, sizeof peer.ip);
        peer.port = 6810;
        analyzer.postDatagram(bytes.constData(), static_cast<std::uint16_t>(bytes.size()), peer);
    }

    std::vector<QString> Log()
    {
        std::lock_guard lock(logMutex);
        return log;
    }
};

} // namespace

TEST_F(AnalyzerFixture, DispatchesByFunctionAndTagsTheRealSender)
{
    // Without setStatus(true) the datagrams would only be queued (see QueuedWhileOff...).
    analyzer.setStatus(true);
    feed("<Request><function>1002</function><operation>20032</operation></Request>");
    feed("<?xml version=\"1.0\"?><Request><function>1002</function><operation>1</operation>"
         "<lanip>10.9.9.9</lanip></Request>",
         "127.0.0.7");
    ASSERT_TRUE(waitFor([&] { return model->callsSoFar().size() == 2; }));
    const auto calls = model->callsSoFar();
    EXPECT_EQ(calls[0].operation, 20032);
    // The lookups spell the tag as Lanip and LANIP, so they rely on getXmlValue matching names
    // regardless of case.
    EXPECT_EQ(getXmlValue(calls[0].record, u"Lanip"), "127.0.0.9");
    EXPECT_EQ(calls[1].operation, 1);
    EXPECT_EQ(getXmlValue(calls[1].record, u"LANIP"), "127.0.0.7") << "a spoofed Lanip is replaced";
    EXPECT_TRUE(Log().empty());
}

TEST_F(AnalyzerFixture, ErrorTextsGoToTheLogSink)
{
    struct Case {
        QByteArray datagram;
        std::vector<QString> log;
    };
    // An empty log list means the datagram is dropped silently: a missing operation or function,
    // text that is not XML, bad bytes, or an empty datagram. The operation in the second
    // element-holding case is reported as 0 because it could not be read.
    const std::vector<Case> cases = {
        {"<Request><function>1003</function><operation>1</operation></Request>", {"错误"}},
        {"<Request><function>abc</function><operation>1</operation></Request>", {"错误"}},
        {"<Request><function>1002</function></Request>", {}},
        {"<Request><function>1002</function><operation>20099</operation></Request>", {"未知的操作动词"}},
        {"<Request><function>1002</function><operation>x</operation></Request>", {"未知的操作动词"}},
        {"<Request><function>1002</function><operation>666</operation></Request>",
         {"operation 666 from 127.0.0.9: broken handler"}},
        // Fields that hold elements are reported, never thrown through the handlers.
        {"<Request><function><x/></function><operation>1</operation></Request>",
         {"the element <function> holds elements, not text"}},
        {"<Request><function>1002</function><operation>1<x/></operation></Request>",
         {"operation 0 from 127.0.0.9: the element <operation> holds elements, not text"}},
        {"<Request><function>1002</function><operation>1</operation><lanip><x/></lanip></Request>",
         {"the element <lanip> holds elements, not text"}},
        {"<Request><operation>1</operation></Request>", {}},
        {"not xml at all", {}},
        {QByteArray("<Request><function>1002\xC3\x28</function></Request>"), {}},
        {QByteArray(), {}},
    };
    for (const Case& c : cases) {
        {
            // Cleared for each case, so that each expectation covers only that case's own lines.
            std::lock_guard lock(logMutex);
            log.clear();
        }
        DatagramItem item;
        item.bytes.assign(c.datagram.begin(), c.datagram.end());
        item.length = static_cast<std::uint16_t>(c.datagram.size());
        qstrncpy(item.senderIp, "127.0.0.9", sizeof item.senderIp);
        analyzer.setStatus(true);
        analyzer.analyzeItem(item);
        EXPECT_EQ(Log(), c.log) << c.datagram.constData();
    }
    // No case reaches the handler. Each one fails before dispatch, has an operation the model
    // rejects, or throws.
    EXPECT_TRUE(model->callsSoFar().empty());
}

TEST_F(AnalyzerFixture, QueuedWhileOffThenAnalysedInArrivalOrderWithRecycledItems)
{
    for (int i = 0; i < 10; ++i)
        feed(QStringLiteral("<Request><function>1002</function><operation>1</operation><n>%1</n></Request>")
                 .arg(i)
                 .toUtf8());
    // The predicate is never true, so this only sleeps 100 ms to give a wrongly started analysis
    // time to show up.
    waitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(model->callsSoFar().empty());
    // The analyzer is still off, so all ten wait in the queue, one item each.
    EXPECT_EQ(analyzer.itemCount(), 10u);

    analyzer.setStatus(true);
    ASSERT_TRUE(waitFor([&] { return model->callsSoFar().size() == 10; }));
    const auto calls = model->callsSoFar();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(getXmlValue(calls[i].record, u"n"), QString::number(i));

    analyzer.setStatus(false);
    for (int i = 0; i < 5; ++i)
        feed("<Request><function>1002</function><operation>1</operation></Request>");
    // The ten items were recycled after processing, so five new datagrams reuse them and the count
    // stays at 10.
    EXPECT_EQ(analyzer.itemCount(), 10u) << "a later, smaller burst allocates nothing";
}

TEST_F(AnalyzerFixture, FloodIsBoundedByDroppingTheOldest)
{
    const int fed = int(Analyzer::QueueLimit) + 1000;
    for (int i = 0; i < fed; ++i)
        feed(QStringLiteral("<Request><function>1002</function><operation>1</operation><n>%1</n></Request>")
                 .arg(i)
                 .toUtf8());
    EXPECT_EQ(analyzer.queuedCount(), Analyzer::QueueLimit);
    analyzer.setStatus(true);
    ASSERT_TRUE(waitFor([&] { return model->callsSoFar().size() == Analyzer::QueueLimit; }));
    // The oldest fed - QueueLimit datagrams, that is 1000, were dropped, so the first call carries
    // n = 1000.
    EXPECT_EQ(getXmlValue(model->callsSoFar().front().record, u"n"), QString::number(fed - int(Analyzer::QueueLimit)));
}

} // namespace telmir
