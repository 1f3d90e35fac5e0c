#include "support/test_support.h"
#include "transport/thread_hand_over.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace telmir {

using testsupport::waitFor;

namespace {

// Runs what is queued on this thread now, without waiting for more.
void runQueued()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// The record a closure appends to is touched on the receiving thread only, and each closure
// carries data built on its poster's thread: under ThreadSanitizer both are checked against
// the hand-over.
TEST(ThreadHandOver, RunsEveryClosureOnTheReceiversThreadInEachPostersOrder)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 2000;
    QObject receiver;
    ThreadHandOver handOver(&receiver);
    std::vector<std::pair<int, std::vector<int>>> seen; // poster, its payload
    bool wrongThread = false;
    const auto postFrom = [&](int poster, int sequence) {
        std::vector<int> payload {poster, sequence, poster * sequence};
        handOver.post([&seen, &wrongThread, poster, payload = std::move(payload)] {
            wrongThread = wrongThread || QThread::currentThread() != qApp->thread();
            seen.emplace_back(poster, payload);
        });
    };
    std::vector<std::thread> posters;
    for (int t = 1; t <= Threads; ++t)
        posters.emplace_back([&postFrom, t] {
            for (int i = 0; i < PerThread; ++i)
                postFrom(t, i);
        });
    for (int i = 0; i < PerThread; ++i) // the receiving thread posts too, with the loop running
        postFrom(0, i);
    for (auto& poster : posters)
        poster.join();

    ASSERT_TRUE(waitFor([&] { return seen.size() == std::size_t((Threads + 1) * PerThread); })) << seen.size();
    runQueued();
    EXPECT_EQ(seen.size(), std::size_t((Threads + 1) * PerThread)) << "a closure ran twice";
    EXPECT_FALSE(wrongThread);
    std::map<int, int> next;
    for (const auto& [poster, payload] : seen) {
        ASSERT_EQ(payload, (std::vector<int> {poster, next[poster], poster * next[poster]})) << "poster " << poster;
        ++next[poster];
    }
}

TEST(ThreadHandOver, ClosuresPostedWhileABurstRunsComeAfterItInOrder)
{
    ThreadHandOver handOver;
    std::vector<int> order;
    handOver.post([&] {
        order.push_back(1);
        handOver.post([&] { order.push_back(3); });
    });
    handOver.post([&] { order.push_back(2); });
    ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int> {1, 2, 3}));
}

// Every closure holds a token: once nothing is pending, the token's count shows whether a
// dropped closure was destroyed (and so freed what it captured) or leaked.
TEST(ThreadHandOver, DropsPendingAndLaterClosuresOnceTheHandOverOrTheReceiverIsGone)
{
    for (const bool receiverFirst : {false, true}) {
        SCOPED_TRACE(receiverFirst ? "receiver destroyed first" : "hand-over destroyed");
        auto token = std::make_shared<int>(0);
        int ran = 0;
        auto receiver = std::make_unique<QObject>();
        auto handOver = std::make_unique<ThreadHandOver>(receiver.get());
        const ThreadHandOver::Poster poster = handOver->poster();
        handOver->post([&ran, token] { ++ran; });
        ASSERT_TRUE(waitFor([&] { return ran == 1; }));
        handOver->post([&ran, token] { ++ran; });
        poster.post([&ran, token] { ++ran; });
        if (receiverFirst)
            receiver.reset();
        else
            handOver.reset();
        poster.post([&ran, token] { ++ran; });
        if (handOver)
            handOver->post([&ran, token] { ++ran; });
        runQueued();
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(token.use_count(), 1) << "a dropped closure was kept";
    }
}

// The session case: a channel thread keeps posting while the user-interface thread destroys
// the hand-over. Nothing may run after that, and nothing may be kept.
TEST(ThreadHandOver, DestructionWhilePostersRunIsSafe)
{
    auto token = std::make_shared<int>(0);
    auto handOver = std::make_unique<ThreadHandOver>();
    const ThreadHandOver::Poster poster = handOver->poster();
    int ran = 0;
    bool destroyed = false;
    bool ranAfterDestruction = false;
    std::atomic<bool> stop {false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&, token] {
            while (!stop)
                poster.post([&, token] {
                    ++ran;
                    ranAfterDestruction = ranAfterDestruction || destroyed;
                });
        });
    ASSERT_TRUE(waitFor([&] { return ran > 1000; }));
    handOver.reset();
    destroyed = true;
    runQueued();
    stop = true;
    for (auto& thread : posters)
        thread.join();
    runQueued();
    EXPECT_FALSE(ranAfterDestruction);
    EXPECT_EQ(token.use_count(), 1) << "a dropped closure was kept";
}

// A session's last closure may free the session and its hand-over; what follows is dropped.
TEST(ThreadHandOver, AClosureMayDestroyItsOwnHandOver)
{
    std::optional<ThreadHandOver> handOver(std::in_place);
    std::vector<int> order;
    handOver->post([&] { order.push_back(1); });
    handOver->post([&] {
        order.push_back(2);
        handOver.reset();
    });
    handOver->post([&] { order.push_back(3); });
    ASSERT_TRUE(waitFor([&] { return order.size() >= 2; }));
    runQueued();
    EXPECT_EQ(order, (std::vector<int> {1, 2}));
}

} // namespace telmir
