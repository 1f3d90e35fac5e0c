#pragma once
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>

namespace telmir {

// A relay on 127.0.0.1 between a channel that connects (to port()) and a channel listening
// on the target port. Once loss is switched on it drops a fraction of the datagrams and
// holds back another fraction to let a later one overtake it, in both directions.
class LossyRelay {
public:
    struct Options {
        double lossRate = 0;
        double reorderRate = 0;
        std::uint32_t seed = 1;
    };

    LossyRelay(std::uint16_t targetPort, Options options);
    ~LossyRelay();
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    std::uint16_t port() const { return frontPort_; }
    // Loss and reordering start here, so that the handshake (which is not repeated) passes.
    void setImpaired(bool impaired) { impaired_ = impaired; }
    std::uint64_t dropped() const { return dropped_; }
    std::uint64_t reordered() const { return reordered_; }
    std::uint64_t forwarded() const { return forwarded_; }

private:
    struct Direction;
    void run();
    void relay(int from, int to, Direction& direction);

    Options options_;
    int front_ = -1; // faces the connecting channel
    int back_ = -1;  // faces the target
    int stop_ = -1;  // eventfd that ends the thread
    std::uint16_t frontPort_ = 0;
    std::uint16_t targetPort_;
    std::atomic<std::uint16_t> initiatorPort_ {0};
    std::atomic<bool> impaired_ {false};
    std::atomic<std::uint64_t> dropped_ {0};
    std::atomic<std::uint64_t> reordered_ {0};
    std::atomic<std::uint64_t> forwarded_ {0};
    std::mt19937 random_;
    std::thread thread_;
};

} // namespace telmir
