/*
 * Exercises TUDPBase over loopback sockets: binding, refusing a second Open, failing quietly, and
 * delivering whole datagrams but not empty ones. It also checks that Close ends a pending receive
 * and that a throwing OnReceive is reported through OnError while reception goes on. Received
 * guards its list with a mutex because OnReceive is called from the endpoint's worker while the
 * test thread reads the list. The last two tests check that TCustomThread steps only when ready or
 * woken and keeps running after a step throws.
 */
#include "support/test_support.h"
#include "transport/udp_base.h"

#include <QCoreApplication>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using testsupport::WaitFor;

namespace {

struct Received {
    std::mutex mutex;
    std::vector<std::pair<QByteArray, QString>> datagrams; // bytes, sender IP

    size_t Count()
    {
        std::lock_guard lock(mutex);
        return datagrams.size();
    }
};

void Listen(TUDPBase& endpoint, Received& received)
{
    // Copies the bytes and the sender's address as text under the same lock that Count takes.
    endpoint.OnReceive = [&received](const char* buffer, std::uint16_t length, const TPeerAddress& peer) {
        std::lock_guard lock(received.mutex);
        received.datagrams.emplace_back(QByteArray(buffer, length), peer.IPText());
    };
}

// Sends from a plain socket so that zero-length datagrams can be produced.
void RawSend(quint16 port, const QByteArray& bytes)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.constData(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

} // namespace

TEST(UdpBase, OpenReportsTheBoundAddressAndPort)
{
    TUDPBase any;
    // Port 0 lets the system choose a port; LocalPort then reports that nonzero port, and LocalIP
    // reports the wildcard address as bound.
    ASSERT_TRUE(any.Open("0.0.0.0", 0));
    EXPECT_EQ(any.LocalIP(), "0.0.0.0");
    EXPECT_NE(any.LocalPort(), 0);

    TUDPBase fixed;
    const quint16 port = testsupport::FreeUdpPort();
    ASSERT_TRUE(fixed.Open("127.0.0.1", port));
    EXPECT_EQ(fixed.LocalIP(), "127.0.0.1");
    EXPECT_EQ(fixed.LocalPort(), port);
    EXPECT_FALSE(fixed.Open("127.0.0.1", 0)) << "a second Open keeps the first socket";
    EXPECT_EQ(fixed.LocalPort(), port);
}

TEST(UdpBase, PortInUseFailsQuietly)
{
    TUDPBase first, second;
    ASSERT_TRUE(first.Open("127.0.0.1", 0));
    int errors = 0;
    second.OnError = [&errors](int, const QString&) { ++errors; };
    // Binding a port that first already holds gives only a false return, with no OnError call and
    // the endpoint left inactive.
    EXPECT_FALSE(second.Open("127.0.0.1", first.LocalPort()));
    EXPECT_FALSE(second.Active());
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(second.Open("not an address", 0));
}

TEST(UdpBase, HandsUpWholeDatagramsButNotEmptyOnes)
{
    TUDPBase receiver, sender;
    Received received;
    Listen(receiver, received);
    ASSERT_TRUE(receiver.Open("127.0.0.1", 0));
    ASSERT_TRUE(sender.Open("127.0.0.1", 0));

    // This empty datagram is sent first, so if it were handed up it would appear at index 0.
    RawSend(receiver.LocalPort(), QByteArray());
    // 65507 bytes is the largest UDP payload over IPv4: 65535 minus 20 bytes of IP header and 8 of
    // UDP header. The marked first and last bytes show that the datagram arrived neither cut nor
    // shifted.
    QByteArray big(65507, 'x');
    big[0] = 'a';
    big[65506] = 'z';
    sender.SendBuf("127.0.0.1", receiver.LocalPort(), big.constData(), big.size());
    sender.SendBuf("127.0.0.1", receiver.LocalPort(), "", 0); // nothing leaves
    sender.SendBuf("127.0.0.1", receiver.LocalPort(), "end", 3);

    ASSERT_TRUE(WaitFor([&] { return received.Count() >= 2; }));
    // The extra wait lets any stray third datagram arrive before the count is checked exactly.
    QThread::msleep(100);
    std::lock_guard lock(received.mutex);
    ASSERT_EQ(received.datagrams.size(), 2u);
    EXPECT_EQ(received.datagrams[0].first, big);
    EXPECT_EQ(received.datagrams[0].second, "127.0.0.1");
    EXPECT_EQ(received.datagrams[1].first, "end");
}

TEST(UdpBase, CloseEndsAWaitingReceiveAndReopenWorks)
{
    TUDPBase receiver, sender;
    Received received;
    Listen(receiver, received);
    ASSERT_TRUE(receiver.Open("127.0.0.1", 0));
    ASSERT_TRUE(sender.Open("127.0.0.1", 0));
    const quint16 port = receiver.LocalPort();
    QThread::msleep(50); // the worker is now waiting in its receive call
    // Close must unblock the worker's pending receive, so the datagram sent next to the old port
    // never reaches OnReceive.
    receiver.Close();
    EXPECT_FALSE(receiver.Active());
    sender.SendBuf("127.0.0.1", port, "lost", 4);
    QThread::msleep(100);
    EXPECT_EQ(received.Count(), 0u);

    // The same port can be bound again right after Close.
    ASSERT_TRUE(receiver.Open("127.0.0.1", port));
    sender.SendBuf("127.0.0.1", port, "again", 5);
    ASSERT_TRUE(WaitFor([&] { return received.Count() == 1; }));
}

TEST(UdpBase, ErrorInsideReceiveIsReportedAndReceivingGoesOn)
{
    TUDPBase receiver, sender;
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::vector<std::pair<int, QString>> errors;
    // Only the first call throws, so delivery of the second datagram shows that receiving goes on
    // after an error.
    receiver.OnReceive = [&calls](const char*, std::uint16_t, const TPeerAddress&) {
        if (calls++ == 0)
            throw std::runtime_error("handler failed");
    };
    receiver.OnError = [&](int kind, const QString& message) {
        std::lock_guard lock(mutex);
        errors.emplace_back(kind, message);
    };
    ASSERT_TRUE(receiver.Open("127.0.0.1", 0));
    ASSERT_TRUE(sender.Open("127.0.0.1", 0));
    sender.SendBuf("127.0.0.1", receiver.LocalPort(), "1", 1);
    sender.SendBuf("127.0.0.1", receiver.LocalPort(), "2", 1);
    ASSERT_TRUE(WaitFor([&] { return calls == 2; }));
    std::lock_guard lock(mutex);
    ASSERT_EQ(errors.size(), 1u);
    // The exception from OnReceive is reported as kind 2, carrying the exception's message text.
    EXPECT_EQ(errors[0].first, 2);
    EXPECT_EQ(errors[0].second, "handler failed");
}

TEST(UdpBase, CloseFromInsideTheReceiveCallback)
{
    TUDPBase receiver, sender;
    std::atomic<int> calls{0};
    receiver.OnReceive = [&](const char*, std::uint16_t, const TPeerAddress&) {
        ++calls;
        receiver.Close();
    };
    ASSERT_TRUE(receiver.Open("127.0.0.1", 0));
    ASSERT_TRUE(sender.Open("127.0.0.1", 0));
    const quint16 port = receiver.LocalPort();
    sender.SendBuf("127.0.0.1", port, "a", 1);
    ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
    // Open is retried until it succeeds rather than expected to succeed on the first try.
    ASSERT_TRUE(WaitFor([&] { return receiver.Open("127.0.0.1", port); }))
        << "the socket closed inside the callback is released after the step";
}

TEST(CustomThread, IdleWorkerWaitsForReadinessAndStepsWhenWoken)
{
    std::atomic<bool> ready{false};
    std::atomic<int> steps{0};
    // The step clears ready, so after one wake the readiness check fails again and the worker
    // idles.
    TCustomThread worker([&] { ++steps; ready = false; }, [&] { return ready.load(); });
    QThread::msleep(100);
    EXPECT_EQ(steps, 0);
    ready = true;
    worker.Wake();
    ASSERT_TRUE(WaitFor([&] { return steps == 1; }));
}

TEST(CustomThread, WorkerWithoutStepDoesNothingUntilOneIsSet)
{
    std::atomic<int> steps{0};
    TCustomThread worker;
    QThread::msleep(50);
    worker.SetOnExecute([&] {
        ++steps;
        if (steps == 1)
            throw std::runtime_error("swallowed");
        // With no readiness check given, the worker calls the step repeatedly; SleepFor spaces out
        // those calls.
        worker.SleepFor(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(WaitFor([&] { return steps >= 3; })) << "an error in a step does not end the worker";
}

