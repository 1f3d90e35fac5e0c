#include "lossy_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

constexpr unsigned Batch = 64;
constexpr std::size_t MaxDatagram = 65536;

int OpenLoopbackSocket(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int size = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

// Receive and send buffers of one direction, and the datagram held back for reordering.
struct TLossyRelay::TDirection {
    std::vector<char> in = std::vector<char>(Batch * MaxDatagram);
    std::vector<char> out = std::vector<char>((Batch + 1) * MaxDatagram);
    std::vector<char> held = std::vector<char>(MaxDatagram);
    std::size_t heldLength = 0;
    unsigned heldFor = 0; // datagrams still to pass before the held one goes
};

TLossyRelay::TLossyRelay(std::uint16_t targetPort, TOptions options)
    : options_(options), targetPort_(targetPort), random_(options.Seed)
{
    std::uint16_t unused = 0;
    front_ = OpenLoopbackSocket(frontPort_);
    back_ = OpenLoopbackSocket(unused);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
}

TLossyRelay::~TLossyRelay()
{
    const std::uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(front_);
    ::close(back_);
    ::close(stop_);
}

void TLossyRelay::Run()
{
    TDirection forward, backward;
    pollfd waits[3] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}, {stop_, POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 3, -1) < 0)
            continue;
        if (waits[2].revents)
            return;
        if (waits[0].revents & POLLIN)
            Relay(front_, back_, forward);
        if (waits[1].revents & POLLIN)
            Relay(back_, front_, backward);
    }
}

void TLossyRelay::Relay(int from, int to, TDirection& direction)
{
    mmsghdr in[Batch];
    iovec inVectors[Batch];
    sockaddr_in senders[Batch];
    for (unsigned i = 0; i < Batch; ++i) {
        inVectors[i] = {direction.in.data() + i * MaxDatagram, MaxDatagram};
        std::memset(&in[i], 0, sizeof in[i]);
        in[i].msg_hdr.msg_iov = &inVectors[i];
        in[i].msg_hdr.msg_iovlen = 1;
        in[i].msg_hdr.msg_name = &senders[i];
        in[i].msg_hdr.msg_namelen = sizeof senders[i];
    }
    const int count = ::recvmmsg(from, in, Batch, MSG_DONTWAIT, nullptr);
    if (count <= 0)
        return;
    if (from == front_)
        initiatorPort_ = ntohs(senders[0].sin_port);
    const std::uint16_t port = from == front_ ? targetPort_ : initiatorPort_.load();
    if (port == 0)
        return;
    sockaddr_in destination = Loopback(port);

    mmsghdr out[Batch + 1];
    iovec outVectors[Batch + 1];
    unsigned outCount = 0;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const auto queue = [&](const char* data, std::size_t length) {
        char* slot = direction.out.data() + outCount * MaxDatagram;
        std::memcpy(slot, data, length);
        outVectors[outCount] = {slot, length};
        std::memset(&out[outCount], 0, sizeof out[outCount]);
        out[outCount].msg_hdr.msg_iov = &outVectors[outCount];
        out[outCount].msg_hdr.msg_iovlen = 1;
        out[outCount].msg_hdr.msg_name = &destination;
        out[outCount].msg_hdr.msg_namelen = sizeof destination;
        ++outCount;
    };
    for (int i = 0; i < count; ++i) {
        const char* data = direction.in.data() + i * MaxDatagram;
        const std::size_t length = in[i].msg_len;
        if (impaired_ && chance(random_) < options_.LossRate) {
            ++dropped_;
            continue;
        }
        if (impaired_ && direction.heldLength == 0 && chance(random_) < options_.ReorderRate) {
            std::memcpy(direction.held.data(), data, length);
            direction.heldLength = length;
            direction.heldFor = 1 + random_() % 3;
            ++reordered_;
            continue;
        }
        queue(data, length);
        if (direction.heldLength && --direction.heldFor == 0) {
            queue(direction.held.data(), direction.heldLength);
            direction.heldLength = 0;
        }
    }
    if (direction.heldLength && !impaired_) {
        queue(direction.held.data(), direction.heldLength);
        direction.heldLength = 0;
    }
    forwarded_ += outCount;
    for (unsigned sent = 0; sent < outCount;) {
        const int result = ::sendmmsg(to, out + sent, outCount - sent, 0);
        if (result <= 0)
            break;
        sent += static_cast<unsigned>(result);
    }
}
