/*
 * take reuses a free buffer popped under the mutex or allocates a new one and counts it. A Lease
 * hands its buffer back through giveBack when destroyed, and buffers stay pooled until the pool
 * ends.
 */
#include "packet_pool.h"

namespace telmir {

PacketPool::Lease PacketPool::take()
{
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            auto buffer = std::move(free_.back());
            free_.pop_back();
            return Lease(*this, std::move(buffer));
        }
        ++created_;
    }
    // The allocation happens outside the lock, after created_ has been counted.
    return Lease(*this, std::unique_ptr<char[]>(new char[BufferBytes]));
}

std::size_t PacketPool::created() const
{
    std::lock_guard lock(mutex_);
    return created_;
}

void PacketPool::giveBack(std::unique_ptr<char[]> buffer)
{
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(buffer));
}

} // namespace telmir
