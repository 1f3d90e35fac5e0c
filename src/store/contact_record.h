#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

// The groups with a fixed meaning; any other group is just the GroupName of its members.
inline const QString DefaultGroupName = QStringLiteral("我的联系人");
inline const QString BlacklistGroupName = QStringLiteral("黑名单");

// Contact status values.
enum TContactStatus : std::uint8_t { StatusOnline = 0, StatusAway = 1, StatusInvisible = 2, StatusOffline = 3 };

// One user in the contact store: a fixed 1160-byte record, the same bytes in UserDB.dat and
// (its first 1052 bytes) in the friend-information exchange. Texts are cut to their field's
// width when set; callers never touch offsets.
class TContactRecord {
public:
    static constexpr int Size = 1160;
    static constexpr int FriendInfoSize = 1052;
    static constexpr int SignWidth = 32;
    static constexpr int GroupNameUnits = 32;

    TContactRecord() = default; // zero-filled

    // Exactly Size bytes; false (record unchanged) for any other length.
    bool SetBytes(QByteArrayView bytes);
    QByteArray Bytes() const;
    const char* Data() const { return bytes_.data(); }
    char* Data() { return bytes_.data(); }

    QString UserSign() const;
    void SetUserSign(const QString& sign);
    QString UserId() const;
    void SetUserId(const QString& id);
    QString NickName() const;
    void SetNickName(const QString& name);
    QString Memo() const;
    void SetMemo(const QString& memo);
    QString GroupName() const;
    void SetGroupName(const QString& group);
    QString PictureId() const;
    void SetPictureId(const QString& pictureId);
    int Status() const;
    void SetStatus(int status);
    int AddFriendPolicy() const;
    void SetAddFriendPolicy(int policy);
    QString Sex() const;
    void SetSex(const QString& sex);
    QString Age() const;
    void SetAge(const QString& age);
    QString Constellation() const;
    void SetConstellation(const QString& constellation);
    QString Signing() const;
    void SetSigning(const QString& signing);
    QString Address() const;
    void SetAddress(const QString& address);
    QString Phone() const;
    void SetPhone(const QString& phone);
    QString Communication() const;
    void SetCommunication(const QString& mobile);
    QString QqMsn() const;
    void SetQqMsn(const QString& account);
    QString Email() const;
    void SetEmail(const QString& email);
    QString LanIp() const;
    void SetLanIp(const QString& address);
    QString MacText() const;
    void SetMacText(const QString& mac);
    double LastDtDays() const; // days since 1899-12-30
    void SetLastDtDays(double days);
    QDateTime LastDt() const;
    void SetLastDt(const QDateTime& moment);
    bool VisibleWhenInvisible() const;
    void SetVisibleWhenInvisible(bool visible);
    std::uint32_t ChatWindow() const; // 0: no chat window open
    void SetChatWindow(std::uint32_t window);

    // The first 1052 bytes, as the friend-information exchange carries them.
    QByteArray FriendInfoBytes() const;
    // Writes received friend information over the start of the record: at most 1052 bytes,
    // fewer when fewer arrive. The local GroupName is kept, so friend information never
    // moves a contact out of the group (or the blacklist) the user put it in.
    void ApplyFriendInfo(QByteArrayView bytes);

    // True when the sign matches this record's (ASCII letter case ignored).
    bool HasSign(const QString& sign) const;
    // A sign in the form records store it (cut to 32, single-byte text), for comparing many
    // records with one sign.
    static QByteArray SignKey(const QString& sign);
    bool HasSignKey(QByteArrayView key) const;

    bool operator==(const TContactRecord&) const = default;

private:
    std::array<char, Size> bytes_{};
};
