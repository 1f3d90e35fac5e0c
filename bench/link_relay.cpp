// The middle of the link benchmark's two-hop link: a bridge between two network interfaces
// (run inside the benchmark's own middle namespace) that forwards every frame unchanged,
// except that it drops a share of the UDP datagrams at random. Datagrams from or to
// `--keep-port` (the peers' core port, whose messages are not repeated) always pass.
//
//   link_relay <interface> <interface> [--loss PERCENT] [--keep-port PORT] [--seed N]
//
// Runs until SIGTERM or SIGINT, then prints what it forwarded and dropped. Fragments of
// datagrams larger than the link's frames always pass. Runs of datagrams
// that the sending system handed over as one segmented frame are cut into their datagrams
// here, so that loss hits single datagrams; forwarded UDP datagrams travel without a UDP
// checksum (IPv4 allows it), as the sending side left theirs for the device to finish.
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <sys/uio.h>
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <memory>
#include <random>
#include <thread>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The offload header a packet socket puts before each frame (PACKET_VNET_HDR).
struct VnetHeader {
    std::uint8_t flags;
    std::uint8_t gsoType; // 0: a single datagram
    std::uint16_t headerLength;
    std::uint16_t gsoSize;
    std::uint16_t checksumStart;
    std::uint16_t checksumOffset;
};
static_assert(sizeof(VnetHeader) == 10);

constexpr unsigned Batch = 64;
constexpr std::size_t FrameBytes = 65536 + sizeof(VnetHeader);
constexpr std::size_t EthernetBytes = 14;

std::atomic<bool> stopping {false};

struct Counters {
    std::uint64_t frames = 0;
    std::uint64_t datagrams = 0;
    std::uint64_t dropped = 0;
    std::uint64_t split = 0; // segmented frames cut into datagrams
};

