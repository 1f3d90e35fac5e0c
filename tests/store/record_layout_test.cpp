/*
 * Pins the byte layout of contact records, chat history records and the store header by writing
 * values through the setters and reading raw bytes at fixed offsets. Contact fields come in two
 * kinds: wide fields hold UTF-16 units, and short fields hold a length byte followed by
 * single-byte text. The same field tables drive one loop per kind, calling each setter and getter
 * through member pointers. Further tests cover numbers stored little-endian, cuts that keep
 * surrogate pairs whole, the 1052-byte friend info exchange and which header variants are
 * accepted.
 */
#include "codec/share.h"
#include "store/history_record.h"
#include "store/contact_record.h"
#include "store/store_header.h"

#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// `count` distinct non-zero UTF-16 units starting at `first`.
QString units(int count, char16_t first = u'一')
{
    QString text;
    // Units rise one by one from `first`, so each position is distinguishable and none is zero:
    // units(3) gives 一, 丁, 丂.
    for (int i = 0; i < count; ++i)
        text.append(QChar(char16_t(first + i)));
    return text;
}

// Reads two bytes as little-endian at any byte offset, including odd ones such as 37 in the
// history record.
quint16 unitAt(const char* record, int offset) { return qFromLittleEndian<quint16>(record + offset); }

// Offset is in bytes and width in UTF-16 units, so a field spans 2 * units bytes.
struct WideField {
    const char* name;
    int offset;
    int units;
    void (ContactRecord::*set)(const QString&);
    QString (ContactRecord::*get)() const;
};

// The fields lie back to back: NickName at 50 takes 64 bytes and ends at 114, where Memo starts;
// Email at 920 takes 96 bytes and ends at 1016, where LanIp starts.
const WideField ContactWideFields[] = {
    {"NickName", 50, 32, &ContactRecord::setNickName, &ContactRecord::nickName},
    {"Memo", 114, 128, &ContactRecord::setMemo, &ContactRecord::memo},
    {"GroupName", 370, 32, &ContactRecord::setGroupName, &ContactRecord::groupName},
    {"Sex", 472, 4, &ContactRecord::setSex, &ContactRecord::sex},
    {"Age", 480, 4, &ContactRecord::setAge, &ContactRecord::age},
    {"Constellation", 488, 8, &ContactRecord::setConstellation, &ContactRecord::constellation},
    {"Signing", 504, 64, &ContactRecord::setSigning, &ContactRecord::signing},
    {"Address", 632, 48, &ContactRecord::setAddress, &ContactRecord::address},
    {"Phone", 728, 32, &ContactRecord::setPhone, &ContactRecord::phone},
    {"Communication", 792, 32, &ContactRecord::setCommunication, &ContactRecord::communication},
    {"QqMsn", 856, 32, &ContactRecord::setQqMsn, &ContactRecord::qqMsn},
    {"Email", 920, 48, &ContactRecord::setEmail, &ContactRecord::email},
};

// Width is in bytes of text; the length byte at `offset` comes first, so a field spans width + 1
// bytes.
struct ShortField {
    const char* name;
    int offset;
    int width;
    void (ContactRecord::*set)(const QString&);
    QString (ContactRecord::*get)() const;
};

// UserSign at 0 spans 33 bytes, ending where UserId starts at 33; LanIp at 1016 spans 16 bytes,
// ending where MacText starts at 1032.
const ShortField ContactShortFields[] = {
    {"UserSign", 0, 32, &ContactRecord::setUserSign, &ContactRecord::userSign},
    {"UserId", 33, 16, &ContactRecord::setUserId, &ContactRecord::userId},
    {"PictureId", 434, 34, &ContactRecord::setPictureId, &ContactRecord::pictureId},
    {"LanIp", 1016, 15, &ContactRecord::setLanIp, &ContactRecord::lanIp},
    {"MacText", 1032, 17, &ContactRecord::setMacText, &ContactRecord::macText},
};

} // namespace

