#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

namespace telmir {

// The object being sent: an in-memory copy or an open file. A file is never held in memory:
// it is read in blocks as the chunks are sent, and chunks sent again from further back are
// read one by one into spare slots.
//
// read returns a pointer that stays valid until the memory behind it is reused. The sender
// queues chunks without copying them, so before each read it asks needsRelease, and when
// that is true it sends what it queued and calls released.
class ChunkSource {
public:
    static constexpr std::size_t BlockBytes = 1 << 20;
    static constexpr unsigned SpareSlots = 64;

    void setMemory(const QByteArray& bytes);
    // Opens for reading; others may go on reading and writing the file.
    bool openFile(const QString& path);
    void clear();

    bool empty() const { return !file_ && memory_.isEmpty(); }
    bool isFile() const { return file_ != nullptr; }
    std::uint64_t size() const { return size_; }
    QString filePath() const;

    bool needsRelease(std::uint64_t offset, std::uint32_t length) const;
    void released() { sparesUsed_ = 0; }
    // The bytes [offset, offset + length), or nullptr when the file cannot give them.
    const char* read(std::uint64_t offset, std::uint32_t length);

private:
    bool inBlock(std::uint64_t offset, std::uint32_t length) const
    {
        return offset >= blockStart_ && offset + length <= blockStart_ + blockLength_;
    }
    bool readAt(std::uint64_t offset, char* into, std::size_t length) const;

    QByteArray memory_;
    std::unique_ptr<QFile> file_;
    std::uint64_t size_ = 0;
    std::unique_ptr<char[]> block_;
    std::size_t blockCapacity_ = 0;
    std::uint64_t blockStart_ = 0;
    std::size_t blockLength_ = 0;
    std::unique_ptr<char[]> spares_;
    std::size_t spareBytes_ = 0;
    unsigned sparesUsed_ = 0;
};

} // namespace telmir
