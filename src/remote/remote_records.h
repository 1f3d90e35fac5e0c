#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace telmir {

// A screen rectangle in pixels, Right and Bottom exclusive; empty when Right <= Left or
// Bottom <= Top.
struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(const ScreenRect& other) const
    {
        return left <= other.left && top <= other.top && right >= other.right && bottom >= other.bottom;
    }
    ScreenRect united(const ScreenRect& other) const;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The 16-byte binary form of "ScreenRect" and "UpdateRect": four 32-bit signed little-endian
// integers. Anything but exactly 16 bytes reads as nothing.
QByteArray encodeScreenRect(const ScreenRect& rect);
std::optional<ScreenRect> decodeScreenRect(const QByteArray& bytes);

// The sizes a display can have: each side from MinScreenSide to MaxScreenSide pixels, the
// corner no further than MaxScreenOffset from the origin. A peer's screen outside them is
// refused before anything is spent on it.
constexpr std::int64_t MinScreenSide = 16;
constexpr std::int64_t MaxScreenSide = 8192;
constexpr std::int64_t MaxScreenOffset = 65536;
bool plausibleScreen(const ScreenRect& rect);
// An update rectangle: 1 to MaxScreenSide pixels each way, its corner within MaxScreenOffset.
bool plausibleUpdate(const ScreenRect& rect);

// Kinds of the records that travel as single datagrams on a remote-assistance channel.
enum class ControlKind { Refresh, Keyboard, Mouse, Clipboard, SetColor };

// Mouse event flags as they travel in "MouseEvent".
enum MouseFlag : int {
    MouseMove = 0,
    MouseLeftDown = 2,
    MouseLeftUp = 4,
    MouseRightDown = 8,
    MouseRightUp = 16,
    MouseMiddleDown = 32,
    MouseMiddleUp = 64,
    MouseWheel = 2048,
};
inline constexpr int KnownMouseFlags = MouseLeftDown | MouseLeftUp | MouseRightDown | MouseRightUp | MouseMiddleDown
    | MouseMiddleUp | MouseWheel;

// One received control record, read field by field; only the fields of its kind are set.
struct ControlRecord {
    ControlKind kind = ControlKind::Refresh;
    int key = 0;       // Keyboard: virtual-key code, 0..65535
    bool down = false; // Keyboard: press
    int mouseFlags = 0;
    int wheel = 0;
    int x = 0;
    int y = 0;
    QString clipboard;
    int level = 0; // SetColor
};

// The records as UTF-8 datagrams, fields in their wire order.
QByteArray refreshRecord();
QByteArray keyboardRecord(int virtualKey, bool down);
QByteArray mouseRecord(int flags, int wheel, int x, int y);
QByteArray clipboardRecord(const QString& text);
QByteArray setColorRecord(int level);

// Reads a received datagram. Nothing when it is not a record, names no known kind ("Event"
// compared without regard to case), or lacks or garbles a field its kind needs.
std::optional<ControlRecord> parseControlRecord(const QByteArray& utf8);

// The name of a screen-update object: where the picture goes and where the pointer was.
struct ScreenUpdate {
    qint64 cursorIndex = 0;
    int mouseLeft = 0;
    int mouseTop = 0;
    ScreenRect rect;
};

QByteArray updateRecord(const ScreenUpdate& update);
// Nothing when the name is not a record or its "UpdateRect" is missing, not 16 bytes, empty
// or larger than a screen.
std::optional<ScreenUpdate> parseUpdateRecord(const QByteArray& utf8);

} // namespace telmir
