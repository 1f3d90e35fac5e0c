#pragma once
#include "core/protocol_handler.h"
#include "transport/worker_thread.h"
#include "transport/udp_endpoint.h"

#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace telmir {

// One received datagram, recycled through the free list.
struct DatagramItem {
    std::uint16_t length = 0;
    std::vector<char> bytes; // sized to the datagram; keeps its capacity when recycled
    char senderIp[16] = {};
    std::uint16_t senderPort = 0;
};

// Turns datagrams from the core port into handler calls on its own thread, in arrival order.
class Analyzer {
public:
    // A sender that floods the port cannot grow the queue without bound: beyond this many
    // waiting items the oldest is dropped.
    // A burst of a few thousand messages from several peers must fit while it is worked off.
    static constexpr std::size_t QueueLimit = 16384;
    static constexpr std::size_t QueueByteLimit = 32 * 1024 * 1024;
    // Items kept for reuse; a burst beyond this is given back to the system afterwards.
    static constexpr std::size_t FreeListLimit = 256;
    using LogEvent = std::function<void(const QString& log)>;

    Analyzer();
    ~Analyzer();

    void setStatus(bool on);
    bool status() const { return status_; }
    LogEvent writeLogEvent;

    // Handlers are owned by the analyzer; register before switching it on.
    void registerHandler(telmir::Function function, std::unique_ptr<ProtocolHandler> model);
    ProtocolHandler* handlerFor(int function) const;

    std::unique_ptr<DatagramItem> getFreeItem();
    void postItem(std::unique_ptr<DatagramItem> item);
    void recycleItem(std::unique_ptr<DatagramItem> item);
    // Copies one datagram into an item and queues it (the core port's receive path).
    void postDatagram(const char* buffer, std::uint16_t length, const PeerAddress& peer);

    // Parses one datagram into a record, tags it with "Lanip" and dispatches it. Runs on the analyzer thread;
    // exposed so tests can drive it directly.
    void analyzeItem(const DatagramItem& item);

    std::size_t queuedCount() const;
    std::size_t itemCount() const { return itemCount_; }

private:
    void analyzeStep();
    void writeLog(const QString& message);

    std::atomic<bool> status_ {false};
    std::map<int, std::unique_ptr<ProtocolHandler>> models_;
    mutable std::mutex queueLock_;
    std::deque<std::unique_ptr<DatagramItem>> queue_;
    std::size_t queuedBytes_ = 0;
    std::mutex freeLock_;
    std::vector<std::unique_ptr<DatagramItem>> free_;
    std::atomic<std::size_t> itemCount_ {0};
    std::unique_ptr<WorkerThread> worker_;
};

} // namespace telmir
