/*
 * Tests of DatagramOutbox. Datagrams queued with add, each as a small copied head and a pointer to
 * the rest, go out when flush calls a function the test supplies, which calls sendmmsg on an
 * unbound socket. With segmentation on, runs of equal-size datagrams to one destination may leave
 * as one message. The tests check that every datagram reaches its RawPeer whole and in order
 * either way. They also check that a refused segmented message turns segmentation off and the
 * datagrams are then sent one by one.
 */
#include "support/raw_peer.h"
#include "transport/datagram_outbox.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace telmir {

namespace {

struct Datagram {
    RawPeer* to;
    QByteArray bytes;
};

// Datagrams of the shapes a channel sends: runs of equal chunks, a shorter last chunk, small
// acknowledgements, interleaved between two destinations.
std::vector<Datagram> mixOf(RawPeer& a, RawPeer& b)
{
    // The list mixes two destinations so that runs are broken by a change of destination as well
    // as by size.
    std::vector<Datagram> mix;
    for (int i = 0; i < 70; ++i) // more than one segmented send holds
        mix.push_back({&a, QByteArray(991, char('a' + i % 26))});
    mix.push_back({&a, QByteArray(8, 'z')}); // the short last chunk
    for (int i = 0; i < 3; ++i)
        mix.push_back({&b, QByteArray(7, char('0' + i))});
    mix.push_back({&a, QByteArray(7, 'k')}); // acknowledgements with a request among them
    mix.push_back({&a, QByteArray(7, 'l')});
    mix.push_back({&a, QByteArray(9, 'r')});
    mix.push_back({&a, QByteArray(7, 'm')});
    mix.push_back({&a, QByteArray(991, 'q')}); // a chunk after small packets
    mix.push_back({&b, QByteArray(991, 'p')});
    return mix;
}

void queue(DatagramOutbox& outbox, const std::vector<Datagram>& mix)
{
    for (const Datagram& datagram : mix) {
        // head and data split as the channel does: a small copied head, the rest by pointer.
        const int head = std::min<int>(4, datagram.bytes.size());
        // The address is passed in network byte order.
        outbox.add(htonl(INADDR_LOOPBACK), datagram.to->port(), datagram.bytes.constData(), head,
                   datagram.bytes.constData() + head, datagram.bytes.size() - head);
    }
}

void expectDelivered(const std::vector<Datagram>& mix, RawPeer& a, RawPeer& b)
{
    // Order is checked per peer on the mix filtered to that peer. The final 100 ms check proves
    // that nothing arrived twice.
    for (RawPeer* peer : {&a, &b}) {
        for (const Datagram& datagram : mix) {
            if (datagram.to != peer)
                continue;
            auto received = peer->receive();
            ASSERT_TRUE(received);
            EXPECT_EQ(*received, datagram.bytes);
        }
        EXPECT_FALSE(peer->receive(std::chrono::milliseconds(100)));
    }
}

struct Socket {
    // The socket is never bound; the first send binds it to an ephemeral port.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ~Socket() { ::close(fd); }
};

} // namespace

TEST(DatagramOutbox, EveryDatagramArrivesWholeAndInOrderWithAndWithoutSegmentation)
{
    for (const bool segmentation : {true, false}) {
        RawPeer a, b;
        Socket socket;
        DatagramOutbox outbox(128);
        outbox.setSegmentation(segmentation);
        const auto mix = mixOf(a, b);
        queue(outbox, mix);
        std::vector<unsigned> messageSizes;
        // The iovec count of each message is recorded, but only the number of messages is
        // compared.
        outbox.flush([&](mmsghdr* messages, unsigned count) {
            for (unsigned i = 0; i < count; ++i)
                messageSizes.push_back(messages[i].msg_hdr.msg_iovlen);
            return ::sendmmsg(socket.fd, messages, count, 0);
        });
        EXPECT_TRUE(outbox.empty());
        EXPECT_EQ(outbox.segmentation(), segmentation) << "loopback never refuses a well-formed run";
        // Fewer messages than datagrams means at least one message carried a run.
        if (segmentation)
            EXPECT_LT(messageSizes.size(), mix.size()) << "runs went out together";
        else
            EXPECT_EQ(messageSizes.size(), mix.size());
        expectDelivered(mix, a, b);
    }
}

TEST(DatagramOutbox, FallsBackToSingleDatagramsWhenSegmentationIsRefused)
{
    RawPeer a, b;
    Socket socket;
    DatagramOutbox outbox(128);
    const auto mix = mixOf(a, b);
    queue(outbox, mix);
    int refusals = 0;
    outbox.flush([&](mmsghdr* messages, unsigned count) {
        // Only a segmented message carries control data, so only those are refused.
        if (messages[0].msg_hdr.msg_controllen != 0) { // as a route without segmentation does
            ++refusals;
            errno = EIO;
            return -1;
        }
        // After the refusal, each call sends just the first message, so flush has to keep calling
        // until all are sent.
        return ::sendmmsg(socket.fd, messages, 1, 0);
    });
    // Exactly one refusal shows that no later message carried control data.
    EXPECT_EQ(refusals, 1);
    EXPECT_FALSE(outbox.segmentation()) << "and stays off";
    expectDelivered(mix, a, b);
}

} // namespace telmir
