#include "store/contact_record.h"

#include "codec/share.h"
#include "store/record_fields.h"

#include <algorithm>
#include <cstring>

using namespace recordfields;

namespace {

// Byte offsets and widths (units for UTF-16 fields, bytes for short texts).
constexpr int UserSignAt = 0, UserIdAt = 33, UserIdWidth = 16;
constexpr int NickNameAt = 50, NickNameUnits = 32;
constexpr int MemoAt = 114, MemoUnits = 128;
constexpr int GroupNameAt = 370;
constexpr int PictureIdAt = 434, PictureIdWidth = 34;
constexpr int StatusAt = 469, AddFriendPolicyAt = 470;
constexpr int SexAt = 472, SexUnits = 4;
constexpr int AgeAt = 480, AgeUnits = 4;
constexpr int ConstellationAt = 488, ConstellationUnits = 8;
constexpr int SigningAt = 504, SigningUnits = 64;
constexpr int AddressAt = 632, AddressUnits = 48;
constexpr int PhoneAt = 728, PhoneUnits = 32;
constexpr int CommunicationAt = 792, CommunicationUnits = 32;
constexpr int QqMsnAt = 856, QqMsnUnits = 32;
constexpr int EmailAt = 920, EmailUnits = 48;
constexpr int LanIpAt = 1016, LanIpWidth = 15;
constexpr int MacTextAt = 1032, MacTextWidth = 17;
constexpr int LastDtAt = 1050;
constexpr int VisibleWhenInvisibleAt = 1155;
constexpr int ChatWindowAt = 1156;

constexpr int GroupNameBytes = 2 * TContactRecord::GroupNameUnits;

} // namespace

bool TContactRecord::SetBytes(QByteArrayView bytes)
{
    if (bytes.size() != Size)
        return false;
    std::memcpy(bytes_.data(), bytes.data(), Size);
    return true;
}

QByteArray TContactRecord::Bytes() const { return QByteArray(bytes_.data(), Size); }

