#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace telmir {

// Recycled 65536-byte packet buffers, shared by the threads of one channel. A buffer is taken
// for a packet and goes back when its lease ends; new buffers are made only when none is free.
class PacketPool {
public:
    static constexpr std::size_t BufferBytes = 65536;

    class Lease {
    public:
        Lease(PacketPool& pool, std::unique_ptr<char[]> buffer) : pool_(&pool), buffer_(std::move(buffer)) { }
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease()
        {
            if (buffer_)
                pool_->giveBack(std::move(buffer_));
        }
        char* data() const { return buffer_.get(); }

    private:
        PacketPool* pool_;
        std::unique_ptr<char[]> buffer_;
    };

    Lease take();
    std::size_t created() const; // buffers made so far

private:
    void giveBack(std::unique_ptr<char[]> buffer);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> free_;
    std::size_t created_ = 0;
};

} // namespace telmir
