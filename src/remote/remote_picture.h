#pragma once
#include "remote/remote_records.h"

#include <QImage>
#include <mutex>

namespace telmir {

// The assistant's copy of the remote screen: every update is drawn into it, so a repaint or
// a saved picture always shows the latest state, never grey. Any thread may use it.
class RemotePicture {
public:
    void reset(const ScreenRect& screen);
    // Decodes the JPEG and draws it at the rectangle's corner; false (nothing drawn) when it
    // is no picture or does not fit the rectangle.
    bool apply(const QByteArray& jpeg, const ScreenRect& rect);
    QImage image() const;
    bool save(const QString& path) const;

private:
    mutable std::mutex lock_;
    QImage image_;
};

} // namespace telmir
