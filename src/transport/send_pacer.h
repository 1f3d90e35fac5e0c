#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace telmir {

// The sender's side of flow control, invisible on the wire. at most limit chunks travel
// unacknowledged, so a large window does not overrun the socket buffer of the receiver (the
// acknowledgements clock the rest out). The chunks in flight are remembered in the order they
// left: the oldest one that three later chunks have overtaken is taken as lost and sent again
// at once, and after a stall everything outstanding can be sent again, so that losses are
// made good without waiting for the receiver's request timer.
class SendPacer {
public:
    static constexpr std::uint32_t MinLimit = 16;
    static constexpr std::uint32_t MaxLimit = 4096;
    static constexpr std::uint32_t Overtakes = 3;
    // The most chunks sent again at once after a long silence.
    static constexpr std::uint32_t StallBurst = 64;

    SendPacer();

    // The most chunks in flight; the limit halves on a stall and grows back slowly.
    void setLimit(std::uint32_t limit);
    std::uint32_t limit() const { return limit_; }
    // A new object: forget everything.
    void restart();
    // A new request: the receiver has what it waited for, so nothing counts as in flight any
    // more; chunks still unacknowledged stay remembered and are sent again when overtaken.
    void newRequest()
    {
        inFlight_ = 0;
        overtaken_ = 0;
    }

    bool canSend() const { return inFlight_ < limit_; }
    std::uint32_t inFlight() const { return inFlight_; }
    // A chunk left for the first time in this request.
    void sent(std::uint32_t index);

    // A fresh acknowledgement for `index`; `isAcked(i)` tells whether chunk i is acknowledged.
    // Returns true with `lost` set when the oldest outstanding chunk counts as lost; the
    // caller sends it again and calls resent.
    template <class IsAcked> bool acknowledged(std::uint32_t index, IsAcked&& isAcked, std::uint32_t& lost)
    {
        if (inFlight_ > 0)
            --inFlight_;
        if (++sinceGrowth_ >= limit_) {
            sinceGrowth_ = 0;
            if (limit_ < ceiling_)
                ++limit_;
        }
        dropAcknowledged(isAcked);
        if (empty() || ring_[head_ & mask_] == index)
            return false;
        if (++overtaken_ < Overtakes)
            return false;
        lost = ring_[head_ & mask_];
        ++head_;
        overtaken_ = 0;
        return true;
    }
    // A lost chunk went out again; it takes the place of the lost one in flight.
    void resent(std::uint32_t index) { push(index); }

    // After a stall: hands the oldest outstanding chunk to `resend`, or with `all` the oldest
    // StallBurst outstanding chunks, oldest first (resend calls resent for those it sends), and
    // the limit halves. A long silence is as often a peer that paused (its buffer still holds
    // the flight) as a flight lost: sending a whole flight of thousands again would mostly
    // duplicate it, and the receiver asks again for what it truly lacks.
    template <class IsAcked, class Resend> void stalled(IsAcked&& isAcked, Resend&& resend, bool all)
    {
        dropAcknowledged(isAcked);
        overtaken_ = 0;
        if (!all) {
            if (!empty()) {
                const std::uint32_t index = ring_[head_++ & mask_];
                resend(index);
            }
            return;
        }
        limit_ = limit_ / 2 > MinLimit ? limit_ / 2 : MinLimit;
        const std::uint64_t end = tail_; // those sent again join behind it
        for (std::uint32_t sent = 0; sent < StallBurst && head_ < end;) {
            const std::uint32_t index = ring_[head_++ & mask_];
            if (!isAcked(index)) {
                ++sent;
                resend(index);
            }
        }
    }
    // True while some chunk of the current request awaits its acknowledgement.
    template <class IsAcked> bool outstanding(IsAcked&& isAcked)
    {
        dropAcknowledged(isAcked);
        return !empty();
    }

private:
    bool empty() const { return head_ == tail_; }
    void push(std::uint32_t index);
    template <class IsAcked> void dropAcknowledged(IsAcked&& isAcked)
    {
        while (!empty() && isAcked(ring_[head_ & mask_])) {
            ++head_;
            overtaken_ = 0;
        }
    }

    // Left unfilled: only the entries between head and tail are read, and every channel has
    // one pacer, so filling 64 KB made each channel slower to create.
    static constexpr std::uint64_t RingSize = 4 * MaxLimit;
    std::unique_ptr<std::uint32_t[]> ring_;
    std::uint64_t mask_;
    std::uint64_t head_ = 0;
    std::uint64_t tail_ = 0;
    std::uint32_t overtaken_ = 0;
    std::uint32_t inFlight_ = 0;
    std::uint32_t limit_ = MinLimit;
    std::uint32_t ceiling_ = MinLimit;
    std::uint32_t sinceGrowth_ = 0;
};

} // namespace telmir
