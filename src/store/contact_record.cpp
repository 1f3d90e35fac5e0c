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

bool TContactRecord::setBytes(QByteArrayView bytes)
{
    if (bytes.size() != Size)
        return false;
    std::memcpy(bytes_.data(), bytes.data(), Size);
    return true;
}

QByteArray TContactRecord::bytes() const { return QByteArray(bytes_.data(), Size); }

QString TContactRecord::userSign() const { return readShortText(Data(), UserSignAt, SignWidth); }
void TContactRecord::setUserSign(const QString& sign) { writeShortText(Data(), UserSignAt, SignWidth, sign); }
QString TContactRecord::userId() const { return readShortText(Data(), UserIdAt, UserIdWidth); }
void TContactRecord::setUserId(const QString& id) { writeShortText(Data(), UserIdAt, UserIdWidth, id); }
QString TContactRecord::nickName() const { return readWideText(Data(), NickNameAt, NickNameUnits); }
void TContactRecord::setNickName(const QString& name) { writeWideText(Data(), NickNameAt, NickNameUnits, name); }
QString TContactRecord::memo() const { return readWideText(Data(), MemoAt, MemoUnits); }
void TContactRecord::setMemo(const QString& memo) { writeWideText(Data(), MemoAt, MemoUnits, memo); }
QString TContactRecord::groupName() const { return readWideText(Data(), GroupNameAt, GroupNameUnits); }
void TContactRecord::setGroupName(const QString& group) { writeWideText(Data(), GroupNameAt, GroupNameUnits, group); }
QString TContactRecord::pictureId() const { return readShortText(Data(), PictureIdAt, PictureIdWidth); }
void TContactRecord::setPictureId(const QString& id) { writeShortText(Data(), PictureIdAt, PictureIdWidth, id); }
int TContactRecord::status() const { return readByte(Data(), StatusAt); }
void TContactRecord::setStatus(int status) { writeByte(Data(), StatusAt, std::uint8_t(std::clamp(status, 0, 255))); }
int TContactRecord::addFriendPolicy() const { return readByte(Data(), AddFriendPolicyAt); }
void TContactRecord::setAddFriendPolicy(int policy) { writeByte(Data(), AddFriendPolicyAt, std::uint8_t(std::clamp(policy, 0, 255))); }
QString TContactRecord::sex() const { return readWideText(Data(), SexAt, SexUnits); }
void TContactRecord::setSex(const QString& sex) { writeWideText(Data(), SexAt, SexUnits, sex); }
QString TContactRecord::age() const { return readWideText(Data(), AgeAt, AgeUnits); }
void TContactRecord::setAge(const QString& age) { writeWideText(Data(), AgeAt, AgeUnits, age); }
QString TContactRecord::constellation() const { return readWideText(Data(), ConstellationAt, ConstellationUnits); }
void TContactRecord::setConstellation(const QString& c) { writeWideText(Data(), ConstellationAt, ConstellationUnits, c); }
QString TContactRecord::signing() const { return readWideText(Data(), SigningAt, SigningUnits); }
void TContactRecord::setSigning(const QString& signing) { writeWideText(Data(), SigningAt, SigningUnits, signing); }
QString TContactRecord::address() const { return readWideText(Data(), AddressAt, AddressUnits); }
void TContactRecord::setAddress(const QString& address) { writeWideText(Data(), AddressAt, AddressUnits, address); }
QString TContactRecord::phone() const { return readWideText(Data(), PhoneAt, PhoneUnits); }
void TContactRecord::setPhone(const QString& phone) { writeWideText(Data(), PhoneAt, PhoneUnits, phone); }
QString TContactRecord::communication() const { return readWideText(Data(), CommunicationAt, CommunicationUnits); }
void TContactRecord::setCommunication(const QString& m) { writeWideText(Data(), CommunicationAt, CommunicationUnits, m); }
QString TContactRecord::qqMsn() const { return readWideText(Data(), QqMsnAt, QqMsnUnits); }
void TContactRecord::setQqMsn(const QString& account) { writeWideText(Data(), QqMsnAt, QqMsnUnits, account); }
QString TContactRecord::email() const { return readWideText(Data(), EmailAt, EmailUnits); }
void TContactRecord::setEmail(const QString& email) { writeWideText(Data(), EmailAt, EmailUnits, email); }
QString TContactRecord::lanIp() const { return readShortText(Data(), LanIpAt, LanIpWidth); }
void TContactRecord::setLanIp(const QString& address) { writeShortText(Data(), LanIpAt, LanIpWidth, address); }
QString TContactRecord::macText() const { return readShortText(Data(), MacTextAt, MacTextWidth); }
void TContactRecord::setMacText(const QString& mac) { writeShortText(Data(), MacTextAt, MacTextWidth, mac); }
double TContactRecord::lastDtDays() const { return readDouble(Data(), LastDtAt); }
void TContactRecord::setLastDtDays(double days) { writeDouble(Data(), LastDtAt, days); }
QDateTime TContactRecord::lastDt() const { return daysToDateTime(lastDtDays()); }
void TContactRecord::setLastDt(const QDateTime& moment) { setLastDtDays(dateTimeToDays(moment)); }
bool TContactRecord::visibleWhenInvisible() const { return readByte(Data(), VisibleWhenInvisibleAt) != 0; }
void TContactRecord::setVisibleWhenInvisible(bool visible) { writeByte(Data(), VisibleWhenInvisibleAt, visible ? 1 : 0); }
std::uint32_t TContactRecord::chatWindow() const { return readUInt32(Data(), ChatWindowAt); }
void TContactRecord::setChatWindow(std::uint32_t window) { writeUInt32(Data(), ChatWindowAt, window); }

QByteArray TContactRecord::friendInfoBytes() const { return QByteArray(bytes_.data(), FriendInfoSize); }

void TContactRecord::applyFriendInfo(QByteArrayView bytes)
{
    std::array<char, GroupNameBytes> localGroup;
    std::memcpy(localGroup.data(), Data() + GroupNameAt, GroupNameBytes);
    std::memcpy(Data(), bytes.data(), std::min<qsizetype>(bytes.size(), FriendInfoSize));
    std::memcpy(Data() + GroupNameAt, localGroup.data(), GroupNameBytes);
}

bool TContactRecord::hasSign(const QString& sign) const { return hasSignKey(signKey(sign)); }

QByteArray TContactRecord::signKey(const QString& sign) { return shortTextBytes(sign, SignWidth); }

bool TContactRecord::hasSignKey(QByteArrayView key) const
{
    return shortTextEqualsIgnoringCase(Data(), UserSignAt, SignWidth, key);
}
