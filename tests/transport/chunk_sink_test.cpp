#include "transport/chunk_sink.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace telmir {

namespace {

QByteArray patterned(std::size_t size, int seed)
{
    QByteArray bytes(qsizetype(size), 0);
    std::mt19937 random(seed);
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

// Chunk indexes as a network hands them over: mostly forward, shuffled within a window,
// some delivered twice.
std::vector<std::uint32_t> arrivalOrder(std::uint32_t chunks, int seed)
{
    std::vector<std::uint32_t> order(chunks);
    for (std::uint32_t i = 0; i < chunks; ++i)
        order[i] = i;
    std::mt19937 random(seed);
    for (std::uint32_t start = 0; start < chunks; start += 16)
        std::shuffle(order.begin() + start, order.begin() + std::min(chunks, start + 16), random);
    for (std::uint32_t i = 0; i < chunks / 10; ++i)
        order.push_back(order[random() % order.size()]);
    return order;
}

} // namespace

// Several objects in a row through one sink, each with its own chunk size: a tiny chunk size
// makes a small block, a repeated chunk from an earlier block goes straight to the file.
TEST(ChunkSink, FilesArriveWholeWhateverTheChunkSizeAndOrder)
{
    const QTemporaryDir folder;
    ChunkSink sink;
    struct Case {
        std::uint16_t chunkSize;
        std::size_t size;
    };
    const Case cases[] = {
        {984, 3 * ChunkSink::TargetBlockBytes + 17}, // several whole blocks and a short last chunk
        {1, 3 * ChunkSink::MaxSlots + 5},            // many blocks of MaxSlots one-byte chunks
        {7, 50'000},
        {65535, 5 * 65535},
        {984, 984}, // one chunk: nothing gathered across blocks
    };
    int seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chunk size " << c.chunkSize << ", " << c.size << " bytes");
        const QByteArray expected = patterned(c.size, seed);
        const QString path = folder.filePath(QStringLiteral("object%1").arg(seed));
        ASSERT_TRUE(sink.startFile(path, c.chunkSize));
        const auto chunks = std::uint32_t((c.size + c.chunkSize - 1) / c.chunkSize);
        for (const std::uint32_t chunk : arrivalOrder(chunks, seed)) {
            const std::uint64_t offset = std::uint64_t(chunk) * c.chunkSize;
            const auto length = std::uint32_t(std::min<std::uint64_t>(c.chunkSize, c.size - offset));
            ASSERT_TRUE(sink.write(offset, expected.constData() + offset, length));
        }
        ASSERT_TRUE(sink.closeFile());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == expected);
        ++seed;
    }
}

// What is gathered but not yet written is not counted as on disk; a flush writes it.
TEST(ChunkSink, WrittenBelowStopsAtTheGatheredBlock)
{
    const QTemporaryDir folder;
    ChunkSink sink;
    const QString path = folder.filePath(QStringLiteral("object"));
    ASSERT_TRUE(sink.startFile(path, 100));
    const QByteArray data = patterned(300, 9);
    ASSERT_TRUE(sink.write(200, data.constData() + 200, 100));
    ASSERT_TRUE(sink.write(0, data.constData(), 100));
    EXPECT_EQ(sink.writtenBelow(), 0u);
    ASSERT_TRUE(sink.flush());
    EXPECT_EQ(sink.writtenBelow(), UINT64_MAX);
    ASSERT_TRUE(sink.write(100, data.constData() + 100, 100));
    ASSERT_TRUE(sink.closeFile());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == data);
}

} // namespace telmir
