/*
 * Draws synthetic planar YUV 4:2:0 frames and reads back a counter carried in them. The top
 * CounterRows rows hold the low bits of the frame number as bright and dark blocks; below them a
 * bar and a diagonal ramp move with the frame. readCounter recovers the number from a decoded
 * picture by sampling each block's middle.
 */
#include "test_pattern.h"

#include <QImage>

namespace telmir {

YuvPicture TestPattern::render(std::uint32_t frame, int width, int height)
{
    // Luma is width x height and each chroma plane a quarter of it: 320 x 240 gives 76800 + 2 x
    // 19200 = 115200 bytes.
    YuvPicture picture {width, height, QByteArray(width * height * 3 / 2, Qt::Uninitialized)};
    unsigned char* y = picture.luma();
    // The bar moves 4 pixels a frame and wraps at the picture width.
    const int barX = int((frame * 4) % std::uint32_t(width));
    const std::uint16_t counter = std::uint16_t(frame);
    const int blockWidth = width / CounterBits;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            int value;
            if (row < CounterRows) {
                const int bit = column / blockWidth;
                // The most significant bit is the leftmost block: a one draws 235, a zero 16.
                // Columns past the last block stay 16.
                value = bit < CounterBits && (counter >> (CounterBits - 1 - bit)) & 1 ? 235 : 16;
            } else if (column >= barX && column < barX + 24) {
                value = 200;
            } else {
                value = 40 + ((row + column + int(frame)) % 256) * 120 / 256; // soft diagonal ramp
            }
            y[row * width + column] = static_cast<unsigned char>(value);
        }
    }
    const int chromaWidth = width / 2, chromaHeight = height / 2;
    unsigned char* u = picture.chromaBlue();
    unsigned char* v = picture.chromaRed();
    for (int row = 0; row < chromaHeight; ++row) {
        for (int column = 0; column < chromaWidth; ++column) {
            // Chroma under the counter stays at the neutral 128, so the blocks decode as plain
            // grey levels.
            const bool strip = row * 2 < CounterRows;
            u[row * chromaWidth + column] = static_cast<unsigned char>(strip ? 128 : 96 + row * 64 / chromaHeight);
            v[row * chromaWidth + column] = static_cast<unsigned char>(strip ? 128 : 96 + column * 64 / chromaWidth);
        }
    }
    return picture;
}

std::optional<std::uint16_t> TestPattern::readCounter(const QImage& picture)
{
    if (picture.width() < CounterBits || picture.height() < CounterRows)
        return std::nullopt;
    const int blockWidth = picture.width() / CounterBits;
    std::uint16_t counter = 0;
    for (int bit = 0; bit < CounterBits; ++bit) {
        // average a small square in the middle of the block
        int sum = 0, count = 0;
        const int cx = bit * blockWidth + blockWidth / 2, cy = CounterRows / 2;
        // Each block is sampled as a 7 x 7 square around its middle.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx, ++count)
                sum += qGray(picture.pixel(cx + dx, cy + dy));
        const int level = sum / count;
        // A middle level is neither bit, so the whole read fails.
        if (level > 80 && level < 170)
            return std::nullopt;
        // Bits shift in most significant first, matching render.
        counter = std::uint16_t((counter << 1) | (level >= 170 ? 1 : 0));
    }
    return counter;
}

} // namespace telmir
