#pragma once
#include "remote/remote_records.h"

#include <QImage>
#include <QSize>
#include <mutex>

namespace telmir {

// The assistant's copy of the remote screen: every update is drawn into it, so a repaint or
// a saved picture always shows the latest state, never grey. The memory follows what the
// updates reached, not the size the peer announced. Any thread may use it.
class RemotePicture {
public:
    // A new screen of this size; nothing is drawn (and nothing spent) yet.
    void reset(const ScreenRect& screen);
    // Decodes the JPEG and draws it at the rectangle's corner; false (nothing drawn) when it
    // is no picture or does not fit the rectangle.
    bool apply(const QByteArray& jpeg, const ScreenRect& rect);
    // What the updates have drawn: as wide and as high as they reached.
    QImage image() const;
    // The whole screen, black where no update has come yet.
    bool save(const QString& path) const;

private:
    mutable std::mutex lock_;
    QSize screen_;
    QImage image_;
};

} // namespace telmir
