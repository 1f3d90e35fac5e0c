#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace telmir {

// The groups with a fixed meaning; any other group is just the groupName of its members.
inline const QString defaultGroupName = QStringLiteral("我的联系人");
inline const QString blacklistGroupName = QStringLiteral("黑名单");

// Contact status values.
enum ContactStatus : std::uint8_t { StatusOnline = 0, StatusAway = 1, StatusInvisible = 2, StatusOffline = 3 };

// One user in the contact store: a fixed 1160-byte record, the same bytes in UserDB.dat and
// (its first 1052 bytes) in the friend-information exchange. Texts are cut to their field's
// width when set; callers never touch offsets.
class ContactRecord {
public:
    static constexpr int Size = 1160;
    static constexpr int FriendInfoSize = 1052;
    static constexpr int SignWidth = 32;
    static constexpr int GroupNameUnits = 32;

    ContactRecord() = default; // zero-filled

    // Exactly Size bytes; false (record unchanged) for any other length.
    bool setBytes(QByteArrayView bytes);
    QByteArray bytes() const;
    const char* data() const { return bytes_.data(); }
    char* data() { return bytes_.data(); }

    QString userSign() const;
    void setUserSign(const QString& sign);
    QString userId() const;
    void setUserId(const QString& id);
    QString nickName() const;
    void setNickName(const QString& name);
    QString memo() const;
    void setMemo(const QString& memo);
    QString groupName() const;
    void setGroupName(const QString& group);
    QString pictureId() const;
    void setPictureId(const QString& pictureId);
    int status() const;
    void setStatus(int status);
    int addFriendPolicy() const;
    void setAddFriendPolicy(int policy);
    QString sex() const;
    void setSex(const QString& sex);
    QString age() const;
    void setAge(const QString& age);
    QString constellation() const;
    void setConstellation(const QString& constellation);
    QString signing() const;
    void setSigning(const QString& signing);
    QString address() const;
    void setAddress(const QString& address);
    QString phone() const;
    void setPhone(const QString& phone);
    QString communication() const;
    void setCommunication(const QString& mobile);
    QString qqMsn() const;
    void setQqMsn(const QString& account);
    QString email() const;
    void setEmail(const QString& email);
    QString lanIp() const;
    void setLanIp(const QString& address);
    QString macText() const;
    void setMacText(const QString& mac);
    double lastDtDays() const; // days since 1899-12-30
    void setLastDtDays(double days);
    QDateTime lastDt() const;
    void setLastDt(const QDateTime& moment);
    bool visibleWhenInvisible() const;
    void setVisibleWhenInvisible(bool visible);
    std::uint32_t chatWindow() const; // 0: no chat window open
    void setChatWindow(std::uint32_t window);

    // The first 1052 bytes, as the friend-information exchange carries them.
    QByteArray friendInfoBytes() const;
    // Writes received friend information over the start of the record: at most 1052 bytes,
    // fewer when fewer arrive. The local groupName is kept, so friend information never
    // moves a contact out of the group (or the blacklist) the user put it in.
    void applyFriendInfo(QByteArrayView bytes);

    // True when the sign matches this record's (ASCII letter case ignored).
    bool hasSign(const QString& sign) const;
    // A sign in the form records store it (cut to 32, single-byte text), for comparing many
    // records with one sign.
    static QByteArray signKey(const QString& sign);
    bool hasSignKey(QByteArrayView key) const;

    bool operator==(const ContactRecord&) const = default;

private:
    std::array<char, Size> bytes_ {};
};

} // namespace telmir
