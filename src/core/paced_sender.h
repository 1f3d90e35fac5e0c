#pragma once
#include "transport/worker_thread.h"
#include "transport/udp_endpoint.h"

#include <QByteArray>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

namespace telmir {

// Sends queued datagrams one after another off the user-interface thread, each followed by
// the core port's pause, so that broadcasts and subnet sweeps keep their order and pacing
// without freezing any window.
class PacedSender {
public:
    static constexpr std::chrono::milliseconds SendPause {10};
    // Sweeps of a few dozen subnets or a broadcast to thousands of contacts; beyond it new
    // datagrams are refused (and logged), so a runaway caller cannot grow memory without end.
    static constexpr std::size_t QueueLimit = 16384;
    // While hurrying, datagrams leave in runs of this many with a millisecond between runs.
    static constexpr int HurriedRun = 32;

    explicit PacedSender(UdpEndpoint& endpoint);
    ~PacedSender();

    // `port` is the destination port; `extraPause` is waited after this datagram's own pause.
    // sweep datagrams are dropped by dropSweeps (at shutdown); others are flushed.
    // False (nothing queued) when the queue is full.
    bool queue(const QByteArray& datagram, std::uint32_t address, std::uint16_t port,
               std::chrono::milliseconds extraPause = {}, bool sweep = false);
    void dropSweeps();
    // at exit: what is left leaves almost unpaced (each destination gets one datagram of it,
    // the offline announcement), so ending the program never waits long.
    void hurry();
    // Waits until everything queued has left, or the deadline passes; false on time-out.
    bool flush(std::chrono::milliseconds deadline);
    std::size_t pending() const;

private:
    struct Outgoing {
        QByteArray datagram;
        std::uint32_t address;
        std::uint16_t port;
        std::chrono::milliseconds extraPause;
        bool sweep;
    };
    void sendStep();

    UdpEndpoint& endpoint_;
    mutable std::mutex lock_;
    std::condition_variable drained_;
    std::deque<Outgoing> queue_;
    bool sending_ = false;
    bool hurry_ = false;
    bool full_ = false; // the last queue found the queue full (one log entry per episode)
    std::unique_ptr<WorkerThread> worker_;
};

} // namespace telmir
