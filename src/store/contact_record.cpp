/*
 * Gives ContactRecord a fixed byte layout: each getter and setter reads or writes one field at a
 * constant offset inside the Size-byte array, through the recordfields helpers, so a record stays
 * a plain block that can be copied, compared and written to a file as it is. Wide fields take two
 * bytes per unit and short texts one byte per character, with gaps between some fields. The
 * friend-information exchange touches only the leading FriendInfoSize bytes. Sign lookups can go
 * through a key built once, so many records can be compared against one encoded sign.
 */
#include "store/contact_record.h"

#include "codec/share.h"
#include "store/record_fields.h"

#include <algorithm>
#include <cstring>

namespace telmir {

using namespace recordfields;

namespace {

// Byte offsets and widths (units for UTF-16 fields, bytes for short texts).
constexpr int UserSignAt = 0, UserIdAt = 33, UserIdWidth = 16;
// Each unit is two bytes, so the nickname spans 50 + 32 × 2 = 114, which is where the memo begins;
// the same arithmetic links memo to group to picture, and sex through email.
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

// The group field's size in bytes (64), which applyFriendInfo saves and restores.
constexpr int GroupNameBytes = 2 * ContactRecord::GroupNameUnits;

} // namespace

bool ContactRecord::setBytes(QByteArrayView bytes)
{
    // A wrong length is rejected before any copy, so a short or long buffer never leaves a
    // half-overwritten record.
    if (bytes.size() != Size)
        return false;
    std::memcpy(bytes_.data(), bytes.data(), Size);
    return true;
}

// Returns a copy of all Size bytes; createIfMissing writes this form to a new store file.
QByteArray ContactRecord::bytes() const { return QByteArray(bytes_.data(), Size); }

QString ContactRecord::userSign() const { return readShortText(data(), UserSignAt, SignWidth); }
void ContactRecord::setUserSign(const QString& sign) { writeShortText(data(), UserSignAt, SignWidth, sign); }
QString ContactRecord::userId() const { return readShortText(data(), UserIdAt, UserIdWidth); }
void ContactRecord::setUserId(const QString& id) { writeShortText(data(), UserIdAt, UserIdWidth, id); }
QString ContactRecord::nickName() const { return readWideText(data(), NickNameAt, NickNameUnits); }
void ContactRecord::setNickName(const QString& name) { writeWideText(data(), NickNameAt, NickNameUnits, name); }
QString ContactRecord::memo() const { return readWideText(data(), MemoAt, MemoUnits); }
void ContactRecord::setMemo(const QString& memo) { writeWideText(data(), MemoAt, MemoUnits, memo); }
QString ContactRecord::groupName() const { return readWideText(data(), GroupNameAt, GroupNameUnits); }
void ContactRecord::setGroupName(const QString& group) { writeWideText(data(), GroupNameAt, GroupNameUnits, group); }
QString ContactRecord::pictureId() const { return readShortText(data(), PictureIdAt, PictureIdWidth); }
void ContactRecord::setPictureId(const QString& id) { writeShortText(data(), PictureIdAt, PictureIdWidth, id); }
int ContactRecord::status() const { return readByte(data(), StatusAt); }
// Values outside the one-byte field are clamped rather than wrapped: 300 is stored as 255 and -1
// as 0.
void ContactRecord::setStatus(int status) { writeByte(data(), StatusAt, std::uint8_t(std::clamp(status, 0, 255))); }
int ContactRecord::addFriendPolicy() const { return readByte(data(), AddFriendPolicyAt); }
void ContactRecord::setAddFriendPolicy(int policy)
{
    writeByte(data(), AddFriendPolicyAt, std::uint8_t(std::clamp(policy, 0, 255)));
}
QString ContactRecord::sex() const { return readWideText(data(), SexAt, SexUnits); }
void ContactRecord::setSex(const QString& sex) { writeWideText(data(), SexAt, SexUnits, sex); }
QString ContactRecord::age() const { return readWideText(data(), AgeAt, AgeUnits); }
void ContactRecord::setAge(const QString& age) { writeWideText(data(), AgeAt, AgeUnits, age); }
QString ContactRecord::constellation() const { return readWideText(data(), ConstellationAt, ConstellationUnits); }
void ContactRecord::setConstellation(const QString& c)
{
    writeWideText(data(), ConstellationAt, ConstellationUnits, c);
}
QString ContactRecord::signing() const { return readWideText(data(), SigningAt, SigningUnits); }
void ContactRecord::setSigning(const QString& signing) { writeWideText(data(), SigningAt, SigningUnits, signing); }
QString ContactRecord::address() const { return readWideText(data(), AddressAt, AddressUnits); }
void ContactRecord::setAddress(const QString& address) { writeWideText(data(), AddressAt, AddressUnits, address); }
QString ContactRecord::phone() const { return readWideText(data(), PhoneAt, PhoneUnits); }
void ContactRecord::setPhone(const QString& phone) { writeWideText(data(), PhoneAt, PhoneUnits, phone); }
QString ContactRecord::communication() const { return readWideText(data(), CommunicationAt, CommunicationUnits); }
void ContactRecord::setCommunication(const QString& m)
{
    writeWideText(data(), CommunicationAt, CommunicationUnits, m);
}
QString ContactRecord::qqMsn() const { return readWideText(data(), QqMsnAt, QqMsnUnits); }
void ContactRecord::setQqMsn(const QString& account) { writeWideText(data(), QqMsnAt, QqMsnUnits, account); }
QString ContactRecord::email() const { return readWideText(data(), EmailAt, EmailUnits); }
void ContactRecord::setEmail(const QString& email) { writeWideText(data(), EmailAt, EmailUnits, email); }
QString ContactRecord::lanIp() const { return readShortText(data(), LanIpAt, LanIpWidth); }
void ContactRecord::setLanIp(const QString& address) { writeShortText(data(), LanIpAt, LanIpWidth, address); }
QString ContactRecord::macText() const { return readShortText(data(), MacTextAt, MacTextWidth); }
void ContactRecord::setMacText(const QString& mac) { writeShortText(data(), MacTextAt, MacTextWidth, mac); }
double ContactRecord::lastDtDays() const { return readDouble(data(), LastDtAt); }
void ContactRecord::setLastDtDays(double days) { writeDouble(data(), LastDtAt, days); }
// The bytes hold a day count; these convert through daysToDateTime and dateTimeToDays so the
// stored form stays numeric.
QDateTime ContactRecord::lastDt() const { return daysToDateTime(lastDtDays()); }
void ContactRecord::setLastDt(const QDateTime& moment) { setLastDtDays(dateTimeToDays(moment)); }
// Any nonzero byte reads as true, while the setter writes only 0 or 1.
bool ContactRecord::visibleWhenInvisible() const { return readByte(data(), VisibleWhenInvisibleAt) != 0; }
void ContactRecord::setVisibleWhenInvisible(bool visible)
{
    writeByte(data(), VisibleWhenInvisibleAt, visible ? 1 : 0);
}
// Four bytes at 1156 end exactly at Size (1160), making this the last field of the record.
std::uint32_t ContactRecord::chatWindow() const { return readUInt32(data(), ChatWindowAt); }
void ContactRecord::setChatWindow(std::uint32_t window) { writeUInt32(data(), ChatWindowAt, window); }

// Only the leading FriendInfoSize bytes; the visibility flag at 1155 and the chat-window value at
// 1156 lie past 1052 and never leave the record.
QByteArray ContactRecord::friendInfoBytes() const { return QByteArray(bytes_.data(), FriendInfoSize); }

void ContactRecord::applyFriendInfo(QByteArrayView bytes)
{
    // The 64 group bytes are saved first because the incoming block covers offsets 370 to 433 and
    // would otherwise replace the local group.
    std::array<char, GroupNameBytes> localGroup;
    std::memcpy(localGroup.data(), data() + GroupNameAt, GroupNameBytes);
    // Copies at most FriendInfoSize bytes, fewer when fewer arrive: with 500 bytes, offsets 0 to
    // 499 change and everything from 500 up stays as it was.
    std::memcpy(data(), bytes.data(), std::min<qsizetype>(bytes.size(), FriendInfoSize));
    // Restoring after the copy puts the local group back, whatever the received block held there.
    std::memcpy(data() + GroupNameAt, localGroup.data(), GroupNameBytes);
}

// Builds the key for a single check; indexOf instead builds it once and calls hasSignKey on each
// record.
bool ContactRecord::hasSign(const QString& sign) const { return hasSignKey(signKey(sign)); }

// The key is the sign in stored form, cut to SignWidth (32) bytes, so it can be compared with each
// record's field without encoding the sign again.
QByteArray ContactRecord::signKey(const QString& sign) { return shortTextBytes(sign, SignWidth); }

// Compares the key with the stored sign field, both SignWidth wide, with letter case ignored.
bool ContactRecord::hasSignKey(QByteArrayView key) const
{
    return shortTextEqualsIgnoringCase(data(), UserSignAt, SignWidth, key);
}

} // namespace telmir
