/*
 * Tests the EventBus rules for choosing who receives a posted event in each target class: the
 * newest subscriber, a subscriber by key, or everyone from newest to oldest. It also checks that
 * data events are never dropped, that refresh events merge per key, and that a poster blocks at
 * DataEventLimit until the bus is closed. Other tests cover handlers that throw, or that subscribe
 * and unsubscribe while delivery runs. Most tests switch the bus on with setStatus(true) and empty
 * it with deliverAll. The last two check that delivery runs only while the bus is on, and only on
 * the user-interface thread between event-loop turns.
 */
#include "codec/share.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <gtest/gtest.h>
#include <vector>

namespace telmir {

using testsupport::waitFor;

namespace {

// records which subscriber got which event codes.
struct Log {
    // Subscriber name and event code, in delivery order.
    std::vector<std::pair<QString, int>> calls;
    EventHandler handler(const QString& who)
    {
        // Captures this, so the Log must outlive every delivery to these handlers.
        return [this, who](const Event& data) { calls.emplace_back(who, data.code); };
    }
    std::vector<QString> receivers() const
    {
        std::vector<QString> result;
        for (const auto& call : calls)
            result.push_back(call.first);
        return result;
    }
};

// Empties the queue in one call, so a test need not wait for the event loop.
void drain(EventBus& bus) { bus.deliverAll(); }

} // namespace

TEST(EventBus, DeliveryRulesPerClass)
{
    struct Case {
        const char* name;
        std::uint8_t targetClass;
        QString key;
        std::vector<QString> expected;
    };
    // Lower case here; posting it upper case shows keys are compared without regard to case.
    const QString sign = "0123456789abcdef0123456789abcdef";
    const std::vector<Case> cases = {
        {"class 1 reaches only the newest main window", tcMain, {}, {"main2"}},
        {"class 2 reaches only the newest core subscriber", tcCore, {}, {"core"}},
        {"class 3 by key, newest of two windows, any letter case", tcChat, sign.toUpper(), {"chat2"}},
        {"class 3 with another key reaches nobody", tcChat, "ffffffffffffffffffffffffffffffff", {}},
        {"class 4 with no pane is dropped", tcMedia, sign, {}},
        {"class 6 by channel identifier", tcFileTransfer, "ABCDEF", {"file"}},
        {"class 0 reaches everyone, newest first", tcAll, {}, {"file", "chat2", "chat1", "core", "main2", "main1"}},
    };
    // Fresh bus and log for each case, so earlier deliveries are not counted.
    for (const Case& c : cases) {
        EventBus bus;
        Log log;
        bus.subscribe(tcMain, {}, log.handler("main1"));
        bus.subscribe(tcMain, {}, log.handler("main2"));
        bus.subscribe(tcCore, {}, log.handler("core"));
        bus.subscribe(tcChat, sign, log.handler("chat1"));
        bus.subscribe(tcChat, sign, log.handler("chat2"));
        // Subscribed in lower case but posted as "ABCDEF".
        bus.subscribe(tcFileTransfer, "abcdef", log.handler("file"));
        bus.setStatus(true);
        bus.post(c.targetClass, 10001, c.key, {});
        drain(bus);
        EXPECT_EQ(log.receivers(), c.expected) << c.name;
    }
}

TEST(EventBus, UnsubscribeStopsEventsAlreadyPending)
{
    EventBus bus;
    Log log;
    auto older = bus.subscribe(tcMain, {}, log.handler("older"));
    auto newer = bus.subscribe(tcMain, {}, log.handler("newer"));
    // Posted while newer is still subscribed, which shows the receiver is chosen at delivery, not
    // at posting.
    bus.post(tcMain, 1, {}, {});
    bus.unsubscribe(newer);
    bus.setStatus(true);
    drain(bus);
    EXPECT_EQ(log.receivers(), std::vector<QString> {"older"}) << "the class falls back to the older window";
}

TEST(EventBus, DataEventsAreNeverDroppedAndRefreshesCoalesce)
{
    EventBus bus;
    Log log;
    bus.subscribe(tcMain, {}, log.handler("main"));
    bus.subscribe(tcAll, {}, log.handler("all"));
    const QString sign = "0123456789abcdef0123456789abcdef";
    for (int i = 0; i < 3000; ++i) {
        bus.post(tcMain, evMessageWaiting, sign, QString::number(i));     // carries data
        // Alternating case still refers to one contact, so these merge into a single pending
        // refresh.
        bus.post(tcAll, evContactChanged, i % 2 ? sign : sign.toUpper()); // one refresh, any case
    }
    bus.post(tcAll, evContactChanged, "ffffffffffffffffffffffffffffffff"); // another contact
    // 3000 data events plus one refresh for each of the two contacts.
    EXPECT_EQ(bus.pendingCount(), 3002u);
    bus.setStatus(true);
    drain(bus);
    std::vector<int> waiting, refreshes;
    for (const auto& [who, code] : log.calls)
        (code == evMessageWaiting ? waiting : refreshes).push_back(code);
    EXPECT_EQ(waiting.size(), 3000u) << "every message event arrives";
    // tcAll reaches both the main and the all subscriber: 2 contacts × 2 subscribers.
    EXPECT_EQ(refreshes.size(), 2u * 2) << "one refresh per contact, to both subscribers";

    bus.post(tcAll, evContactChanged, sign);
    drain(bus);
    // 3000 + 4 from before, plus this refresh delivered to 2 subscribers.
    EXPECT_EQ(log.calls.size(), 3000u + 4 + 2) << "a refresh after delivery is queued again";
}

TEST(EventBus, PosterOnAnotherThreadWaitsForRoomUntilClosed)
{
    EventBus bus;
    std::atomic<int> posted {0};
    std::thread poster([&] {
        // The bus stays off, so nothing is delivered and the queue only fills.
        for (std::size_t i = 0; i < EventBus::DataEventLimit + 10; ++i) {
            bus.post(tcCore, evChatMessage, {}, {});
            ++posted;
        }
    });
    ASSERT_TRUE(waitFor([&] { return posted == int(EventBus::DataEventLimit); }));
    // Shows the poster stays blocked instead of passing the limit later.
    waitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(posted, int(EventBus::DataEventLimit)) << "the poster waits while the bus is full";
    // Closing releases the blocked poster, and its remaining posts are queued rather than dropped.
    bus.close();
    poster.join();
    EXPECT_EQ(bus.pendingCount(), EventBus::DataEventLimit + 10) << "nothing was dropped";
}

TEST(EventBus, HandlerErrorsAreLoggedAndDeliveryGoesOn)
{
    EventBus bus;
    Log log;
    bus.subscribe(tcAll, {}, log.handler("second"));
    // Newer than "second", so for tcAll it runs first and throws before "second" is reached.
    bus.subscribe(tcAll, {}, [](const Event&) { throw std::runtime_error("broken handler"); });
    // Empties the log, so the only line left is the one about the exception.
    clearLog();
    bus.setStatus(true);
    bus.post(tcAll, 7);
    drain(bus);
    EXPECT_EQ(log.receivers(), std::vector<QString> {"second"});
    const QStringList lines = logSnapshot();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains("broken handler")) << lines.front().toStdString();
}

