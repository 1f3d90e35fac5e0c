#include "chunk_source.h"

#include <unistd.h>

namespace telmir {

void ChunkSource::setMemory(const QByteArray& bytes)
{
    clear();
    memory_ = bytes; // shared until either side changes it: no copy is made here
    size_ = static_cast<std::uint64_t>(bytes.size());
}

bool ChunkSource::openFile(const QString& path)
{
    clear();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    size_ = static_cast<std::uint64_t>(file->size());
    file_ = std::move(file);
    blockLength_ = 0;
    return true;
}

void ChunkSource::clear()
{
    memory_ = QByteArray();
    file_.reset();
    size_ = 0;
    blockStart_ = 0;
    blockLength_ = 0;
    sparesUsed_ = 0;
}

QString ChunkSource::filePath() const { return file_ ? file_->fileName() : QString(); }

bool ChunkSource::needsRelease(std::uint64_t offset, std::uint32_t length) const
{
    if (!file_ || inBlock(offset, length))
        return false;
    if (blockLength_ == 0 || offset >= blockStart_ + blockLength_)
        return blockLength_ != 0; // the block moves on
    return sparesUsed_ == SpareSlots || (sparesUsed_ > 0 && spareBytes_ < length);
}

bool ChunkSource::readAt(std::uint64_t offset, char* into, std::size_t length) const
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t count = ::pread(file_->handle(), into + done, length - done, static_cast<off_t>(offset + done));
        if (count <= 0)
            return false; // the file shrank or cannot be read
        done += static_cast<std::size_t>(count);
    }
    return true;
}

const char* ChunkSource::read(std::uint64_t offset, std::uint32_t length)
{
    if (offset + length > size_)
        return nullptr;
    if (!file_)
        return memory_.constData() + offset;
    if (inBlock(offset, length))
        return block_.get() + (offset - blockStart_);
    if (blockLength_ == 0 || offset >= blockStart_ + blockLength_) {
        // Moving forward: read the block that starts at this chunk.
        const std::uint64_t left = size_ - offset;
        const std::size_t want = left < BlockBytes ? static_cast<std::size_t>(left) : BlockBytes;
        if (blockCapacity_ < want) { // a small file needs no megabyte
            block_.reset(new char[want]);
            blockCapacity_ = want;
        }
        blockLength_ = 0;
        if (want < length || !readAt(offset, block_.get(), want))
            return nullptr;
        blockStart_ = offset;
        blockLength_ = want;
        return block_.get();
    }
    // A chunk from further back, sent again: one read into a spare slot.
    if (needsRelease(offset, length))
        return nullptr; // the caller did not release: never overwrite a queued chunk
    if (spareBytes_ < length) {
        spares_.reset(new char[std::size_t(length) * SpareSlots]);
        spareBytes_ = length;
    }
    char* slot = spares_.get() + std::size_t(sparesUsed_) * spareBytes_;
    if (!readAt(offset, slot, length))
        return nullptr;
    ++sparesUsed_;
    return slot;
}

} // namespace telmir
