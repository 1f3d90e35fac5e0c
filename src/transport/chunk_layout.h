#pragma once
#include <cstdint>

// How an object of Size bytes is cut: chunk i holds bytes i x ChunkSize up to the smaller of
// (i + 1) x ChunkSize and Size; a remainder makes one more, shorter chunk.
struct TChunkLayout {
    std::uint64_t Size = 0;
    std::uint16_t ChunkSize = 0;
    std::uint32_t Count = 0;

    // False when ChunkSize is 0 or the count does not fit 32 bits.
    static bool Make(std::uint64_t size, std::uint16_t chunkSize, TChunkLayout& layout)
    {
        if (chunkSize == 0)
            return false;
        const std::uint64_t count = size / chunkSize + (size % chunkSize ? 1 : 0);
        if (count > 0xFFFFFFFFull)
            return false;
        layout = {size, chunkSize, static_cast<std::uint32_t>(count)};
        return true;
    }

    std::uint64_t OffsetOf(std::uint32_t index) const { return std::uint64_t(index) * ChunkSize; }
    std::uint32_t LengthOf(std::uint32_t index) const
    {
        const std::uint64_t offset = OffsetOf(index);
        const std::uint64_t left = offset < Size ? Size - offset : 0;
        return static_cast<std::uint32_t>(left < ChunkSize ? left : ChunkSize);
    }
};
