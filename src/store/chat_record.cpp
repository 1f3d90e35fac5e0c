#include "store/chat_record.h"

#include "codec/share.h"
#include "store/contact_record.h"
#include "store/record_fields.h"

#include <cstring>

using namespace recordfields;

namespace {
constexpr int HandleAt = 0, UserSignAt = 4, TextAt = 37, ReadAt = 3973, OutgoingAt = 3974, TimeAt = 3975;
}

bool TChatRecord::SetBytes(QByteArrayView bytes)
{
    if (bytes.size() != Size)
        return false;
    std::memcpy(bytes_.data(), bytes.data(), Size);
    return true;
}

QByteArray TChatRecord::Bytes() const { return QByteArray(bytes_.data(), Size); }

std::uint32_t TChatRecord::Handle() const { return ReadUInt32(Data(), HandleAt); }
void TChatRecord::SetHandle(std::uint32_t handle) { WriteUInt32(Data(), HandleAt, handle); }
QString TChatRecord::UserSign() const { return ReadShortText(Data(), UserSignAt, TContactRecord::SignWidth); }
void TChatRecord::SetUserSign(const QString& sign) { WriteShortText(Data(), UserSignAt, TContactRecord::SignWidth, sign); }
QString TChatRecord::Text() const { return ReadWideText(Data(), TextAt, TextUnits); }
void TChatRecord::SetText(const QString& text) { WriteWideText(Data(), TextAt, TextUnits, text); }
bool TChatRecord::Read() const { return ReadByte(Data(), ReadAt) != 0; }
void TChatRecord::SetRead(bool read) { WriteByte(Data(), ReadAt, read ? 1 : 0); }
bool TChatRecord::Outgoing() const { return ReadByte(Data(), OutgoingAt) != 0; }
void TChatRecord::SetOutgoing(bool outgoing) { WriteByte(Data(), OutgoingAt, outgoing ? 1 : 0); }
double TChatRecord::TimeDays() const { return ReadDouble(Data(), TimeAt); }
void TChatRecord::SetTimeDays(double days) { WriteDouble(Data(), TimeAt, days); }
QDateTime TChatRecord::Time() const { return DaysToDateTime(TimeDays()); }
void TChatRecord::SetTime(const QDateTime& moment) { SetTimeDays(DateTimeToDays(moment)); }

bool TChatRecord::HasSign(const QString& sign) const { return HasSignKey(TContactRecord::SignKey(sign)); }

bool TChatRecord::HasSignKey(QByteArrayView key) const
{
    return ShortTextEqualsIgnoringCase(Data(), UserSignAt, TContactRecord::SignWidth, key);
}
