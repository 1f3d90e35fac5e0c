/*
 * Maps each message field to a fixed offset in the record's 3983-byte buffer and reads or writes
 * it through the recordfields helpers, so a record is exactly its stored bytes.
 */
#include "store/chat_record.h"

#include "codec/share.h"
#include "store/contact_record.h"
#include "store/record_fields.h"

#include <cstring>

using namespace recordfields;

namespace {
// The layout: handle at 0 in 4 bytes, sign at 4 with 33 bytes before the text, text at 37 for 1968
// UTF-16 units (3936 bytes, up to 3973), the read and outgoing flags one byte each, and the time
// at 3975, whose 8 bytes end at 3983, the record's size.
constexpr int HandleAt = 0, UserSignAt = 4, TextAt = 37, ReadAt = 3973, OutgoingAt = 3974, TimeAt = 3975;
}

bool TChatRecord::setBytes(QByteArrayView bytes)
{
    // A wrong length leaves the record as it was.
    if (bytes.size() != Size)
        return false;
    std::memcpy(bytes_.data(), bytes.data(), Size);
    return true;
}

QByteArray TChatRecord::bytes() const { return QByteArray(bytes_.data(), Size); }

std::uint32_t TChatRecord::Handle() const { return readUInt32(Data(), HandleAt); }
void TChatRecord::setHandle(std::uint32_t handle) { writeUInt32(Data(), HandleAt, handle); }
QString TChatRecord::userSign() const { return readShortText(Data(), UserSignAt, TContactRecord::SignWidth); }
void TChatRecord::setUserSign(const QString& sign) { writeShortText(Data(), UserSignAt, TContactRecord::SignWidth, sign); }
QString TChatRecord::text() const { return readWideText(Data(), TextAt, TextUnits); }
void TChatRecord::setText(const QString& text) { writeWideText(Data(), TextAt, TextUnits, text); }
bool TChatRecord::read() const { return readByte(Data(), ReadAt) != 0; }
void TChatRecord::setRead(bool read) { writeByte(Data(), ReadAt, read ? 1 : 0); }
bool TChatRecord::outgoing() const { return readByte(Data(), OutgoingAt) != 0; }
void TChatRecord::setOutgoing(bool outgoing) { writeByte(Data(), OutgoingAt, outgoing ? 1 : 0); }
double TChatRecord::timeDays() const { return readDouble(Data(), TimeAt); }
void TChatRecord::setTimeDays(double days) { writeDouble(Data(), TimeAt, days); }
QDateTime TChatRecord::time() const { return daysToDateTime(timeDays()); }
void TChatRecord::setTime(const QDateTime& moment) { setTimeDays(dateTimeToDays(moment)); }

// The given sign goes through TContactRecord's sign key and is compared with ASCII case ignored.
bool TChatRecord::hasSign(const QString& sign) const { return hasSignKey(TContactRecord::signKey(sign)); }

bool TChatRecord::hasSignKey(QByteArrayView key) const
{
    return shortTextEqualsIgnoringCase(Data(), UserSignAt, TContactRecord::SignWidth, key);
}
