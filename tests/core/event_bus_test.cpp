#include "core/event_bus.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

using testsupport::WaitFor;

namespace {

// Records which subscriber got which event codes.
struct Log {
    std::vector<std::pair<QString, int>> calls;
    TEventHandler Handler(const QString& who)
    {
        return [this, who](const TEventData& data) { calls.emplace_back(who, data.Code); };
    }
    std::vector<QString> Receivers() const
    {
        std::vector<QString> result;
        for (const auto& call : calls)
            result.push_back(call.first);
        return result;
    }
};

// Delivers everything pending, step by step, as the worker would.
void Drain(TEventThread& bus)
{
    while (bus.PendingCount() > 0)
        bus.DeliverStep();
}

} // namespace

TEST(EventBus, DeliveryRulesPerClass)
{
    struct Case {
        const char* name;
        std::uint8_t targetClass;
        QString key;
        std::vector<QString> expected;
    };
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
    for (const Case& c : cases) {
        TEventThread bus;
        Log log;
        bus.Subscribe(tcMain, {}, log.Handler("main1"));
        bus.Subscribe(tcMain, {}, log.Handler("main2"));
        bus.Subscribe(tcCore, {}, log.Handler("core"));
        bus.Subscribe(tcChat, sign, log.Handler("chat1"));
        bus.Subscribe(tcChat, sign, log.Handler("chat2"));
        bus.Subscribe(tcFileTransfer, "abcdef", log.Handler("file"));
        bus.SetStatus(true);
        bus.Post(c.targetClass, 10001, c.key, {});
        Drain(bus);
        EXPECT_EQ(log.Receivers(), c.expected) << c.name;
    }
}

TEST(EventBus, UnsubscribeStopsEventsAlreadyPending)
{
    TEventThread bus;
    Log log;
    auto older = bus.Subscribe(tcMain, {}, log.Handler("older"));
    auto newer = bus.Subscribe(tcMain, {}, log.Handler("newer"));
    bus.Post(tcMain, 1, {}, {});
    bus.Unsubscribe(newer);
    bus.SetStatus(true);
    Drain(bus);
    EXPECT_EQ(log.Receivers(), std::vector<QString>{"older"}) << "the class falls back to the older window";
}

TEST(EventBus, QueueKeepsTheNewest1025WhileSwitchedOff)
{
    TEventThread bus;
    Log log;
    bus.Subscribe(tcMain, {}, log.Handler("main"));
    for (int code = 0; code < 1030; ++code)
        bus.Post(tcMain, code, {}, {});
    EXPECT_EQ(bus.PendingCount(), 1025u);
    bus.SetStatus(true);
    Drain(bus);
    ASSERT_EQ(log.calls.size(), 1025u);
    EXPECT_EQ(log.calls.front().second, 5);
    EXPECT_EQ(log.calls.back().second, 1029);
    for (std::size_t i = 1; i < log.calls.size(); ++i)
        ASSERT_LT(log.calls[i - 1].second, log.calls[i].second) << "oldest first";
}

TEST(EventBus, LongKeysAreCutTheSameWayOnBothSides)
{
    TEventThread bus;
    Log log;
    const QString key40 = QString(40, QLatin1Char('a'));
    bus.Subscribe(tcRemote, key40, log.Handler("pane"));
    bus.SetStatus(true);
    bus.Post(tcRemote, 10082, key40.left(32) + "bbbbbbbb", {});
    Drain(bus);
    EXPECT_EQ(log.Receivers(), std::vector<QString>{"pane"});
}

TEST(EventBus, HandlerMaySubscribeAndUnsubscribeDuringDelivery)
{
    TEventThread bus;
    Log log;
    TSubscriptionHandle self;
    self = bus.Subscribe(tcAll, {}, [&](const TEventData& data) {
        log.calls.emplace_back("self", data.Code);
        bus.Unsubscribe(self);
        bus.Subscribe(tcMain, {}, log.Handler("late"));
    });
    bus.SetStatus(true);
    bus.Post(tcAll, 1, {}, {});
    bus.Post(tcMain, 2, {}, {});
    Drain(bus);
    EXPECT_EQ(log.calls, (std::vector<std::pair<QString, int>>{{"self", 1}, {"late", 2}}));
}

TEST(EventBus, WorkerDeliversOnTheUserInterfaceThreadOnlyWhileOn)
{
    auto bus = std::make_unique<TEvent>();
    std::vector<int> codes;
    bool onUiThread = true;
    bus->Subscribe(tcCore, {}, [&](const TEventData& data) {
        codes.push_back(data.Code);
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
    });
    bus->PostToCore(1);
    bus->PostToCore(2);
    WaitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(codes.empty()) << "nothing is delivered while switched off";
    bus->SetStatus(true);
    ASSERT_TRUE(WaitFor([&] { return codes.size() == 2; }));
    EXPECT_EQ(codes, (std::vector<int>{1, 2}));
    EXPECT_TRUE(onUiThread);

    for (int code = 3; code < 50; ++code)
        bus->PostToCore(code);
    bus.reset(); // destroyed on the user-interface thread with events pending: must not hang
    WaitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_LT(codes.size(), 49u);
}
