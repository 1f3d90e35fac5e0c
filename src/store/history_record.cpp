/*
 * Reads and writes each field of one fixed-size message record at a set byte offset in its array,
 * so the bytes go to and from the file unchanged. Each getter decodes its field on demand and each
 * setter encodes into the same bytes; nothing is cached beside them.
 */
#include "store/history_record.h"

#include "codec/share.h"
#include "store/contact_record.h"
#include "store/record_fields.h"

#include <cstring>

namespace telmir {

using namespace recordfields;

namespace {
// The offsets tile the record: 3936 bytes lie between TextAt and ReadAt, two per text unit, and
// the 8-byte double at TimeAt ends at byte 3983, which is Size.
constexpr int HandleAt = 0, UserSignAt = 4, TextAt = 37, ReadAt = 3973, OutgoingAt = 3974, TimeAt = 3975;
}

bool HistoryRecord::setBytes(QByteArrayView bytes)
{
    // A wrong length leaves the current bytes untouched.
    if (bytes.size() != Size)
        return false;
    std::memcpy(bytes_.data(), bytes.data(), Size);
    return true;
}

QByteArray HistoryRecord::bytes() const { return QByteArray(bytes_.data(), Size); }

std::uint32_t HistoryRecord::handle() const { return readUInt32(data(), HandleAt); }
void HistoryRecord::setHandle(std::uint32_t handle) { writeUInt32(data(), HandleAt, handle); }
QString HistoryRecord::userSign() const { return readShortText(data(), UserSignAt, ContactRecord::SignWidth); }
void HistoryRecord::setUserSign(const QString& sign)
{
    writeShortText(data(), UserSignAt, ContactRecord::SignWidth, sign);
}
QString HistoryRecord::text() const { return readWideText(data(), TextAt, TextUnits); }
void HistoryRecord::setText(const QString& text) { writeWideText(data(), TextAt, TextUnits, text); }
// Any non-zero byte reads as true; the setters write 1 or 0.
bool HistoryRecord::read() const { return readByte(data(), ReadAt) != 0; }
void HistoryRecord::setRead(bool read) { writeByte(data(), ReadAt, read ? 1 : 0); }
bool HistoryRecord::outgoing() const { return readByte(data(), OutgoingAt) != 0; }
void HistoryRecord::setOutgoing(bool outgoing) { writeByte(data(), OutgoingAt, outgoing ? 1 : 0); }
double HistoryRecord::timeDays() const { return readDouble(data(), TimeAt); }
void HistoryRecord::setTimeDays(double days) { writeDouble(data(), TimeAt, days); }
QDateTime HistoryRecord::time() const { return daysToDateTime(timeDays()); }
void HistoryRecord::setTime(const QDateTime& moment) { setTimeDays(dateTimeToDays(moment)); }

// The sign is turned into its ContactRecord::signKey form, and the stored sign bytes are compared
// with that key, letter case ignored.
bool HistoryRecord::hasSign(const QString& sign) const { return hasSignKey(ContactRecord::signKey(sign)); }

bool HistoryRecord::hasSignKey(QByteArrayView key) const
{
    return shortTextEqualsIgnoringCase(data(), UserSignAt, ContactRecord::SignWidth, key);
}

} // namespace telmir
