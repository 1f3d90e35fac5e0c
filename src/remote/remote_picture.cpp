#include "remote_picture.h"

#include "remote/jpeg_codec.h"

#include <cstring>

namespace telmir {

namespace {

// Copies the rows of `from` into the top left corner of `to` (both RGB32, `to` at least as large).
void copyInto(const QImage& from, QImage& to)
{
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(to.scanLine(y), from.constScanLine(y), std::size_t(from.width()) * 4);
}

} // namespace

void RemotePicture::reset(const ScreenRect& screen)
{
    std::lock_guard guard(lock_);
    screen_ = plausibleScreen(screen) ? QSize(screen.width(), screen.height()) : QSize();
    image_ = QImage();
}

bool RemotePicture::apply(const QByteArray& jpeg, const ScreenRect& rect)
{
    if (!plausibleUpdate(rect))
        return false;
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (!decodeJpeg(jpeg, pixels, width, height))
        return false;
    std::lock_guard guard(lock_);
    // Only what lies on the screen is drawn; a rectangle that claims another size than the
    // picture has is refused.
    if (width != rect.width() || height != rect.height())
        return false;
    const int left = std::max(0, rect.left);
    const int top = std::max(0, rect.top);
    const int right = std::min(screen_.width(), rect.right);
    const int bottom = std::min(screen_.height(), rect.bottom);
    if (right <= left || bottom <= top)
        return true; // nothing of it is on the screen
    if (right > image_.width() || bottom > image_.height()) {
        QImage grown(std::max(image_.width(), right), std::max(image_.height(), bottom), QImage::Format_RGB32);
        grown.fill(Qt::black);
        if (!image_.isNull())
            copyInto(image_, grown);
        image_ = std::move(grown);
    }
    for (int y = top; y < bottom; ++y)
        std::memcpy(image_.scanLine(y) + left * 4,
                    pixels.data()
                        + (std::size_t(y - rect.top) * std::size_t(width) + std::size_t(left - rect.left)) * 4,
                    std::size_t(right - left) * 4);
    return true;
}

QImage RemotePicture::image() const
{
    std::lock_guard guard(lock_);
    return image_.copy();
}

bool RemotePicture::save(const QString& path) const
{
    QImage whole;
    {
        std::lock_guard guard(lock_);
        if (screen_.isEmpty())
            return false;
        whole = QImage(screen_, QImage::Format_RGB32);
        whole.fill(Qt::black);
        if (!image_.isNull())
            copyInto(image_, whole);
    }
    return whole.save(path, "PNG");
}

} // namespace telmir
