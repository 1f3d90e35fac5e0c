#include "remote_picture.h"

#include "remote/jpeg_codec.h"

#include <cstring>

namespace telmir {

void RemotePicture::reset(const ScreenRect& screen)
{
    std::lock_guard guard(lock_);
    image_ = QImage(std::max(0, screen.width()), std::max(0, screen.height()), QImage::Format_RGB32);
    image_.fill(Qt::black);
}

bool RemotePicture::apply(const QByteArray& jpeg, const ScreenRect& rect)
{
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (!decodeJpeg(jpeg, pixels, width, height))
        return false;
    std::lock_guard guard(lock_);
    // Only what lies on the picture is drawn; a rectangle that claims another size than the
    // picture has is refused.
    if (width != rect.width() || height != rect.height())
        return false;
    const int left = std::max(0, rect.left);
    const int top = std::max(0, rect.top);
    const int right = std::min(image_.width(), rect.right);
    const int bottom = std::min(image_.height(), rect.bottom);
    for (int y = top; y < bottom; ++y)
        std::memcpy(image_.scanLine(y) + left * 4,
                    pixels.data()
                        + (std::size_t(y - rect.top) * std::size_t(width) + std::size_t(left - rect.left)) * 4,
                    std::size_t(std::max(0, right - left)) * 4);
    return true;
}

QImage RemotePicture::image() const
{
    std::lock_guard guard(lock_);
    return image_.copy();
}

bool RemotePicture::save(const QString& path) const { return image().save(path, "PNG"); }

} // namespace telmir
