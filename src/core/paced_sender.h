#pragma once
#include "transport/custom_thread.h"
#include "transport/udp_base.h"

#include <QByteArray>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

// Sends queued datagrams one after another off the user-interface thread, each followed by
// the core port's pause, so that broadcasts and subnet sweeps keep their order and pacing
// without freezing any window.
class TPacedSender {
public:
    static constexpr std::chrono::milliseconds SendPause{10};

    explicit TPacedSender(TUDPBase& endpoint);
    ~TPacedSender();

    // `port` is the destination port; `extraPause` is waited after this datagram's own pause.
    // Sweep datagrams are dropped by DropSweeps (at shutdown); others are flushed.
    void Queue(const QByteArray& datagram, std::uint32_t address, std::uint16_t port,
               std::chrono::milliseconds extraPause = {}, bool sweep = false);
    void DropSweeps();
    // Waits until everything queued has left, or the deadline passes; false on time-out.
    bool Flush(std::chrono::milliseconds deadline);
    std::size_t Pending() const;

private:
    struct TOutgoing {
        QByteArray Datagram;
        std::uint32_t Address;
        std::uint16_t Port;
        std::chrono::milliseconds ExtraPause;
        bool Sweep;
    };
    void SendStep();

    TUDPBase& endpoint_;
    mutable std::mutex lock_;
    std::condition_variable drained_;
    std::deque<TOutgoing> queue_;
    bool sending_ = false;
    std::unique_ptr<TCustomThread> worker_;
};
