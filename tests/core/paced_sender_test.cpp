/*
 * Tests PacedSender over real loopback UDP endpoints. Sweep datagrams fill the bounded queue until
 * one is refused. They are then dropped, and 300 numbered announcements are hurried out and must
 * arrive complete and in order. The receiver's callback collects datagrams under a mutex, because
 * the test reads them while sending continues.
 */
#include "core/paced_sender.h"
#include "support/test_support.h"
#include "transport/udp_endpoint.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace telmir {

using testsupport::waitFor;

namespace {

// Turns dotted text into the numeric address. A parse failure is recorded as a test failure and
// returns 0.
std::uint32_t address(const char* text)
{
    std::uint32_t address = 0;
    EXPECT_TRUE(parseIPv4(text, address));
    return address;
}

} // namespace

TEST(PacedSender, QueueIsBoundedAndHurryingDropsNothingButSweeps)
{
    const quint16 port = testsupport::freeUdpPort();
    UdpEndpoint receiver;
    std::mutex mutex;
    std::vector<QByteArray> arrived;
    // The callback may run while the test thread reads arrived, so both sides take the mutex.
    receiver.onReceive = [&](const char* buffer, std::uint16_t length, const PeerAddress&) {
        std::lock_guard lock(mutex);
        arrived.emplace_back(buffer, length);
    };
    ASSERT_TRUE(receiver.open("127.0.4.1", port));
    UdpEndpoint endpoint;
    // Port 0 lets the system choose the sending port.
    ASSERT_TRUE(endpoint.open("127.0.4.2", 0));
    PacedSender sender(endpoint);
    const std::uint32_t receiverAddress = address("127.0.4.1");

    // The sender takes one every 10 ms meanwhile: on a slow machine the first 50 beyond the
    // limit may all find room, so filling goes on until one is refused.
    int refused = 0;
    // At least QueueLimit + 50 sweeps are offered. If none has been refused by then, offering goes
    // on up to twice the limit.
    for (std::size_t i = 0; i < PacedSender::QueueLimit + 50 || (refused == 0 && i < 2 * PacedSender::QueueLimit); ++i)
        refused += !sender.queue("sweep", receiverAddress, port, {}, true);
    EXPECT_GT(refused, 0) << "a full queue refuses more";
    EXPECT_LE(sender.pending(), PacedSender::QueueLimit + 1) << "the queue and the one being sent";

    std::size_t sweepsSent = 0;
    {
        std::lock_guard lock(mutex);
        sweepsSent = arrived.size();
    }
    sender.dropSweeps();
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(sender.queue(QByteArray::number(i), receiverAddress, port));
    sender.hurry();
    // Waits up to 60 seconds for the queue to empty.
    ASSERT_TRUE(sender.flush(std::chrono::seconds(60)));
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        return arrived.size() >= 300;
    }));
    std::lock_guard lock(mutex);
    std::vector<QByteArray> announcements;
    for (const QByteArray& datagram : arrived)
        if (datagram != "sweep")
            announcements.push_back(datagram);
    ASSERT_EQ(announcements.size(), 300u) << "every announcement left, in order";
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(announcements[std::size_t(i)], QByteArray::number(i));
    // Any sweep beyond the snapshot must be one that was already on its way when the drop
    // happened.
    EXPECT_LE(arrived.size() - announcements.size(), sweepsSent + 2)
        << "no sweep datagram leaves after they were dropped but the ones already on their way";
}

} // namespace telmir
