#include "packet_pool.h"

TPacketPool::TLease TPacketPool::take()
{
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            auto buffer = std::move(free_.back());
            free_.pop_back();
            return TLease(*this, std::move(buffer));
        }
        ++created_;
    }
    return TLease(*this, std::unique_ptr<char[]>(new char[BufferBytes]));
}

std::size_t TPacketPool::Created() const
{
    std::lock_guard lock(mutex_);
    return created_;
}

void TPacketPool::giveBack(std::unique_ptr<char[]> buffer)
{
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(buffer));
}