QString TContactRecord::UserSign() const { return ReadShortText(Data(), UserSignAt, SignWidth); }
void TContactRecord::SetUserSign(const QString& sign) { WriteShortText(Data(), UserSignAt, SignWidth, sign); }
QString TContactRecord::UserId() const { return ReadShortText(Data(), UserIdAt, UserIdWidth); }
void TContactRecord::SetUserId(const QString& id) { WriteShortText(Data(), UserIdAt, UserIdWidth, id); }
QString TContactRecord::NickName() const { return ReadWideText(Data(), NickNameAt, NickNameUnits); }
void TContactRecord::SetNickName(const QString& name) { WriteWideText(Data(), NickNameAt, NickNameUnits, name); }
QString TContactRecord::Memo() const { return ReadWideText(Data(), MemoAt, MemoUnits); }
void TContactRecord::SetMemo(const QString& memo) { WriteWideText(Data(), MemoAt, MemoUnits, memo); }
QString TContactRecord::GroupName() const { return ReadWideText(Data(), GroupNameAt, GroupNameUnits); }
void TContactRecord::SetGroupName(const QString& group) { WriteWideText(Data(), GroupNameAt, GroupNameUnits, group); }
QString TContactRecord::PictureId() const { return ReadShortText(Data(), PictureIdAt, PictureIdWidth); }
void TContactRecord::SetPictureId(const QString& id) { WriteShortText(Data(), PictureIdAt, PictureIdWidth, id); }
int TContactRecord::Status() const { return ReadByte(Data(), StatusAt); }
void TContactRecord::SetStatus(int status) { WriteByte(Data(), StatusAt, std::uint8_t(std::clamp(status, 0, 255))); }
int TContactRecord::AddFriendPolicy() const { return ReadByte(Data(), AddFriendPolicyAt); }
void TContactRecord::SetAddFriendPolicy(int policy) { WriteByte(Data(), AddFriendPolicyAt, std::uint8_t(std::clamp(policy, 0, 255))); }
QString TContactRecord::Sex() const { return ReadWideText(Data(), SexAt, SexUnits); }
void TContactRecord::SetSex(const QString& sex) { WriteWideText(Data(), SexAt, SexUnits, sex); }
QString TContactRecord::Age() const { return ReadWideText(Data(), AgeAt, AgeUnits); }
void TContactRecord::SetAge(const QString& age) { WriteWideText(Data(), AgeAt, AgeUnits, age); }
QString TContactRecord::Constellation() const { return ReadWideText(Data(), ConstellationAt, ConstellationUnits); }
void TContactRecord::SetConstellation(const QString& c) { WriteWideText(Data(), ConstellationAt, ConstellationUnits, c); }
QString TContactRecord::Signing() const { return ReadWideText(Data(), SigningAt, SigningUnits); }
void TContactRecord::SetSigning(const QString& signing) { WriteWideText(Data(), SigningAt, SigningUnits, signing); }
QString TContactRecord::Address() const { return ReadWideText(Data(), AddressAt, AddressUnits); }
void TContactRecord::SetAddress(const QString& address) { WriteWideText(Data(), AddressAt, AddressUnits, address); }
QString TContactRecord::Phone() const { return ReadWideText(Data(), PhoneAt, PhoneUnits); }
void TContactRecord::SetPhone(const QString& phone) { WriteWideText(Data(), PhoneAt, PhoneUnits, phone); }
QString TContactRecord::Communication() const { return ReadWideText(Data(), CommunicationAt, CommunicationUnits); }
void TContactRecord::SetCommunication(const QString& m) { WriteWideText(Data(), CommunicationAt, CommunicationUnits, m); }
QString TContactRecord::QqMsn() const { return ReadWideText(Data(), QqMsnAt, QqMsnUnits); }
void TContactRecord::SetQqMsn(const QString& account) { WriteWideText(Data(), QqMsnAt, QqMsnUnits, account); }
QString TContactRecord::Email() const { return ReadWideText(Data(), EmailAt, EmailUnits); }
void TContactRecord::SetEmail(const QString& email) { WriteWideText(Data(), EmailAt, EmailUnits, email); }
QString TContactRecord::LanIp() const { return ReadShortText(Data(), LanIpAt, LanIpWidth); }
void TContactRecord::SetLanIp(const QString& address) { WriteShortText(Data(), LanIpAt, LanIpWidth, address); }
QString TContactRecord::MacText() const { return ReadShortText(Data(), MacTextAt, MacTextWidth); }
void TContactRecord::SetMacText(const QString& mac) { WriteShortText(Data(), MacTextAt, MacTextWidth, mac); }
double TContactRecord::LastDtDays() const { return ReadDouble(Data(), LastDtAt); }
void TContactRecord::SetLastDtDays(double days) { WriteDouble(Data(), LastDtAt, days); }
QDateTime TContactRecord::LastDt() const { return DaysToDateTime(LastDtDays()); }
void TContactRecord::SetLastDt(const QDateTime& moment) { SetLastDtDays(DateTimeToDays(moment)); }
bool TContactRecord::VisibleWhenInvisible() const { return ReadByte(Data(), VisibleWhenInvisibleAt) != 0; }
void TContactRecord::SetVisibleWhenInvisible(bool visible) { WriteByte(Data(), VisibleWhenInvisibleAt, visible ? 1 : 0); }
std::uint32_t TContactRecord::ChatWindow() const { return ReadUInt32(Data(), ChatWindowAt); }
void TContactRecord::SetChatWindow(std::uint32_t window) { WriteUInt32(Data(), ChatWindowAt, window); }

QByteArray TContactRecord::FriendInfoBytes() const { return QByteArray(bytes_.data(), FriendInfoSize); }

void TContactRecord::ApplyFriendInfo(QByteArrayView bytes)
{
    std::array<char, GroupNameBytes> localGroup;
    std::memcpy(localGroup.data(), Data() + GroupNameAt, GroupNameBytes);
    std::memcpy(Data(), bytes.data(), std::min<qsizetype>(bytes.size(), FriendInfoSize));
    std::memcpy(Data() + GroupNameAt, localGroup.data(), GroupNameBytes);
}

bool TContactRecord::HasSign(const QString& sign) const { return HasSignKey(SignKey(sign)); }

QByteArray TContactRecord::SignKey(const QString& sign) { return ShortTextBytes(sign, SignWidth); }

bool TContactRecord::HasSignKey(QByteArrayView key) const
{
    return ShortTextEqualsIgnoringCase(Data(), UserSignAt, SignWidth, key);
}
