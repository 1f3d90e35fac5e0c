#pragma once
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace telmir {

// Screen pictures as JPEG (libjpeg-turbo). Pixels are 32-bit B, G, R, X in memory, rows
// without padding.
inline constexpr int ScreenJpegQuality = 65;

QByteArray encodeJpeg(const std::uint8_t* bgrx, int width, int height, int quality = ScreenJpegQuality);
// False when the bytes are no JPEG picture.
bool decodeJpeg(const QByteArray& jpeg, std::vector<std::uint8_t>& bgrx, int& width, int& height);

// Lowers the colour depth as a capture at the level's bits per pixel would: level 0 to 8
// bits (3-3-2), level 1 to 16 bits (5-6-5), levels 2 and 3 keep every colour.
void reduceColourLevel(std::uint8_t* bgrx, std::size_t pixels, int level);
// Bits per pixel of a colour level; 0 for a level that changes nothing.
int colourLevelDepth(int level);

} // namespace telmir
