#pragma once
#include <cstdint>

namespace telmir {

// How an object of size bytes is cut: chunk i holds bytes i x chunkSize up to the smaller of
// (i + 1) x chunkSize and size; a remainder makes one more, shorter chunk.
struct ChunkLayout {
    std::uint64_t size = 0;
    std::uint16_t chunkSize = 0;
    std::uint32_t count = 0;

    // False when chunkSize is 0 or the count does not fit 32 bits.
    static bool make(std::uint64_t size, std::uint16_t chunkSize, ChunkLayout& layout)
    {
        if (chunkSize == 0)
            return false;
        const std::uint64_t count = size / chunkSize + (size % chunkSize ? 1 : 0);
        if (count > 0xFFFFFFFFull)
            return false;
        layout = {size, chunkSize, static_cast<std::uint32_t>(count)};
        return true;
    }

    std::uint64_t offsetOf(std::uint32_t index) const { return std::uint64_t(index) * chunkSize; }
    std::uint32_t lengthOf(std::uint32_t index) const
    {
        const std::uint64_t offset = offsetOf(index);
        const std::uint64_t left = offset < size ? size - offset : 0;
        return static_cast<std::uint32_t>(left < chunkSize ? left : chunkSize);
    }
};

} // namespace telmir
