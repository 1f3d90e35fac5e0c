/*
 * A UDP relay on loopback between an initiator and a target port, which drops and reorders
 * datagrams at the rates in Options. The front socket exchanges datagrams with the initiator and
 * the back socket with the target. One thread polls both sockets and an eventfd that the
 * destructor signals to stop it. With UDP_GRO, a run of datagrams can arrive as one buffer whose
 * segment size is in control data; relay splits it, drops or holds pieces, and sends the kept
 * pieces of each buffer as one UDP_SEGMENT message. The initiator's port is learned from front
 * traffic and is the destination for the back direction.
 */
#include "lossy_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace telmir {

#ifndef UDP_SEGMENT
// These Linux option numbers are defined here only for headers that lack them.
#define UDP_SEGMENT 103
#endif
#ifndef UDP_GRO
#define UDP_GRO 104
#endif

namespace {

// Batch is the number of messages taken per recvmmsg. MaxDatagram is the buffer size per message,
// big enough for a coalesced receive. ControlBytes is room for one int control message.
constexpr unsigned Batch = 64;
constexpr std::size_t MaxDatagram = 65536;
constexpr unsigned MaxSegments = 64;
constexpr std::size_t ControlBytes = CMSG_SPACE(sizeof(int));

int openLoopbackSocket(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Both buffers are asked for 8 MiB (8 << 20 bytes), so bursts are less likely to overflow the
    // relay's own sockets.
    int size = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    int on = 1;
    ::setsockopt(fd, SOL_UDP, UDP_GRO, &on, sizeof on); // runs of datagrams arrive together
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

unsigned segmentSize(const msghdr& header)
{
    for (cmsghdr* control = CMSG_FIRSTHDR(&header); control;
         control = CMSG_NXTHDR(const_cast<msghdr*>(&header), control))
        if (control->cmsg_level == SOL_UDP && control->cmsg_type == UDP_GRO) {
            int size = 0;
            std::memcpy(&size, CMSG_DATA(control), sizeof size);
            // Without a GRO control message the result is 0, and the caller then treats the buffer
            // as one datagram.
            return size > 0 ? static_cast<unsigned>(size) : 0;
        }
    return 0;
}

} // namespace

// Buffers of one direction, and the datagram held back for reordering.
struct LossyRelay::Direction {
    // The buffers are Batch × MaxDatagram, that is 64 × 65536 bytes (4 MiB) per direction, and are
    // reused on every relay call.
    std::vector<char> in = std::vector<char>(Batch * MaxDatagram);
    std::vector<unsigned char> inControls = std::vector<unsigned char>(Batch * ControlBytes);
    std::vector<char> held = std::vector<char>(MaxDatagram);
    std::size_t heldLength = 0;
    unsigned heldFor = 0; // datagrams still to pass before the held one goes
};

LossyRelay::LossyRelay(std::uint16_t targetPort, Options options)
    : options_(options), targetPort_(targetPort), random_(options.seed)
{
    std::uint16_t unused = 0;
    // Only the front port is advertised. back_ sends to the target from an ephemeral port.
    front_ = openLoopbackSocket(frontPort_);
    back_ = openLoopbackSocket(unused);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

LossyRelay::~LossyRelay()
{
    const std::uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(front_);
    ::close(back_);
    ::close(stop_);
}

void LossyRelay::run()
{
    Direction forward, backward;
    pollfd waits[3] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}, {stop_, POLLIN, 0}};
    for (;;) {
        // A failed poll, for example one interrupted by a signal, is simply retried.
        if (::poll(waits, 3, -1) < 0)
            continue;
        // Stop is checked before the sockets, so pending traffic is not relayed once the
        // destructor has signalled.
        if (waits[2].revents)
            return;
        if (waits[0].revents & POLLIN)
            relay(front_, back_, forward);
        if (waits[1].revents & POLLIN)
            relay(back_, front_, backward);
    }
}

