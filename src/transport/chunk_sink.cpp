#include "chunk_sink.h"

#include <QFileInfo>
#include <algorithm>

#include <cstring>
#include <limits>
#include <unistd.h>

namespace telmir {

bool ChunkSink::startMemory(std::uint64_t size)
{
    abandon();
    if (size > static_cast<std::uint64_t>(std::numeric_limits<qsizetype>::max()))
        return false;
    memory_.resize(static_cast<qsizetype>(size));
    return true;
}

bool ChunkSink::startFile(const QString& path, std::uint16_t chunkSize) { return startFile(path, chunkSize, true); }

bool ChunkSink::startFile(const QString& path, std::uint16_t chunkSize, bool truncate)
{
    abandon();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(truncate ? QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered
                             : QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    file_ = std::move(file);
    chunkSize_ = chunkSize;
    // A tiny chunk size makes a smaller block rather than a million slots.
    const std::size_t slotCount = std::clamp<std::size_t>(TargetBlockBytes / chunkSize, 1, MaxSlots);
    blockBytes_ = slotCount * chunkSize;
    // Slots are all zero outside gathering: only a new count needs a fill.
    if (lengths_.size() != slotCount)
        lengths_.assign(slotCount, 0);
    gathering_ = false;
    return true;
}

bool ChunkSink::resumeFile(const QString& path, std::uint16_t chunkSize, std::uint64_t size, std::uint32_t& kept)
{
    kept = 0;
    const std::uint64_t existing = QFileInfo(path).isFile() ? std::uint64_t(QFileInfo(path).size()) : 0;
    if (!startFile(path, chunkSize, false))
        return false;
    // the last chunk may be short: a file as long as the object holds all of them
    const std::uint64_t keptBytes = existing >= size ? size : existing / chunkSize * chunkSize;
    kept = static_cast<std::uint32_t>((keptBytes + chunkSize - 1) / chunkSize);
    if (!file_->resize(qint64(keptBytes))) {
        abandon();
        return false;
    }
    return true;
}

bool ChunkSink::writeAt(std::uint64_t offset, const char* data, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t count = ::pwrite(file_->handle(), data + done, length - done, static_cast<off_t>(offset + done));
        if (count <= 0)
            return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

bool ChunkSink::write(std::uint64_t offset, const char* data, std::uint32_t length)
{
    if (!file_) {
        if (offset + length > static_cast<std::uint64_t>(memory_.size()))
            return false;
        std::memcpy(memory_.data() + offset, data, length);
        return true;
    }
    if (length > chunkSize_)
        return writeAt(offset, data, length);
    const bool later = !gathering_ || offset >= blockStart_ + blockBytes_;
    if (gathering_ && offset >= blockStart_ && offset + length <= blockStart_ + blockBytes_) {
        // inside the block
    } else if (later) {
        if (!flush())
            return false;
        if (blockCapacity_ < blockBytes_) { // taken when first gathered into: a file may end before any chunk comes
            block_.reset(new char[blockBytes_]);
            blockCapacity_ = blockBytes_;
        }
        blockStart_ = offset - offset % blockBytes_;
        gathering_ = true;
        firstSlot_ = lengths_.size();
        endSlot_ = 0;
    } else {
        return writeAt(offset, data, length); // from an earlier block
    }
    const std::size_t inBlock = static_cast<std::size_t>(offset - blockStart_);
    std::memcpy(block_.get() + inBlock, data, length);
    const std::size_t slot = inBlock / chunkSize_;
    lengths_[slot] = static_cast<std::uint16_t>(length);
    firstSlot_ = std::min(firstSlot_, slot);
    endSlot_ = std::max(endSlot_, slot + 1);
    return true;
}

bool ChunkSink::flush()
{
    if (!file_ || !gathering_)
        return true;
    gathering_ = false;
    bool ok = true;
    // write each run of gathered chunks with one call; only the span written to is looked at.
    for (std::size_t slot = firstSlot_; slot < endSlot_;) {
        if (!lengths_[slot]) {
            ++slot;
            continue;
        }
        const std::size_t first = slot;
        std::size_t bytes = 0;
        while (slot < endSlot_ && lengths_[slot]) {
            bytes += lengths_[slot];
            const bool full = lengths_[slot] == chunkSize_;
            lengths_[slot++] = 0;
            if (!full)
                break; // a short chunk ends the object
        }
        ok = writeAt(blockStart_ + first * chunkSize_, block_.get() + first * chunkSize_, bytes) && ok;
    }
    return ok;
}

bool ChunkSink::closeFile()
{
    if (!file_)
        return true;
    const bool ok = flush();
    file_->close();
    file_.reset();
    return ok;
}

void ChunkSink::abandon()
{
    if (file_) {
        flush();
        file_->close();
        file_.reset();
    }
    gathering_ = false;
    memory_.resize(0);
}

} // namespace telmir