int openInterface(const char* name)
{
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (fd < 0)
        return -1;
    int on = 1;
    // frames carry the device's offload state: the size of segments in a segmented frame
    ::setsockopt(fd, SOL_PACKET, PACKET_VNET_HDR, &on, sizeof on);
    ::setsockopt(fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &on, sizeof on);
    int size = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size);
    sockaddr_ll address {};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(::if_nametoindex(name));
    if (address.sll_ifindex == 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::uint16_t ipChecksum(const unsigned char* header, unsigned length)
{
    std::uint32_t sum = 0;
    for (unsigned i = 0; i + 1 < length; i += 2)
        sum += (header[i] << 8) | header[i + 1];
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

class Bridge {
public:
    Bridge(double loss, int keepPort, unsigned seed) : loss_(loss / 100), keepPort_(keepPort), random_(seed) { }

    // Forwards what waits on `from` to `to`. Frames go out of the receive buffer itself;
    // only a segmented frame is copied, datagram by datagram.
    void pass(int from, int to, Counters& counters)
    {
        mmsghdr in[Batch] {};
        iovec inVectors[Batch];
        for (unsigned i = 0; i < Batch; ++i) {
            inVectors[i] = {in_.get() + i * FrameBytes, FrameBytes};
            in[i].msg_hdr.msg_iov = &inVectors[i];
            in[i].msg_hdr.msg_iovlen = 1;
        }
        const int count = ::recvmmsg(from, in, Batch, MSG_DONTWAIT, nullptr);
        if (count <= 0)
            return;
        out_.clear();
        slotsUsed_ = 0;
        for (int m = 0; m < count; ++m) {
            ++counters.frames;
            add(in_.get() + m * FrameBytes, in[m].msg_len, counters);
        }
        messages_.resize(out_.size());
        for (std::size_t i = 0; i < out_.size(); ++i) {
            messages_[i] = {};
            messages_[i].msg_hdr.msg_iov = &out_[i];
            messages_[i].msg_hdr.msg_iovlen = 1;
        }
        for (std::size_t sent = 0; sent < messages_.size();) {
            const int result = ::sendmmsg(to, messages_.data() + sent, unsigned(messages_.size() - sent), 0);
            if (result > 0)
                sent += unsigned(result);
            else if (errno == ENOBUFS || errno == EAGAIN)
                ::usleep(50);
            else
                ++sent; // lost, as on a wire
        }
    }

private:
    // One received frame (offload header, Ethernet frame): forwarded, dropped, or cut into
    // datagrams.
    void add(char* data, std::size_t length, Counters& counters)
    {
        if (length < sizeof(VnetHeader) + EthernetBytes)
            return;
        VnetHeader header;
        std::memcpy(&header, data, sizeof header);
        std::memset(data, 0, sizeof header); // nothing left for the next device to finish
        auto* frame = reinterpret_cast<unsigned char*>(data + sizeof header);
        const std::size_t frameLength = length - sizeof header;
        const bool ipv4 = frame[12] == 0x08 && frame[13] == 0x00;
        unsigned char* ip = frame + EthernetBytes;
        const unsigned ipLength = ipv4 && frameLength >= EthernetBytes + 20 ? (ip[0] & 0x0F) * 4u : 0;
        const bool fragment = ipLength && ((ip[6] & 0x3F) | ip[7]) != 0; // more fragments, or an offset
        if (!ipLength || ip[9] != IPPROTO_UDP || fragment || frameLength < EthernetBytes + ipLength + 8) {
            // fragments (large core messages) pass whole: their checksum is complete already
            out_.push_back({data, length});
            return;
        }
        unsigned char* udp = ip + ipLength;
        const std::size_t payloadStart = EthernetBytes + ipLength + 8;
        const std::size_t payload = frameLength - payloadStart;
        const int source = (udp[0] << 8) | udp[1], target = (udp[2] << 8) | udp[3];
        const bool kept = source == keepPort_ || target == keepPort_;
        if (header.gsoType == 0 || header.gsoSize == 0 || header.gsoSize >= payload) {
            ++counters.datagrams;
            if (!kept && chance_(random_) < loss_) {
                ++counters.dropped;
                return;
            }
            udp[6] = udp[7] = 0; // no checksum
            out_.push_back({data, length});
            return;
        }
        ++counters.split;
        const unsigned segment = header.gsoSize;
        std::uint16_t id = static_cast<std::uint16_t>((ip[4] << 8) | ip[5]);
        for (std::size_t offset = 0; offset < payload; offset += segment, ++id) {
            const std::size_t piece = std::min<std::size_t>(segment, payload - offset);
            ++counters.datagrams;
            if (!kept && chance_(random_) < loss_) {
                ++counters.dropped;
                continue;
            }
            if (slotsUsed_ == SlotCount || payloadStart + piece > SlotBytes - sizeof(VnetHeader))
                continue; // beyond what a link frame holds: lost
            char* slot = slots_.get() + SlotBytes * slotsUsed_++;
            std::memset(slot, 0, sizeof(VnetHeader));
            auto* copy = reinterpret_cast<unsigned char*>(slot + sizeof(VnetHeader));
            std::memcpy(copy, frame, payloadStart);
            std::memcpy(copy + payloadStart, frame + payloadStart + offset, piece);
            unsigned char* outIp = copy + EthernetBytes;
            const unsigned total = unsigned(ipLength + 8 + piece);
            outIp[2] = static_cast<unsigned char>(total >> 8);
            outIp[3] = static_cast<unsigned char>(total);
            outIp[4] = static_cast<unsigned char>(id >> 8);
            outIp[5] = static_cast<unsigned char>(id);
            outIp[10] = outIp[11] = 0;
            const std::uint16_t sum = ipChecksum(outIp, ipLength);
            outIp[10] = static_cast<unsigned char>(sum >> 8);
            outIp[11] = static_cast<unsigned char>(sum);
            unsigned char* outUdp = outIp + ipLength;
            const unsigned udpLength = unsigned(8 + piece);
            outUdp[4] = static_cast<unsigned char>(udpLength >> 8);
            outUdp[5] = static_cast<unsigned char>(udpLength);
            outUdp[6] = outUdp[7] = 0;
            out_.push_back({slot, sizeof(VnetHeader) + payloadStart + piece});
        }
    }

    static constexpr std::size_t SlotBytes = 2048;
    static constexpr std::size_t SlotCount = Batch * 64;

    double loss_;
    int keepPort_;
    std::mt19937 random_;
    std::uniform_real_distribution<double> chance_ {0.0, 1.0};
    std::unique_ptr<char[]> in_ {new char[Batch * FrameBytes]};
    std::unique_ptr<char[]> slots_ {new char[SlotCount * SlotBytes]};
    std::size_t slotsUsed_ = 0;
    std::vector<iovec> out_;
    std::vector<mmsghdr> messages_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: link_relay <interface> <interface> [--loss PERCENT] [--keep-port PORT] [--seed N]\n");
        return 2;
    }
    double loss = 0;
    int keepPort = -1;
    unsigned seed = 1;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--loss"))
            loss = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--keep-port"))
            keepPort = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed"))
            seed = unsigned(std::atoi(argv[i + 1]));
    }
    const int left = openInterface(argv[1]), right = openInterface(argv[2]);
    if (left < 0 || right < 0) {
        std::fprintf(stderr, "link_relay: cannot open %s and %s\n", argv[1], argv[2]);
        return 1;
    }
    std::signal(SIGTERM, [](int) { stopping = true; });
    std::signal(SIGINT, [](int) { stopping = true; });
    std::printf("link_relay: %s <-> %s, %.2f %% loss\n", argv[1], argv[2], loss);
    std::fflush(stdout);
    // one thread a direction: the receiving side's network stack runs in the forwarding thread
    Counters forward, backward;
    const auto run = [&](int from, int to, Counters& counters, unsigned directionSeed) {
        Bridge bridge(loss, keepPort, directionSeed);
        pollfd wait {from, POLLIN, 0};
        while (!stopping)
            if (::poll(&wait, 1, 200) > 0 && (wait.revents & POLLIN))
                bridge.pass(from, to, counters);
    };
    std::thread backwardThread(run, right, left, std::ref(backward), seed * 2 + 1);
    run(left, right, forward, seed * 2);
    backwardThread.join();
    std::printf("link_relay: %s -> %s: %llu frames, %llu UDP datagrams (%llu segmented frames cut), %llu dropped\n",
                argv[1], argv[2], static_cast<unsigned long long>(forward.frames),
                static_cast<unsigned long long>(forward.datagrams), static_cast<unsigned long long>(forward.split),
                static_cast<unsigned long long>(forward.dropped));
    std::printf("link_relay: %s -> %s: %llu frames, %llu UDP datagrams (%llu segmented frames cut), %llu dropped\n",
                argv[2], argv[1], static_cast<unsigned long long>(backward.frames),
                static_cast<unsigned long long>(backward.datagrams), static_cast<unsigned long long>(backward.split),
                static_cast<unsigned long long>(backward.dropped));
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("link_relay: %.2f s user, %.2f s system\n", usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
                usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6);
    return 0;
}