TEST(ContactRecordLayout, WideFieldsSitAtTheirOffsetsAndAreCutToWidth)
{
    for (const WideField& field : ContactWideFields) {
        SCOPED_TRACE(field.name);
        ContactRecord record;
        std::memset(record.data(), 0x7f, ContactRecord::Size); // no accidental terminators

        const QString full = units(field.units);
        (record.*field.set)(full);
        EXPECT_EQ((record.*field.get)(), full);
        EXPECT_EQ(unitAt(record.data(), field.offset), quint16(u'一'));
        // The last unit of a full-width text sits at offset + 2 * (units - 1), for NickName 50 +
        // 62 = 112.
        EXPECT_EQ(unitAt(record.data(), field.offset + 2 * (field.units - 1)), quint16(u'一' + field.units - 1));
        // A text of exactly the width has no terminator: the next field's byte is untouched.
        EXPECT_EQ(record.data()[field.offset + 2 * field.units], 0x7f);

        (record.*field.set)(units(field.units + 1, u'a'));
        // One unit too many is dropped rather than spilling into the next field.
        EXPECT_EQ((record.*field.get)(), units(field.units, u'a'));

        (record.*field.set)(QStringLiteral("ab"));
        EXPECT_EQ((record.*field.get)(), QStringLiteral("ab"));
        // A shorter text ends with a zero unit right after it: "ab" takes 4 bytes, so the
        // terminator is at offset + 4.
        EXPECT_EQ(unitAt(record.data(), field.offset + 4), 0);
    }
}

TEST(ContactRecordLayout, ShortTextFieldsHaveALengthByteAndAreCutToWidth)
{
    for (const ShortField& field : ContactShortFields) {
        SCOPED_TRACE(field.name);
        ContactRecord record;
        const QString longer(field.width + 5, QLatin1Char('x'));
        (record.*field.set)(longer);
        // When the text is cut, the length byte holds the width, not the length that was given.
        EXPECT_EQ(quint8(record.data()[field.offset]), field.width);
        EXPECT_EQ((record.*field.get)(), longer.left(field.width));

        (record.*field.set)(QStringLiteral("1.2"));
        EXPECT_EQ(quint8(record.data()[field.offset]), 3);
        EXPECT_EQ(QByteArray(record.data() + field.offset + 1, 3), QByteArray("1.2"));
        EXPECT_EQ((record.*field.get)(), QStringLiteral("1.2"));
    }
}

TEST(ContactRecordLayout, DamagedLengthByteNeverReadsPastTheField)
{
    ContactRecord record;
    record.setLanIp(QStringLiteral("192.168.100.200"));
    record.setMacText(QStringLiteral("AA-BB-CC-DD-EE-FF"));
    record.data()[1016] = char(0xff); // lanIp claims 255 bytes
    // The getter reads at most the 15-byte width, so the claimed 255 bytes still yield exactly the
    // stored address.
    EXPECT_EQ(record.lanIp(), QStringLiteral("192.168.100.200"));
}

TEST(ContactRecordLayout, NumbersAndMarksSitAtTheirOffsets)
{
    ContactRecord record;
    record.setStatus(StatusAway);
    record.setAddFriendPolicy(2);
    record.setLastDtDays(45000.75);
    record.setVisibleWhenInvisible(true);
    record.setChatWindow(0x01020304);
    EXPECT_EQ(record.data()[469], 1);
    EXPECT_EQ(record.data()[470], 2);
    EXPECT_EQ(qFromLittleEndian<quint64>(record.data() + 1050), std::bit_cast<quint64>(45000.75));
    EXPECT_EQ(record.data()[1155], 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(record.data() + 1156), 0x01020304u);
    // 45000.75 days gives 18:00 because the fraction .75 of 24 hours is 18 hours.
    EXPECT_EQ(record.lastDt(), QDateTime(QDate(2023, 3, 15), QTime(18, 0)));
}

TEST(ContactRecordLayout, CutKeepsTextValidWhenASurrogatePairStraddlesTheWidth)
{
    ContactRecord record;
    const QString smile = QString::fromUcs4(U"\U0001F600");
    record.setNickName(units(31) + smile); // the pair would need units 32 and 33
    // Keeping the high surrogate alone in unit 32 would leave invalid text, so the whole pair is
    // dropped.
    EXPECT_EQ(record.nickName(), units(31));
}

