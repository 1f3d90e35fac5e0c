/*
 * Wraps libjpeg-turbo for screen pictures and lowers colour depth in place. Encoding and decoding
 * each open their own turbojpeg handle and destroy it before returning, so no handle is shared
 * between calls.
 */
#include "jpeg_codec.h"

#include <turbojpeg.h>

namespace telmir {

QByteArray encodeJpeg(const std::uint8_t* bgrx, int width, int height, int quality)
{
    if (width <= 0 || height <= 0)
        return {};
    tjhandle handle = tjInitCompress();
    if (!handle)
        return {};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    QByteArray jpeg;
    // Rows are width * 4 bytes apart, chroma is subsampled 4:2:0 with the fast DCT, and the
    // compressed bytes are copied into the QByteArray before tjFree releases them.
    if (tjCompress2(handle, bgrx, width, width * 4, height, TJPF_BGRX, &out, &size, TJSAMP_420, quality, TJFLAG_FASTDCT)
        == 0)
        jpeg = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

bool decodeJpeg(const QByteArray& jpeg, std::vector<std::uint8_t>& bgrx, int& width, int& height)
{
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return false;
    int subsampling = 0;
    int colourspace = 0;
    auto* in = reinterpret_cast<const unsigned char*>(jpeg.constData());
    // The header is read first so the size is checked before any memory is reserved: more than
    // 2^26 pixels (256 MiB of BGRX) is refused. width and height keep what the header held even
    // when false is returned.
    bool ok = tjDecompressHeader3(handle, in, static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                                  &colourspace)
            == 0
        && width > 0 && height > 0 && std::int64_t(width) * height <= (1 << 26);
    if (ok) {
        bgrx.resize(std::size_t(width) * std::size_t(height) * 4);
        ok = tjDecompress2(handle, in, static_cast<unsigned long>(jpeg.size()), bgrx.data(), width, width * 4, height,
                           TJPF_BGRX, 0)
            == 0;
    }
    tjDestroy(handle);
    return ok;
}

int colourLevelDepth(int level)
{
    switch (level) {
    case 0:
        return 8;
    case 1:
        return 16;
    case 2:
        return 24;
    case 3:
        return 32;
    default:
        return 0;
    }
}

void reduceColourLevel(std::uint8_t* bgrx, std::size_t pixels, int level)
{
    // Kept bits per channel (blue, green, red); the kept bits are repeated downwards so that
    // white stays white.
    int bits[3];
    if (level == 0) {
        // bits[0] is blue because the bytes lie B, G, R in memory; only levels 0 and 1 change
        // anything.
        bits[0] = 2, bits[1] = 3, bits[2] = 3;
    } else if (level == 1) {
        bits[0] = 5, bits[1] = 6, bits[2] = 5;
    } else {
        return;
    }
    std::uint8_t table[3][256];
    for (int channel = 0; channel < 3; ++channel) {
        const int keep = bits[channel];
        for (int value = 0; value < 256; ++value) {
            const int top = value >> (8 - keep);
            int expanded = 0;
            // Example with 3 kept bits: 200 (11001000) gives top 6 (110); shifts 5, 2 and -1 add
            // 192, 24 and 3, so it becomes 219 (11011011), and 255 stays 255.
            for (int shift = 8 - keep; shift > -keep; shift -= keep)
                expanded |= shift >= 0 ? top << shift : top >> -shift;
            table[channel][value] = std::uint8_t(expanded);
        }
    }
    // The fourth byte of each pixel is left untouched.
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* pixel = bgrx + i * 4;
        for (int channel = 0; channel < 3; ++channel)
            pixel[channel] = table[channel][pixel[channel]];
    }
}

} // namespace telmir
