/*
 * Exercises UdpEndpoint on loopback. It covers binding to a chosen or system-picked port, keeping
 * the first socket on a second open, and failing quietly on a taken port or bad address. It checks
 * that whole datagrams reach onReceive but empty ones do not, and that close ends a pending
 * receive. A throwing onReceive must be reported through onError while reception continues.
 * Received uses a mutex because onReceive is called from the endpoint's worker while the test
 * reads. The WorkerThread tests check that a step runs only when ready or woken, repeats when no
 * check is given, and survives a throw.
 */
#include "support/test_support.h"
#include "transport/udp_endpoint.h"

#include <QCoreApplication>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace telmir {

using testsupport::waitFor;

namespace {

struct Received {
    std::mutex mutex;
    std::vector<std::pair<QByteArray, QString>> datagrams; // bytes, sender IP

    size_t count()
    {
        std::lock_guard lock(mutex);
        return datagrams.size();
    }
};

void listen(UdpEndpoint& endpoint, Received& received)
{
    // Copies the bytes and the sender's dotted address under the lock that count also takes.
    endpoint.onReceive = [&received](const char* buffer, std::uint16_t length, const PeerAddress& peer) {
        std::lock_guard lock(received.mutex);
        received.datagrams.emplace_back(QByteArray(buffer, length), peer.ipText());
    };
}

// Sends from a plain socket so that zero-length datagrams can be produced.
void rawSend(quint16 port, const QByteArray& bytes)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.constData(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

} // namespace

TEST(UdpBase, OpenReportsTheBoundAddressAndPort)
{
    UdpEndpoint any;
    // Port 0 asks the system to pick a port; localPort reports the one picked, while localIP
    // reports the wildcard address as bound.
    ASSERT_TRUE(any.open("0.0.0.0", 0));
    EXPECT_EQ(any.localIP(), "0.0.0.0");
    EXPECT_NE(any.localPort(), 0);

    UdpEndpoint fixed;
    const quint16 port = testsupport::freeUdpPort();
    ASSERT_TRUE(fixed.open("127.0.0.1", port));
    EXPECT_EQ(fixed.localIP(), "127.0.0.1");
    EXPECT_EQ(fixed.localPort(), port);
    EXPECT_FALSE(fixed.open("127.0.0.1", 0)) << "a second Open keeps the first socket";
    EXPECT_EQ(fixed.localPort(), port);
}

TEST(UdpBase, PortInUseFailsQuietly)
{
    UdpEndpoint first, second;
    ASSERT_TRUE(first.open("127.0.0.1", 0));
    int errors = 0;
    second.onError = [&errors](int, const QString&) { ++errors; };
    // Taking a port that first already holds fails with only a false return: onError stays
    // uncalled and the endpoint is not active.
    EXPECT_FALSE(second.open("127.0.0.1", first.localPort()));
    EXPECT_FALSE(second.active());
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(second.open("not an address", 0));
}

TEST(UdpBase, HandsUpWholeDatagramsButNotEmptyOnes)
{
    UdpEndpoint receiver, sender;
    Received received;
    listen(receiver, received);
    ASSERT_TRUE(receiver.open("127.0.0.1", 0));
    ASSERT_TRUE(sender.open("127.0.0.1", 0));

    // The empty datagram goes first, so had it been handed up it would sit at index 0.
    rawSend(receiver.localPort(), QByteArray());
    // 65507 is the largest IPv4 UDP payload: 65535 minus the 20-byte IP header and the 8-byte UDP
    // header. The distinct first and last bytes expose any truncation or shift.
    QByteArray big(65507, 'x');
    big[0] = 'a';
    big[65506] = 'z';
    sender.sendBuf("127.0.0.1", receiver.localPort(), big.constData(), big.size());
    sender.sendBuf("127.0.0.1", receiver.localPort(), "", 0); // nothing leaves
    sender.sendBuf("127.0.0.1", receiver.localPort(), "end", 3);

    ASSERT_TRUE(waitFor([&] { return received.count() >= 2; }));
    // Waiting another 100 ms lets a stray third datagram arrive before the exact size check.
    QThread::msleep(100);
    std::lock_guard lock(received.mutex);
    ASSERT_EQ(received.datagrams.size(), 2u);
    EXPECT_EQ(received.datagrams[0].first, big);
    EXPECT_EQ(received.datagrams[0].second, "127.0.0.1");
    EXPECT_EQ(received.datagrams[1].first, "end");
}

TEST(UdpBase, CloseEndsAWaitingReceiveAndReopenWorks)
{
    UdpEndpoint receiver, sender;
    Received received;
    listen(receiver, received);
    ASSERT_TRUE(receiver.open("127.0.0.1", 0));
    ASSERT_TRUE(sender.open("127.0.0.1", 0));
    const quint16 port = receiver.localPort();
    QThread::msleep(50); // the worker is now waiting in its receive call
    // close must unblock the worker's receive, so the datagram sent next to the old port never
    // reaches onReceive.
    receiver.close();
    EXPECT_FALSE(receiver.active());
    sender.sendBuf("127.0.0.1", port, "lost", 4);
    QThread::msleep(100);
    EXPECT_EQ(received.count(), 0u);

    // The same port can be bound again right after close, and delivery resumes.
    ASSERT_TRUE(receiver.open("127.0.0.1", port));
    sender.sendBuf("127.0.0.1", port, "again", 5);
    ASSERT_TRUE(waitFor([&] { return received.count() == 1; }));
}

TEST(UdpBase, ErrorInsideReceiveIsReportedAndReceivingGoesOn)
{
    UdpEndpoint receiver, sender;
    std::atomic<int> calls {0};
    std::mutex mutex;
    std::vector<std::pair<int, QString>> errors;
    // Only the first call throws, so the second datagram proves that the worker keeps receiving.
    receiver.onReceive = [&calls](const char*, std::uint16_t, const PeerAddress&) {
        if (calls++ == 0)
            throw std::runtime_error("handler failed");
    };
    receiver.onError = [&](int kind, const QString& message) {
        std::lock_guard lock(mutex);
        errors.emplace_back(kind, message);
    };
    ASSERT_TRUE(receiver.open("127.0.0.1", 0));
    ASSERT_TRUE(sender.open("127.0.0.1", 0));
    sender.sendBuf("127.0.0.1", receiver.localPort(), "1", 1);
    sender.sendBuf("127.0.0.1", receiver.localPort(), "2", 1);
    ASSERT_TRUE(waitFor([&] { return calls == 2; }));
    std::lock_guard lock(mutex);
    ASSERT_EQ(errors.size(), 1u);
    // A throwing onReceive is reported as kind 2, with the exception's text as the message.
    EXPECT_EQ(errors[0].first, 2);
    EXPECT_EQ(errors[0].second, "handler failed");
}

TEST(UdpBase, CloseFromInsideTheReceiveCallback)
{
    UdpEndpoint receiver, sender;
    std::atomic<int> calls {0};
    receiver.onReceive = [&](const char*, std::uint16_t, const PeerAddress&) {
        ++calls;
        receiver.close();
    };
    ASSERT_TRUE(receiver.open("127.0.0.1", 0));
    ASSERT_TRUE(sender.open("127.0.0.1", 0));
    const quint16 port = receiver.localPort();
    sender.sendBuf("127.0.0.1", port, "a", 1);
    ASSERT_TRUE(waitFor([&] { return calls == 1; }));
    // open is retried in a loop instead of being expected to succeed at the first attempt.
    ASSERT_TRUE(waitFor([&] { return receiver.open("127.0.0.1", port); }))
        << "the socket closed inside the callback is released after the step";
}

TEST(CustomThread, IdleWorkerWaitsForReadinessAndStepsWhenWoken)
{
    std::atomic<bool> ready {false};
    std::atomic<int> steps {0};
    // The step clears ready, so after one wake the readiness check is false again and the worker
    // idles.
    WorkerThread worker(
        [&] {
            ++steps;
            ready = false;
        },
        [&] { return ready.load(); });
    QThread::msleep(100);
    EXPECT_EQ(steps, 0);
    ready = true;
    worker.wake();
    ASSERT_TRUE(waitFor([&] { return steps == 1; }));
}

TEST(CustomThread, WorkerWithoutStepDoesNothingUntilOneIsSet)
{
    std::atomic<int> steps {0};
    WorkerThread worker;
    QThread::msleep(50);
    worker.setOnExecute([&] {
        ++steps;
        if (steps == 1)
            throw std::runtime_error("swallowed");
        // Without a readiness check the step is called again and again; sleepFor spaces out the
        // calls.
        worker.sleepFor(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(waitFor([&] { return steps >= 3; })) << "an error in a step does not end the worker";
}

} // namespace telmir
