/*
 * Queues datagrams and sends them in batches. add copies each head into an entry but keeps only a
 * pointer to its data. flush calls buildMessages, which groups entries through groupLength when
 * segmentation is on, then passes the built messages to the supplied send function until all are
 * handled. firstEntry_ maps each message back to its first entry, so a refused segmented send can
 * be rebuilt unsegmented from that entry. The queue empties only at the end of flush.
 */
#include "datagram_outbox.h"

#include "transport/packet_format.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>

namespace telmir {

#ifndef UDP_SEGMENT
#define UDP_SEGMENT 103
#endif

namespace {

// The system accepts at most this many segments in one segmented send.
constexpr unsigned MaxSegments = 64;
// Room for one control message that carries the 16-bit segment size.
constexpr std::size_t ControlBytes = CMSG_SPACE(sizeof(std::uint16_t));

} // namespace

DatagramOutbox::DatagramOutbox(unsigned capacity)
    : capacity_(capacity), entries_(capacity), messages_(new mmsghdr[capacity]), vectors_(new iovec[2 * capacity]),
      firstEntry_(capacity), addresses_(capacity * sizeof(sockaddr_in)), controls_(capacity * ControlBytes)
{ }

DatagramOutbox::~DatagramOutbox() = default;

void DatagramOutbox::add(std::uint32_t address, std::uint16_t port, const void* head, unsigned headLength,
                         const void* data, unsigned dataLength)
{
    // A full queue or an oversized head drops the datagram silently.
    if (full() || headLength > HeadBytes)
        return;
    Entry& entry = entries_[count_++];
    entry.address = address;
    entry.port = port;
    entry.headLength = static_cast<std::uint16_t>(headLength);
    // A null data pointer forces the length to 0, so no data iovec is built.
    entry.dataLength = data ? dataLength : 0;
    entry.data = data;
    std::memcpy(entry.head, head, headLength);
}

// Example: sizes 1200, 1200, 1200, 800 and 1200 to one peer give a group of 4, because the shorter
// 800 ends the run. The run also ends at a different peer, a larger entry, 64 segments, or a total
// above 65507 bytes. Equal 1200-byte entries therefore stop at 54, since 55 would need 66000
// bytes.
unsigned DatagramOutbox::groupLength(unsigned first) const
{
    if (!segmentation_)
        return 1;
    const Entry& lead = entries_[first];
    const unsigned size = lead.size();
    unsigned total = size;
    unsigned length = 1;
    while (first + length < count_ && length < MaxSegments) {
        const Entry& next = entries_[first + length];
        if (next.address != lead.address || next.port != lead.port || next.size() > size
            || total + next.size() > packet::MaxDatagramBytes)
            break;
        total += next.size();
        ++length;
        if (next.size() < size)
            break; // only the last segment may be shorter
    }
    return length;
}

unsigned DatagramOutbox::buildMessages(unsigned first)
{
    unsigned messageCount = 0;
    unsigned vectorCount = 0;
    for (unsigned index = first; index < count_;) {
        const unsigned length = groupLength(index);
        mmsghdr& message = messages_[messageCount];
        std::memset(&message, 0, sizeof message);
        auto* to = reinterpret_cast<sockaddr_in*>(addresses_.data() + messageCount * sizeof(sockaddr_in));
        std::memset(to, 0, sizeof *to);
        to->sin_family = AF_INET;
        to->sin_addr.s_addr = entries_[index].address;
        to->sin_port = htons(entries_[index].port);
        message.msg_hdr.msg_name = to;
        message.msg_hdr.msg_namelen = sizeof *to;
        message.msg_hdr.msg_iov = &vectors_[vectorCount];
        for (unsigned i = index; i < index + length; ++i) {
            Entry& entry = entries_[i];
            vectors_[vectorCount++] = {entry.head, entry.headLength};
            if (entry.dataLength)
                vectors_[vectorCount++] = {const_cast<void*>(entry.data), entry.dataLength};
        }
        // The count of vectors this message used, taken as the pointer distance from its first
        // vector.
        message.msg_hdr.msg_iovlen = &vectors_[vectorCount] - message.msg_hdr.msg_iov;
        // Only groups of more than one entry get control data. A single datagram keeps
        // msg_controllen at 0, which flush uses to tell segmented messages apart.
        if (length > 1) {
            unsigned char* control = controls_.data() + messageCount * ControlBytes;
            std::memset(control, 0, ControlBytes);
            message.msg_hdr.msg_control = control;
            message.msg_hdr.msg_controllen = ControlBytes;
            cmsghdr* header = CMSG_FIRSTHDR(&message.msg_hdr);
            header->cmsg_level = SOL_UDP;
            header->cmsg_type = UDP_SEGMENT;
            header->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
            // Every segment except the last has the lead's size.
            const std::uint16_t segment = static_cast<std::uint16_t>(entries_[index].size());
            std::memcpy(CMSG_DATA(header), &segment, sizeof segment);
        }
        firstEntry_[messageCount++] = index;
        index += length;
    }
    return messageCount;
}

void DatagramOutbox::flush(const SendMessages& send)
{
    unsigned messageCount = buildMessages(0);
    unsigned sent = 0;
    // send may take only part of the batch, so the loop resumes at the first message not yet
    // taken.
    while (sent < messageCount) {
        const int result = send(&messages_[sent], messageCount - sent);
        if (result > 0) {
            sent += static_cast<unsigned>(result);
            continue;
        }
        // errno is read at once, before any other call can change it.
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EBADF || error == ENOTSOCK)
            break; // the endpoint is closed: everything queued is dropped
        const bool segmented = messages_[sent].msg_hdr.msg_controllen != 0;
        // Segmentation is switched off for good. Messages are rebuilt from the first entry of the
        // refused message, and messages already sent are left out because the new numbering starts
        // at 0.
        if (segmented && (error == EIO || error == EINVAL || error == EOPNOTSUPP || error == ENOPROTOOPT)) {
            segmentation_ = false; // the route cannot segment: send datagram by datagram
            messageCount = buildMessages(firstEntry_[sent]);
            sent = 0;
            continue;
        }
        // On any other error, the one refused message is skipped.
        ++sent; // this message is lost, the rest still go
    }
    // Resetting the count here ends the queued entries, so their data pointers are not read after
    // flush.
    count_ = 0;
}

} // namespace telmir
