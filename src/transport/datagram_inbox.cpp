/*
 * Receives a batch of UDP datagrams with one recvmmsg call into fixed 65536-byte slots, each with
 * its own sender address and control buffer. receive must run before forEachDatagram, because
 * peerOf, messageLength and segmentSize read the headers that the last receive filled in. A
 * coalesced message is cut back into datagrams by the segment size taken from its control data.
 */
#include "datagram_inbox.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>

namespace telmir {

#ifndef UDP_GRO
#define UDP_GRO 104
#endif

namespace {

// Room for one control message that carries an int, the coalesced segment size.
constexpr std::size_t ControlBytes = CMSG_SPACE(sizeof(int));

} // namespace

DatagramInbox::DatagramInbox(unsigned slotCount)
    : slotCount_(slotCount), messages_(new mmsghdr[slotCount]), vectors_(new iovec[slotCount]),
      addresses_(slotCount * sizeof(sockaddr_in)), controls_(slotCount * ControlBytes)
{ }

DatagramInbox::~DatagramInbox() = default;

bool DatagramInbox::enableCoalescing(int socket)
{
    int on = 1;
    return ::setsockopt(socket, SOL_UDP, UDP_GRO, &on, sizeof on) == 0;
}

unsigned DatagramInbox::receive(int socket)
{
    // A megabyte per channel, taken when it first receives: a channel fed by hand never does.
    if (!slots_)
        slots_.reset(new char[slotCount_ * SlotBytes]);
    // The headers are rebuilt on every call because the kernel rewrites msg_namelen,
    // msg_controllen and msg_len when it receives.
    for (unsigned i = 0; i < slotCount_; ++i) {
        vectors_[i] = {slots_.get() + std::size_t(i) * SlotBytes, SlotBytes};
        mmsghdr& message = messages_[i];
        std::memset(&message, 0, sizeof message);
        message.msg_hdr.msg_name = addresses_.data() + i * sizeof(sockaddr_in);
        message.msg_hdr.msg_namelen = sizeof(sockaddr_in);
        message.msg_hdr.msg_iov = &vectors_[i];
        message.msg_hdr.msg_iovlen = 1;
        message.msg_hdr.msg_control = controls_.data() + i * ControlBytes;
        message.msg_hdr.msg_controllen = ControlBytes;
    }
    // The call blocks until one message arrives, then takes only what is already waiting. An error
    // becomes 0, so a caller cannot tell failure from a closed socket.
    const int count = ::recvmmsg(socket, messages_.get(), slotCount_, MSG_WAITFORONE, nullptr);
    return count > 0 ? static_cast<unsigned>(count) : 0;
}

const PeerAddress& DatagramInbox::peerOf(unsigned message)
{
    const auto* from = reinterpret_cast<const sockaddr_in*>(addresses_.data() + message * sizeof(sockaddr_in));
    const std::uint16_t port = ntohs(from->sin_port);
    // The text is rebuilt only when the sender changes, and the returned reference is overwritten
    // then.
    if (!lastPeerValid_ || lastPeer_.address != from->sin_addr.s_addr || lastPeer_.port != port) {
        lastPeer_.address = from->sin_addr.s_addr;
        lastPeer_.port = port;
        formatIPv4(lastPeer_.address, lastPeer_.ip);
        lastPeerValid_ = true;
    }
    return lastPeer_;
}

unsigned DatagramInbox::messageLength(unsigned message) const { return messages_[message].msg_len; }

unsigned DatagramInbox::segmentSize(unsigned message) const
{
    const msghdr& header = messages_[message].msg_hdr;
    for (const cmsghdr* control = CMSG_FIRSTHDR(&header); control;
         control = CMSG_NXTHDR(const_cast<msghdr*>(&header), const_cast<cmsghdr*>(control))) {
        if (control->cmsg_level == SOL_UDP && control->cmsg_type == UDP_GRO) {
            int size = 0;
            std::memcpy(&size, CMSG_DATA(control), sizeof size);
            // For a 4000-byte message with segment 1400, forEachDatagram hands out 1400, 1400 and
            // 1200. A result of 0 (no control data) makes the whole message one datagram.
            return size > 0 ? static_cast<unsigned>(size) : 0;
        }
    }
    return 0;
}

} // namespace telmir
