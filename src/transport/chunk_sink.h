#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace telmir {

// Where a received object goes: memory, or a file written at each chunk's offset. Chunks may
// arrive in any order. file writes are gathered in a block so that a run of chunks costs one
// write; a chunk from outside the block is written at once.
class ChunkSink {
public:
    static constexpr std::size_t TargetBlockBytes = 1 << 20;
    static constexpr std::size_t MaxSlots = 2048; // chunks in a block

    // Memory of `size` bytes; the buffer keeps its capacity from object to object.
    bool startMemory(std::uint64_t size);
    // Creates the file (an existing one is replaced).
    bool startFile(const QString& path, std::uint16_t chunkSize);
    // Opens the file at `path` keeping its whole chunks of an object of `size` bytes (`kept`:
    // how many); the rest of the file is cut off. A missing file is created empty.
    bool resumeFile(const QString& path, std::uint16_t chunkSize, std::uint64_t size, std::uint32_t& kept);
    bool write(std::uint64_t offset, const char* data, std::uint32_t length);
    // Writes out what is gathered; the file stays open.
    bool flush();
    // Flushes and closes the file; false when the last writes failed.
    bool closeFile();
    // Drops the object (a file is closed as it is).
    void abandon();

    bool isFile() const { return file_ != nullptr; }
    // Every received byte below this offset is written to the file; gathered chunks are not.
    std::uint64_t writtenBelow() const { return gathering_ ? blockStart_ : UINT64_MAX; }
    // The received object in memory (valid until the next start).
    QByteArray& memory() { return memory_; }

private:
    bool startFile(const QString& path, std::uint16_t chunkSize, bool truncate);
    bool writeAt(std::uint64_t offset, const char* data, std::size_t length);

    QByteArray memory_;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<char[]> block_;
    std::size_t blockBytes_ = 0;
    std::size_t blockCapacity_ = 0;
    std::uint16_t chunkSize_ = 0;
    std::uint64_t blockStart_ = 0;
    std::vector<std::uint16_t> lengths_; // bytes gathered per chunk slot of the block, 0 = none
    std::size_t firstSlot_ = 0;          // the span of slots gathered into since the last flush
    std::size_t endSlot_ = 0;
    bool gathering_ = false;
};

} // namespace telmir
