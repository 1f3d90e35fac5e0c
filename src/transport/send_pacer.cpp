#include "send_pacer.h"

namespace telmir {

SendPacer::SendPacer() : ring_(new std::uint32_t[RingSize]), mask_(RingSize - 1) { }

void SendPacer::setLimit(std::uint32_t limit)
{
    limit = limit < MinLimit ? MinLimit : (limit > MaxLimit ? MaxLimit : limit);
    limit_ = ceiling_ = limit;
}

void SendPacer::restart()
{
    head_ = tail_ = 0;
    overtaken_ = 0;
    inFlight_ = 0;
}

void SendPacer::sent(std::uint32_t index)
{
    ++inFlight_;
    push(index);
}

void SendPacer::push(std::uint32_t index)
{
    if (tail_ - head_ == RingSize) {
        ++head_; // forget the oldest; a stall or the receiver's timer covers it
        overtaken_ = 0;
    }
    ring_[tail_++ & mask_] = index;
}

} // namespace telmir