TEST(EventBus, LongKeysAreCutTheSameWayOnBothSides)
{
    EventBus bus;
    Log log;
    const QString key40 = QString(40, QLatin1Char('a'));
    bus.subscribe(tcRemote, key40, log.handler("pane"));
    bus.setStatus(true);
    // Matches only if both keys are compared on no more than their first 32 characters.
    bus.post(tcRemote, 10082, key40.left(32) + "bbbbbbbb", {});
    drain(bus);
    EXPECT_EQ(log.receivers(), std::vector<QString> {"pane"});
}

TEST(EventBus, HandlerMaySubscribeAndUnsubscribeDuringDelivery)
{
    EventBus bus;
    Log log;
    SubscriptionHandle self;
    // self is assigned once subscribe returns, before any delivery, so the handler unsubscribes a
    // valid handle.
    self = bus.subscribe(tcAll, {}, [&](const Event& data) {
        log.calls.emplace_back("self", data.code);
        bus.unsubscribe(self);
        bus.subscribe(tcMain, {}, log.handler("late"));
    });
    bus.setStatus(true);
    bus.post(tcAll, 1, {}, {});
    // Posted before "late" exists, yet it reaches "late", because receivers are looked up at
    // delivery.
    bus.post(tcMain, 2, {}, {});
    drain(bus);
    EXPECT_EQ(log.calls, (std::vector<std::pair<QString, int>> {{"self", 1}, {"late", 2}}));
}

TEST(EventBus, PostsFromAnyThreadAreDeliveredOnTheUserInterfaceThreadOnlyWhileOn)
{
    auto bus = std::make_unique<EventBus>();
    std::vector<int> codes;
    bool onUiThread = true;
    bus->subscribe(tcCore, {}, [&](const Event& data) {
        codes.push_back(data.code);
        // Stays true only if every call ran on the application's main thread.
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
    });
    std::thread([&] {
        bus->postToCore(1);
        bus->postToCore(2);
    }).join();
    // Waits 300 ms with the bus off to show the two events are held, not delivered.
    waitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(codes.empty()) << "nothing is delivered while switched off";
    bus->setStatus(true);
    ASSERT_TRUE(waitFor([&] { return codes.size() == 2; }));
    EXPECT_EQ(codes, (std::vector<int> {1, 2}));
    EXPECT_TRUE(onUiThread);

    for (int code = 3; code < 50; ++code)
        bus->postToCore(code);
    // 2 + 47 = 49 events were posted; fewer than 49 delivered shows destruction dropped the
    // pending ones instead of working them off.
    bus.reset(); // destroyed on the user-interface thread with events pending: must not hang
    waitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_LT(codes.size(), 49u);
}

TEST(EventBus, DeliveryYieldsToTheEventLoopBetweenSlices)
{
    EventBus bus;
    int delivered = 0;
    int deliveredWhenTimerFired = -1;
    bus.subscribe(tcCore, {}, [&](const Event&) {
        if (++delivered == 1)
            QTimer::singleShot(0, [&] { deliveredWhenTimerFired = delivered; });
        // With 1 ms per handler, 1000 events take about a second.
        QThread::usleep(1000); // 1 ms a handler: the whole queue takes about a second
    });
    for (int i = 0; i < 1000; ++i)
        bus.postToCore(evChatMessage);
    bus.setStatus(true);
    ASSERT_TRUE(waitFor([&] { return delivered == 1000; }, std::chrono::seconds(60)));
    EXPECT_GE(deliveredWhenTimerFired, 0);
    // Fewer than 200 delivered when the timer fired means delivery gave control back to the event
    // loop in slices.
    EXPECT_LT(deliveredWhenTimerFired, 200) << "a timer due at once ran long before the queue was worked off";
}

} // namespace telmir