// Takes what is waiting on `from` and forwards it through `to`: each run of datagrams that
// arrived together leaves as one segmented send of the datagrams that were kept.
void LossyRelay::relay(int from, int to, Direction& direction)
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
        in[i].msg_hdr.msg_control = direction.inControls.data() + i * ControlBytes;
        in[i].msg_hdr.msg_controllen = ControlBytes;
    }
    // The receive does not block. Zero or an error leaves nothing to forward.
    const int count = ::recvmmsg(from, in, Batch, MSG_DONTWAIT, nullptr);
    if (count <= 0)
        return;
    // The initiator's port is taken from the first sender in the batch. Until front traffic has
    // set it, backward datagrams are discarded because the port is 0.
    if (from == front_)
        initiatorPort_ = ntohs(senders[0].sin_port);
    const std::uint16_t port = from == front_ ? targetPort_ : initiatorPort_.load();
    if (port == 0)
        return;
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // at most one message per input message plus one for a released held datagram each.
    mmsghdr out[2 * Batch];
    // This holds each input buffer's pieces plus one entry per released held datagram, on the
    // assumption that a buffer splits into at most MaxSegments pieces.
    std::vector<iovec> vectors(Batch * (MaxSegments + 1));
    unsigned char controls[2 * Batch][CMSG_SPACE(sizeof(std::uint16_t))];
    unsigned outCount = 0, vectorCount = 0, datagrams = 0;
    // message turns vectors from firstVector up to vectorCount into one outgoing message. With
    // more than one piece it adds UDP_SEGMENT with segmentSize, which is valid because only a
    // buffer's last piece can be shorter.
    const auto message = [&](unsigned firstVector, unsigned segments, unsigned segmentSize) {
        mmsghdr& next = out[outCount];
        std::memset(&next, 0, sizeof next);
        next.msg_hdr.msg_name = &destination;
        next.msg_hdr.msg_namelen = sizeof destination;
        next.msg_hdr.msg_iov = &vectors[firstVector];
        next.msg_hdr.msg_iovlen = vectorCount - firstVector;
        if (segments > 1) {
            next.msg_hdr.msg_control = controls[outCount];
            next.msg_hdr.msg_controllen = sizeof controls[outCount];
            cmsghdr* control = CMSG_FIRSTHDR(&next.msg_hdr);
            control->cmsg_level = SOL_UDP;
            control->cmsg_type = UDP_SEGMENT;
            control->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
            const auto size = static_cast<std::uint16_t>(segmentSize);
            std::memcpy(CMSG_DATA(control), &size, sizeof size);
        }
        ++outCount;
        datagrams += segments;
    };
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    bool releaseHeld = false;
    for (int m = 0; m < count; ++m) {
        char* data = direction.in.data() + m * MaxDatagram;
        const unsigned length = in[m].msg_len;
        const unsigned segment = segmentSize(in[m].msg_hdr);
        // For a 2500-byte buffer with segment 1000, the pieces are 1000, 1000 and 500 bytes. With
        // no segment, or one not below the length, the whole buffer is a single piece.
        const unsigned size = segment && segment < length ? segment : length;
        const unsigned firstVector = vectorCount;
        unsigned kept = 0;
        for (unsigned offset = 0; offset < length; offset += size) {
            const unsigned piece = std::min(size, length - offset);
            // Loss is drawn first, and a dropped piece is never held.
            if (impaired_ && chance(random_) < options_.lossRate) {
                ++dropped_;
                continue;
            }
            // Only one datagram per direction is held at a time, and none is taken while a release
            // is pending.
            if (impaired_ && direction.heldLength == 0 && !releaseHeld && chance(random_) < options_.reorderRate) {
                std::memcpy(direction.held.data(), data + offset, piece);
                direction.heldLength = piece;
                // The held datagram waits for 1 to 3 later kept pieces.
                direction.heldFor = 1 + random_() % 3;
                ++reordered_;
                continue;
            }
            vectors[vectorCount++] = {data + offset, piece};
            ++kept;
            // When the countdown reaches zero, the held datagram goes after the current buffer's
            // message, not right after that piece.
            if (direction.heldLength && --direction.heldFor == 0)
                releaseHeld = true;
        }
        if (kept)
            message(firstVector, kept, size);
        // Once impairment is off, a datagram still held is sent after the next buffer.
        if (releaseHeld || (direction.heldLength && !impaired_)) {
            vectors[vectorCount++] = {direction.held.data(), direction.heldLength};
            message(vectorCount - 1, 1, static_cast<unsigned>(direction.heldLength));
            releaseHeld = false;
            direction.heldLength = 0; // its bytes stay until the sends below
        }
    }
    // forwarded_ counts every datagram placed in out, including released held ones.
    forwarded_ += datagrams;
    // sendmmsg may take fewer messages than given, so sending resumes at the first unsent one. A
    // zero or error result abandons the rest.
    for (unsigned sent = 0; sent < outCount;) {
        const int result = ::sendmmsg(to, out + sent, outCount - sent, 0);
        if (result <= 0)
            break;
        sent += static_cast<unsigned>(result);
    }
}

} // namespace telmir
