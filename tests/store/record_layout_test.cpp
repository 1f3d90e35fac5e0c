#include "codec/share.h"
#include "store/chat_record.h"
#include "store/contact_record.h"
#include "store/store_header.h"

#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// `count` distinct non-zero UTF-16 units starting at `first`.
QString Units(int count, char16_t first = u'一')
{
    QString text;
    for (int i = 0; i < count; ++i)
        text.append(QChar(char16_t(first + i)));
    return text;
}

quint16 UnitAt(const char* record, int offset) { return qFromLittleEndian<quint16>(record + offset); }

struct WideField {
    const char* name;
    int offset;
    int units;
    void (TContactRecord::*set)(const QString&);
    QString (TContactRecord::*get)() const;
};

const WideField ContactWideFields[] = {
    {"NickName", 50, 32, &TContactRecord::SetNickName, &TContactRecord::NickName},
    {"Memo", 114, 128, &TContactRecord::SetMemo, &TContactRecord::Memo},
    {"GroupName", 370, 32, &TContactRecord::SetGroupName, &TContactRecord::GroupName},
    {"Sex", 472, 4, &TContactRecord::SetSex, &TContactRecord::Sex},
    {"Age", 480, 4, &TContactRecord::SetAge, &TContactRecord::Age},
    {"Constellation", 488, 8, &TContactRecord::SetConstellation, &TContactRecord::Constellation},
    {"Signing", 504, 64, &TContactRecord::SetSigning, &TContactRecord::Signing},
    {"Address", 632, 48, &TContactRecord::SetAddress, &TContactRecord::Address},
    {"Phone", 728, 32, &TContactRecord::SetPhone, &TContactRecord::Phone},
    {"Communication", 792, 32, &TContactRecord::SetCommunication, &TContactRecord::Communication},
    {"QqMsn", 856, 32, &TContactRecord::SetQqMsn, &TContactRecord::QqMsn},
    {"Email", 920, 48, &TContactRecord::SetEmail, &TContactRecord::Email},
};

struct ShortField {
    const char* name;
    int offset;
    int width;
    void (TContactRecord::*set)(const QString&);
    QString (TContactRecord::*get)() const;
};

const ShortField ContactShortFields[] = {
    {"UserSign", 0, 32, &TContactRecord::SetUserSign, &TContactRecord::UserSign},
    {"UserId", 33, 16, &TContactRecord::SetUserId, &TContactRecord::UserId},
    {"PictureId", 434, 34, &TContactRecord::SetPictureId, &TContactRecord::PictureId},
    {"LanIp", 1016, 15, &TContactRecord::SetLanIp, &TContactRecord::LanIp},
    {"MacText", 1032, 17, &TContactRecord::SetMacText, &TContactRecord::MacText},
};

} // namespace

TEST(ContactRecordLayout, WideFieldsSitAtTheirOffsetsAndAreCutToWidth)
{
    for (const WideField& field : ContactWideFields) {
        SCOPED_TRACE(field.name);
        TContactRecord record;
        std::memset(record.Data(), 0x7f, TContactRecord::Size); // no accidental terminators

        const QString full = Units(field.units);
        (record.*field.set)(full);
        EXPECT_EQ((record.*field.get)(), full);
        EXPECT_EQ(UnitAt(record.Data(), field.offset), quint16(u'一'));
        EXPECT_EQ(UnitAt(record.Data(), field.offset + 2 * (field.units - 1)), quint16(u'一' + field.units - 1));
        // A text of exactly the width has no terminator: the next field's byte is untouched.
        EXPECT_EQ(record.Data()[field.offset + 2 * field.units], 0x7f);

        (record.*field.set)(Units(field.units + 1, u'a'));
        EXPECT_EQ((record.*field.get)(), Units(field.units, u'a'));

        (record.*field.set)(QStringLiteral("ab"));
        EXPECT_EQ((record.*field.get)(), QStringLiteral("ab"));
        EXPECT_EQ(UnitAt(record.Data(), field.offset + 4), 0);
    }
}

TEST(ContactRecordLayout, ShortTextFieldsHaveALengthByteAndAreCutToWidth)
{
    for (const ShortField& field : ContactShortFields) {
        SCOPED_TRACE(field.name);
        TContactRecord record;
        const QString longer(field.width + 5, QLatin1Char('x'));
        (record.*field.set)(longer);
        EXPECT_EQ(quint8(record.Data()[field.offset]), field.width);
        EXPECT_EQ((record.*field.get)(), longer.left(field.width));

        (record.*field.set)(QStringLiteral("1.2"));
        EXPECT_EQ(quint8(record.Data()[field.offset]), 3);
        EXPECT_EQ(QByteArray(record.Data() + field.offset + 1, 3), QByteArray("1.2"));
        EXPECT_EQ((record.*field.get)(), QStringLiteral("1.2"));
    }
}

TEST(ContactRecordLayout, DamagedLengthByteNeverReadsPastTheField)
{
    TContactRecord record;
    record.SetLanIp(QStringLiteral("192.168.100.200"));
    record.SetMacText(QStringLiteral("AA-BB-CC-DD-EE-FF"));
    record.Data()[1016] = char(0xff); // LanIp claims 255 bytes
    EXPECT_EQ(record.LanIp(), QStringLiteral("192.168.100.200"));
}