TEST(ContactRecordFriendInfo, CarriesTheFirst1052BytesAndKeepsTheLocalGroup)
{
    ContactRecord sender;
    sender.setUserSign(QStringLiteral("0123456789abcdef0123456789abcdef"));
    sender.setNickName(QStringLiteral("PC01"));
    sender.setGroupName(defaultGroupName);
    sender.setMacText(QStringLiteral("00-1A-2B-3C-4D-5E"));
    sender.setLastDtDays(45000.5);
    const QByteArray info = sender.friendInfoBytes();
    ASSERT_EQ(info.size(), 1052);
    EXPECT_EQ(info, sender.bytes().left(1052));

    ContactRecord stored;
    stored.setGroupName(blacklistGroupName);
    stored.setVisibleWhenInvisible(true);
    stored.setChatWindow(7);
    stored.applyFriendInfo(info + QByteArray(100, 'z')); // a longer value is cut to 1052
    EXPECT_EQ(stored.userSign(), sender.userSign());
    EXPECT_EQ(stored.nickName(), QStringLiteral("PC01"));
    EXPECT_EQ(stored.macText(), QStringLiteral("00-1A-2B-3C-4D-5E"));
    // GroupName lies inside the first 1052 bytes, yet the receiver keeps its own group, as it
    // keeps the flag at 1155 and the window at 1156.
    EXPECT_EQ(stored.groupName(), blacklistGroupName);
    EXPECT_TRUE(stored.visibleWhenInvisible());
    EXPECT_EQ(stored.chatWindow(), 7u);
    EXPECT_EQ(stored.bytes().mid(1052, 100), QByteArray(100, '\0')); // nothing past 1052

    ContactRecord partial;
    partial.setNickName(QStringLiteral("old"));
    partial.applyFriendInfo(info.left(40)); // replaces only the bytes that arrived
    EXPECT_EQ(partial.userSign(), sender.userSign());
    // NickName starts at byte 50, past the 40 bytes that arrived, so the old value stays.
    EXPECT_EQ(partial.nickName(), QStringLiteral("old"));
}

TEST(ChatRecordLayout, FieldsSitAtTheirOffsets)
{
    HistoryRecord record;
    std::memset(record.data(), 0x7f, HistoryRecord::Size);
    record.setHandle(0x0a0b0c0d);
    record.setUserSign(QStringLiteral("ABCDEF0123456789abcdef0123456789"));
    record.setText(units(HistoryRecord::TextUnits));
    record.setRead(true);
    record.setOutgoing(false);
    record.setTimeDays(45356.5);

    // Handle at 0 (4 bytes), the sign's length byte at 4, the sign from 5, and text from 37 = 5 +
    // 32.
    EXPECT_EQ(qFromLittleEndian<quint32>(record.data()), 0x0a0b0c0du);
    EXPECT_EQ(record.data()[4], 32);
    EXPECT_EQ(record.data()[5], 'A');
    EXPECT_EQ(unitAt(record.data(), 37), quint16(u'一'));
    EXPECT_EQ(record.text(), units(HistoryRecord::TextUnits));
    EXPECT_EQ(record.data()[3973], 1);
    EXPECT_EQ(record.data()[3974], 0);
    EXPECT_EQ(qFromLittleEndian<quint64>(record.data() + 3975), std::bit_cast<quint64>(45356.5));
    // The sign comparison ignores case.
    EXPECT_TRUE(record.hasSign(QStringLiteral("abcdef0123456789ABCDEF0123456789")));
}

TEST(StoreHeader, LayoutAndAcceptedVariants)
{
    const QByteArray header = storeHeaderBytes(StoreKind::Contacts);
    ASSERT_EQ(header.size(), 23);
    EXPECT_EQ(header.left(17), QByteArray("\x06Pavoli\0\0\0\0\0\0\0\0\0\0", 17));
    EXPECT_EQ(header.mid(17), QByteArray("\xe9\x03\xb0\x04\0\0", 6)); // 1001, 1200
    EXPECT_TRUE(isStoreHeader(header, StoreKind::Contacts));
    EXPECT_FALSE(isStoreHeader(header, StoreKind::Messages));

    QByteArray otherCase = header;
    // The tag is matched without regard to case.
    otherCase.replace(1, 6, "PAVOLI");
    EXPECT_TRUE(isStoreHeader(otherCase, StoreKind::Contacts));

    QByteArray version1201 = header;
    // Rewrites the four-byte value at 19, the one the comment above reads as 1200, so only that
    // number differs.
    qToLittleEndian<quint32>(1201, version1201.data() + 19);
    EXPECT_FALSE(isStoreHeader(version1201, StoreKind::Contacts));

    QByteArray otherTag = header;
    otherTag.replace(1, 6, "Pavolx");
    EXPECT_FALSE(isStoreHeader(otherTag, StoreKind::Contacts));
    // A header one byte short is rejected even though every byte present matches.
    EXPECT_FALSE(isStoreHeader(header.left(22), StoreKind::Contacts));
}

} // namespace telmir
