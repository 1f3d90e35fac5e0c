/*
 * Builds and parses the remote-assistance wire records. Control events are message records whose
 * Event field names the kind; updates carry the pointer, a cursor index and the changed rectangle
 * as a 16-byte stream. The parsers return nullopt for anything malformed or out of range, and the
 * plausibility checks bound the sides and offsets of every rectangle a peer sends.
 */
#include "remote_records.h"

#include "codec/message_record.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace telmir {

namespace {

const QString refreshEvent = QStringLiteral("RefreshEvent");
const QString keyboardEvent = QStringLiteral("KeyboardEvent");
const QString mouseEvent = QStringLiteral("MouseEvent");
const QString clipboardEvent = QStringLiteral("ClipBoardEvent");
const QString setColorEvent = QStringLiteral("SetColorEvent");

MessageBuilder eventRecord(const QString& kind)
{
    MessageBuilder builder;
    builder.set(u"Event", kind);
    return builder;
}

QByteArray utf8(const MessageBuilder& builder) { return builder.text().toUtf8(); }

// A present decimal integer within [low, high].
std::optional<int> readInteger(const MessageRecord& record, QStringView key, qint64 low, qint64 high)
{
    // Missing keys and keys holding child elements are refused; the value is parsed and
    // range-checked in 64 bits before narrowing, so 4294967296 fails instead of wrapping to 0.
    if (!record.exists(key) || record.holdsElements(key))
        return std::nullopt;
    bool ok = false;
    const qint64 value = record.text(key).trimmed().toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return int(value);
}

std::optional<bool> readBoolean(const MessageRecord& record, QStringView key)
{
    // Only True or False, in any letter case, count; any other text gives nullopt.
    const QString text = record.text(key).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

constexpr qint64 int32Min = std::numeric_limits<std::int32_t>::min();
constexpr qint64 int32Max = std::numeric_limits<std::int32_t>::max();

} // namespace

ScreenRect ScreenRect::united(const ScreenRect& other) const
{
    // The bounding box of both, which also covers any gap between them.
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

QByteArray encodeScreenRect(const ScreenRect& rect)
{
    // Four little-endian 32-bit integers in the order left, top, right, bottom.
    QByteArray bytes(16, '\0');
    char* out = bytes.data();
    qToLittleEndian<std::int32_t>(rect.left, out);
    qToLittleEndian<std::int32_t>(rect.top, out + 4);
    qToLittleEndian<std::int32_t>(rect.right, out + 8);
    qToLittleEndian<std::int32_t>(rect.bottom, out + 12);
    return bytes;
}

std::optional<ScreenRect> decodeScreenRect(const QByteArray& bytes)
{
    // Any length other than 16 is refused rather than read partly.
    if (bytes.size() != 16)
        return std::nullopt;
    const char* in = bytes.constData();
    return ScreenRect {qFromLittleEndian<std::int32_t>(in), qFromLittleEndian<std::int32_t>(in + 4),
                       qFromLittleEndian<std::int32_t>(in + 8), qFromLittleEndian<std::int32_t>(in + 12)};
}

namespace {

bool sidesWithin(const ScreenRect& rect, std::int64_t smallest)
{
    // in 64 bits: a peer's corners may be as far apart as 32-bit integers go
    const std::int64_t width = std::int64_t(rect.right) - rect.left;
    const std::int64_t height = std::int64_t(rect.bottom) - rect.top;
    // Example: left -2147483648 and right 2147483647 give a width of 4294967295, which 32 bits
    // could not hold; an inverted rectangle gives a negative side and fails the lower bound.
    return width >= smallest && height >= smallest && width <= MaxScreenSide && height <= MaxScreenSide
        && std::abs(std::int64_t(rect.left)) <= MaxScreenOffset && std::abs(std::int64_t(rect.top)) <= MaxScreenOffset;
}

} // namespace

// A screen needs at least MinScreenSide in each side, an update only one pixel.
bool plausibleScreen(const ScreenRect& rect) { return sidesWithin(rect, MinScreenSide); }

bool plausibleUpdate(const ScreenRect& rect) { return sidesWithin(rect, 1); }

QByteArray refreshRecord() { return utf8(eventRecord(refreshEvent)); }

QByteArray keyboardRecord(int virtualKey, bool down)
{
    // Only the low 16 bits go out, matching the 0 to 0xFFFF range the parser accepts: 0x10041 is
    // sent as 0x41.
    return utf8(eventRecord(keyboardEvent).set(u"iKey", virtualKey & 0xFFFF).set(u"bDown", down));
}

QByteArray mouseRecord(int flags, int wheel, int x, int y)
{
    return utf8(eventRecord(mouseEvent)
                    .set(u"MouseEvent", flags)
                    .set(u"MouseWheel", wheel)
                    .set(u"MouseLeft", x)
                    .set(u"MouseTop", y));
}

QByteArray clipboardRecord(const QString& text) { return utf8(eventRecord(clipboardEvent).set(u"ClipContent", text)); }

QByteArray setColorRecord(int level) { return utf8(eventRecord(setColorEvent).set(u"iLevel", level)); }

std::optional<ControlRecord> parseControlRecord(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 decodes to replacement characters, so re-encoding differs from the input and
    // the record is refused.
    if (text.toUtf8() != bytes) // not UTF-8
        return std::nullopt;
    const MessageRecord record = MessageRecord::fromText(text);
    if (!record.isValid() || record.holdsElements(u"Event"))
        return std::nullopt;
    const QString kind = record.text(u"Event").trimmed();
    // Kinds are compared trimmed and without case, so "refreshevent" is accepted.
    const auto is = [&](const QString& name) { return kind.compare(name, Qt::CaseInsensitive) == 0; };
    ControlRecord control;
    if (is(refreshEvent)) {
        control.kind = ControlKind::Refresh;
    } else if (is(keyboardEvent)) {
        const auto key = readInteger(record, u"iKey", 0, 0xFFFF);
        const auto down = readBoolean(record, u"bDown");
        // Both fields must be present and valid; a keyboard record with either missing is dropped
        // whole.
        if (!key || !down)
            return std::nullopt;
        control.kind = ControlKind::Keyboard;
        control.key = *key;
        control.down = *down;
    } else if (is(mouseEvent)) {
        const auto flags = readInteger(record, u"MouseEvent", 0, KnownMouseFlags);
        const auto wheel = readInteger(record, u"MouseWheel", int32Min, int32Max);
        const auto x = readInteger(record, u"MouseLeft", int32Min, int32Max);
        const auto y = readInteger(record, u"MouseTop", int32Min, int32Max);
        // The range test caps the flags at KnownMouseFlags; the mask test also rejects any bit
        // outside it. Wheel and position must be present 32-bit integers.
        if (!flags || (*flags & ~KnownMouseFlags) || !wheel || !x || !y)
            return std::nullopt;
        control.kind = ControlKind::Mouse;
        control.mouseFlags = *flags;
        control.wheel = *wheel;
        control.x = *x;
        control.y = *y;
    } else if (is(clipboardEvent)) {
        // Clipboard text may be empty, but the key must exist and hold plain text.
        if (!record.exists(u"ClipContent") || record.holdsElements(u"ClipContent"))
            return std::nullopt;
        control.kind = ControlKind::Clipboard;
        control.clipboard = record.text(u"ClipContent");
    } else if (is(setColorEvent)) {
        // Any 32-bit level passes here; colourLevelDepth and reduceColourLevel treat levels
        // outside 0 to 3, or outside 0 and 1, as changing nothing.
        const auto level = readInteger(record, u"iLevel", int32Min, int32Max);
        if (!level)
            return std::nullopt;
        control.kind = ControlKind::SetColor;
        control.level = *level;
    } else {
        return std::nullopt;
    }
    return control;
}

QByteArray updateRecord(const ScreenUpdate& update)
{
    // Unlike control records, an update record has no Event field.
    return MessageBuilder()
        .set(u"CursorIndex", update.cursorIndex)
        .set(u"MouseLeft", update.mouseLeft)
        .set(u"MouseTop", update.mouseTop)
        .setStream(u"UpdateRect", encodeScreenRect(update.rect))
        .text()
        .toUtf8();
}

std::optional<ScreenUpdate> parseUpdateRecord(const QByteArray& bytes)
{
    const MessageRecord record = MessageRecord::fromText(QString::fromUtf8(bytes));
    if (!record.isValid())
        return std::nullopt;
    // The rectangle is the only required part: without a decodable, plausible UpdateRect the
    // update is refused.
    const std::optional<QByteArray> rectBytes = record.stream(u"UpdateRect");
    if (!rectBytes)
        return std::nullopt;
    const std::optional<ScreenRect> rect = decodeScreenRect(*rectBytes);
    if (!rect || !plausibleUpdate(*rect))
        return std::nullopt;
    ScreenUpdate update;
    update.rect = *rect;
    // The pointer and cursor are informative only; unreadable ones read as 0.
    update.cursorIndex = record.text(u"CursorIndex").trimmed().toLongLong();
    update.mouseLeft = readInteger(record, u"MouseLeft", int32Min, int32Max).value_or(0);
    update.mouseTop = readInteger(record, u"MouseTop", int32Min, int32Max).value_or(0);
    return update;
}

} // namespace telmir
