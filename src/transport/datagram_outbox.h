#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct mmsghdr;
struct iovec;

namespace telmir {

// Datagrams queued on one thread and sent together: one system call for the whole queue, and
// runs of equal-sized datagrams to one address leave as one segmented send (UDP GSO), which
// the system cuts into the same datagrams on the wire. Where segmentation is refused the
// queue falls back to one datagram per message for good.
class DatagramOutbox {
public:
    static constexpr unsigned HeadBytes = 16;
    // Sends `count` messages; returns how many left, or -1 with errno set.
    using SendMessages = std::function<int(mmsghdr* messages, unsigned count)>;

    explicit DatagramOutbox(unsigned capacity = 512);
    ~DatagramOutbox();
    DatagramOutbox(const DatagramOutbox&) = delete;
    DatagramOutbox& operator=(const DatagramOutbox&) = delete;

    // Queues one datagram: `head` (copied, at most HeadBytes) followed by `data`, which is not
    // copied and must stay valid until flush. The caller flushes first when full.
    void add(std::uint32_t address, std::uint16_t port, const void* head, unsigned headLength,
             const void* data = nullptr, unsigned dataLength = 0);
    bool full() const { return count_ == capacity_; }
    bool empty() const { return count_ == 0; }

    // Sends everything queued and empties the queue. Datagrams the system refuses are lost,
    // as any datagram may be.
    void flush(const SendMessages& send);

    void setSegmentation(bool enabled) { segmentation_ = enabled; }
    bool segmentation() const { return segmentation_; }

private:
    struct Entry {
        std::uint32_t address;
        std::uint16_t port;
        std::uint16_t headLength;
        std::uint32_t dataLength;
        const void* data;
        unsigned char head[HeadBytes];
        unsigned size() const { return headLength + dataLength; }
    };
    // Builds messages for entries from `first` on; returns the message count.
    unsigned buildMessages(unsigned first);
    // The number of entries that travel in one message starting at `first`.
    unsigned groupLength(unsigned first) const;

    unsigned capacity_;
    unsigned count_ = 0;
    bool segmentation_ = true;
    std::vector<Entry> entries_;
    std::unique_ptr<mmsghdr[]> messages_;
    std::unique_ptr<iovec[]> vectors_;
    std::vector<unsigned> firstEntry_;     // entry index of each built message
    std::vector<unsigned char> addresses_; // one sockaddr_in per message
    std::vector<unsigned char> controls_;  // one segmentation control block per message
};

} // namespace telmir
