#pragma once
#include <QByteArray>
#include <cstdint>
#include <optional>

class QImage;

namespace telmir {

// One picture in planar YUV 4:2:0: the full-size luma plane, then the two quarter-size
// chroma planes.
struct YuvPicture {
    int width = 0;
    int height = 0;
    QByteArray planes;
    unsigned char* luma() { return reinterpret_cast<unsigned char*>(planes.data()); }
    unsigned char* chromaBlue() { return luma() + width * height; }
    unsigned char* chromaRed() { return chromaBlue() + (width / 2) * (height / 2); }
    const unsigned char* luma() const { return reinterpret_cast<const unsigned char*>(planes.constData()); }
};

// The built-in source used when there is no camera: a gradient and a bar that move with the
// frame number, and along the top edge the frame number as 16 large black or white blocks,
// so that a receiver can read it back from a decoded picture.
class TestPattern {
public:
    static constexpr int CounterBits = 16;
    static constexpr int CounterRows = 32; // height of the counter strip

    static YuvPicture render(std::uint32_t frame, int width, int height);
    // The frame number (modulo 65536) read from the counter strip of a decoded picture;
    // empty when a block is neither clearly dark nor clearly light.
    static std::optional<std::uint16_t> readCounter(const QImage& picture);
};

} // namespace telmir