TEST(ContactRecordLayout, NumbersAndMarksSitAtTheirOffsets)
{
    TContactRecord record;
    record.SetStatus(StatusAway);
    record.SetAddFriendPolicy(2);
    record.SetLastDtDays(45000.75);
    record.SetVisibleWhenInvisible(true);
    record.SetChatWindow(0x01020304);
    EXPECT_EQ(record.Data()[469], 1);
    EXPECT_EQ(record.Data()[470], 2);
    EXPECT_EQ(qFromLittleEndian<quint64>(record.Data() + 1050), std::bit_cast<quint64>(45000.75));
    EXPECT_EQ(record.Data()[1155], 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(record.Data() + 1156), 0x01020304u);
    EXPECT_EQ(record.LastDt(), QDateTime(QDate(2023, 3, 15), QTime(18, 0)));
}

TEST(ContactRecordLayout, CutKeepsTextValidWhenASurrogatePairStraddlesTheWidth)
{
    TContactRecord record;
    const QString smile = QString::fromUcs4(U"\U0001F600");
    record.SetNickName(Units(31) + smile); // the pair would need units 32 and 33
    EXPECT_EQ(record.NickName(), Units(31));
}

TEST(ContactRecordFriendInfo, CarriesTheFirst1052BytesAndKeepsTheLocalGroup)
{
    TContactRecord sender;
    sender.SetUserSign(QStringLiteral("0123456789abcdef0123456789abcdef"));
    sender.SetNickName(QStringLiteral("PC01"));
    sender.SetGroupName(DefaultGroupName);
    sender.SetMacText(QStringLiteral("00-1A-2B-3C-4D-5E"));
    sender.SetLastDtDays(45000.5);
    const QByteArray info = sender.FriendInfoBytes();
    ASSERT_EQ(info.size(), 1052);
    EXPECT_EQ(info, sender.Bytes().left(1052));

    TContactRecord stored;
    stored.SetGroupName(BlacklistGroupName);
    stored.SetVisibleWhenInvisible(true);
    stored.SetChatWindow(7);
    stored.ApplyFriendInfo(info + QByteArray(100, 'z')); // a longer value is cut to 1052
    EXPECT_EQ(stored.UserSign(), sender.UserSign());
    EXPECT_EQ(stored.NickName(), QStringLiteral("PC01"));
    EXPECT_EQ(stored.MacText(), QStringLiteral("00-1A-2B-3C-4D-5E"));
    EXPECT_EQ(stored.GroupName(), BlacklistGroupName);
    EXPECT_TRUE(stored.VisibleWhenInvisible());
    EXPECT_EQ(stored.ChatWindow(), 7u);
    EXPECT_EQ(stored.Bytes().mid(1052, 100), QByteArray(100, '\0')); // nothing past 1052

    TContactRecord partial;
    partial.SetNickName(QStringLiteral("old"));
    partial.ApplyFriendInfo(info.left(40)); // replaces only the bytes that arrived
    EXPECT_EQ(partial.UserSign(), sender.UserSign());
    EXPECT_EQ(partial.NickName(), QStringLiteral("old"));
}

TEST(ChatRecordLayout, FieldsSitAtTheirOffsets)
{
    TChatRecord record;
    std::memset(record.Data(), 0x7f, TChatRecord::Size);
    record.SetHandle(0x0a0b0c0d);
    record.SetUserSign(QStringLiteral("ABCDEF0123456789abcdef0123456789"));
    record.SetText(Units(TChatRecord::TextUnits));
    record.SetRead(true);
    record.SetOutgoing(false);
    record.SetTimeDays(45356.5);

    EXPECT_EQ(qFromLittleEndian<quint32>(record.Data()), 0x0a0b0c0du);
    EXPECT_EQ(record.Data()[4], 32);
    EXPECT_EQ(record.Data()[5], 'A');
    EXPECT_EQ(UnitAt(record.Data(), 37), quint16(u'一'));
    EXPECT_EQ(record.Text(), Units(TChatRecord::TextUnits));
    EXPECT_EQ(record.Data()[3973], 1);
    EXPECT_EQ(record.Data()[3974], 0);
    EXPECT_EQ(qFromLittleEndian<quint64>(record.Data() + 3975), std::bit_cast<quint64>(45356.5));
    EXPECT_TRUE(record.HasSign(QStringLiteral("abcdef0123456789ABCDEF0123456789")));
}

TEST(StoreHeader, LayoutAndAcceptedVariants)
{
    const QByteArray header = StoreHeaderBytes(TStoreKind::Contacts);
    ASSERT_EQ(header.size(), 23);
    EXPECT_EQ(header.left(17), QByteArray("\x06Pavoli\0\0\0\0\0\0\0\0\0\0", 17));
    EXPECT_EQ(header.mid(17), QByteArray("\xe9\x03\xb0\x04\0\0", 6)); // 1001, 1200
    EXPECT_TRUE(IsStoreHeader(header, TStoreKind::Contacts));
    EXPECT_FALSE(IsStoreHeader(header, TStoreKind::Messages));

    QByteArray otherCase = header;
    otherCase.replace(1, 6, "PAVOLI");
    EXPECT_TRUE(IsStoreHeader(otherCase, TStoreKind::Contacts));

    QByteArray version1201 = header;
    qToLittleEndian<quint32>(1201, version1201.data() + 19);
    EXPECT_FALSE(IsStoreHeader(version1201, TStoreKind::Contacts));

    QByteArray otherTag = header;
    otherTag.replace(1, 6, "Pavolx");
    EXPECT_FALSE(IsStoreHeader(otherTag, TStoreKind::Contacts));
    EXPECT_FALSE(IsStoreHeader(header.left(22), TStoreKind::Contacts));
}
