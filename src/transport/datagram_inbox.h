#pragma once
#include "transport/udp_endpoint.h"

#include <cstdint>
#include <memory>
#include <vector>

struct mmsghdr;
struct iovec;

namespace telmir {

// Receives every datagram that is ready with one system call, and accepts coalesced runs of
// datagrams (UDP GRO), which it splits again; each datagram is handed over with its sender.
class DatagramInbox {
public:
    explicit DatagramInbox(unsigned slotCount = 16);
    ~DatagramInbox();
    DatagramInbox(const DatagramInbox&) = delete;
    DatagramInbox& operator=(const DatagramInbox&) = delete;

    // Asks the system to coalesce runs of datagrams for this socket; false if it cannot.
    static bool enableCoalescing(int socket);

    // Waits for at least one datagram, then takes what is ready. Returns the number of
    // messages taken (0 when the socket was closed or failed).
    unsigned receive(int socket);

    // Calls `handle(const char* data, std::uint16_t length, const PeerAddress& peer)` for every
    // datagram of the last receive, in arrival order; empty datagrams are skipped.
    template <class Handle> void forEachDatagram(unsigned messageCount, Handle&& handle)
    {
        for (unsigned m = 0; m < messageCount; ++m) {
            const PeerAddress& peer = peerOf(m);
            const char* data = slots_.get() + std::size_t(m) * SlotBytes;
            unsigned length = messageLength(m);
            const unsigned segment = segmentSize(m);
            while (length > 0) {
                const unsigned piece = segment && segment < length ? segment : length;
                handle(data, static_cast<std::uint16_t>(piece), peer);
                data += piece;
                length -= piece;
            }
        }
    }

private:
    static constexpr std::size_t SlotBytes = 65536;

    const PeerAddress& peerOf(unsigned message);
    unsigned messageLength(unsigned message) const;
    unsigned segmentSize(unsigned message) const;

    unsigned slotCount_;
    std::unique_ptr<char[]> slots_;
    std::unique_ptr<mmsghdr[]> messages_;
    std::unique_ptr<iovec[]> vectors_;
    std::vector<unsigned char> addresses_;
    std::vector<unsigned char> controls_;
    PeerAddress lastPeer_; // text of the last sender, made again only when it changes
    bool lastPeerValid_ = false;
};

} // namespace telmir
