#include "codec/identity.h"
#include "store/contact_store.h"
#include "store/delayed_saver.h"
#include "store/store_header.h"
#include "store_fixture.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <atomic>
#include <thread>
#include "support/test_support.h"

namespace {

QByteArray ContactFile(const QList<TContactRecord>& records, TStoreKind kind = TStoreKind::Contacts)
{
    QByteArray bytes = StoreHeaderBytes(kind);
    for (const TContactRecord& record : records)
        bytes += record.Bytes();
    return bytes;
}

TContactRecord Contact(const QString& sign, const QString& nick = QString(), int status = StatusOnline)
{
    TContactRecord record;
    record.SetUserSign(sign);
    record.SetNickName(nick);
    record.SetGroupName(DefaultGroupName);
    record.SetStatus(status);
    return record;
}

const QString SignA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString SignB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

} // namespace

class ContactStoreTest : public StoreFixture {};

TEST_F(ContactStoreTest, FirstRunCreatesTheOwnRecordOnce)
{
    Tuser users;
    EXPECT_EQ(users.CreateIfMissing(LocalAddress, LocalHostName), Tuser::TCreateResult::Created);
    const QByteArray file = ReadAll(Tuser::FileName());
    ASSERT_EQ(file.size(), 1183);
    EXPECT_EQ(users.CreateIfMissing(LocalAddress, LocalHostName), Tuser::TCreateResult::Exists);
    EXPECT_EQ(ReadAll(Tuser::FileName()), file);

    ASSERT_TRUE(users.Load());
    ASSERT_EQ(users.Count(), 1);
    TContactRecord own;
    ASSERT_TRUE(users.Get(OwnSign, own));
    EXPECT_EQ(own.UserSign(), ComputeUserSign());
    EXPECT_EQ(own.UserId(), LocalAddress);
    EXPECT_EQ(own.NickName(), QStringLiteral("testpc"));
    EXPECT_EQ(own.GroupName(), DefaultGroupName);
    EXPECT_EQ(own.Status(), StatusOnline);
    EXPECT_EQ(own.LanIp(), LocalAddress);
    EXPECT_EQ(own.MacText(), LocalMac);
    EXPECT_LT(own.LastDt().secsTo(QDateTime::currentDateTime()), 60);
}

TEST_F(ContactStoreTest, CreateReportsAFolderThatCannotBeMade)
{
    ASSERT_TRUE(WriteAll(Home(QStringLiteral("UserData/10.0.0.9")), "a file where the folder should be"));
    Tuser users;
    EXPECT_EQ(users.CreateIfMissing(QStringLiteral("10.0.0.9"), LocalHostName), Tuser::TCreateResult::Failed);
}

TEST_F(ContactStoreTest, LoadRefreshesTheOwnRecordAndMarksEveryoneElseOffline)
{
    TContactRecord staleOwn = Contact(QStringLiteral("0000000000000000000000000000000f"), QStringLiteral("me"), StatusInvisible);
    staleOwn.SetLanIp(QStringLiteral("10.1.1.1"));
    staleOwn.SetChatWindow(9);
    TContactRecord other = Contact(SignA, QStringLiteral("a"), StatusOnline);
    other.SetChatWindow(5);
    ASSERT_TRUE(WriteAll(Tuser::FileName(), ContactFile({staleOwn, other, Contact(SignB)})));

    Tuser users;
    ASSERT_TRUE(users.Load());
    const QList<TContactRecord> records = users.AllRecords();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].UserSign(), ComputeUserSign());
    EXPECT_EQ(OwnSign, ComputeUserSign());
    EXPECT_EQ(records[0].Status(), StatusOnline);
    EXPECT_EQ(records[0].ChatWindow(), 0u);
    EXPECT_EQ(records[0].LanIp(), LocalAddress);
    EXPECT_EQ(records[0].MacText(), LocalMac);
    EXPECT_EQ(records[0].NickName(), QStringLiteral("me"));
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(records[i].Status(), StatusOffline);
        EXPECT_EQ(records[i].ChatWindow(), 0u);
    }
}

TEST_F(ContactStoreTest, SaveAndLoadKeepEveryByteButTheRefreshedFields)
{
    QList<TContactRecord> records;
    for (int i = 0; i < 4; ++i) {
        QByteArray noise(TContactRecord::Size, '\0');
        QRandomGenerator generator(1234 + i);
        for (char& byte : noise)
            byte = char(generator.bounded(256));
        TContactRecord record;
        record.SetBytes(noise);
        record.SetUserSign(QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0')));
        records.append(record);
    }
    ASSERT_TRUE(WriteAll(Tuser::FileName(), ContactFile(records)));

    QList<TContactRecord> expected = records;
    expected[0].SetUserSign(ComputeUserSign());
    expected[0].SetLanIp(LocalAddress);
    expected[0].SetMacText(LocalMac);
    expected[0].SetStatus(StatusOnline);
    for (TContactRecord& record : expected) {
        if (&record != &expected[0])
            record.SetStatus(StatusOffline);
        record.SetChatWindow(0);
    }
    {
        Tuser users;
        ASSERT_TRUE(users.Load());
        ASSERT_TRUE(users.Save());
    }
    EXPECT_EQ(ReadAll(Tuser::FileName()), ContactFile(expected));

    Tuser again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.AllRecords(), expected);
}

struct HeaderCase {
    const char* name;
    std::function<void(QByteArray&)> change;
    bool loads;
};

TEST_F(ContactStoreTest, HeaderVariants)
{
    const HeaderCase cases[] = {
        {"tag in capitals", [](QByteArray& f) { f.replace(1, 6, "PAVOLI"); }, true},
        {"tag in mixed case", [](QByteArray& f) { f.replace(1, 6, "paVOli"); }, true},
        {"kind 1002", [](QByteArray& f) { qToLittleEndian<quint16>(1002, f.data() + 17); }, false},
        {"version 1201", [](QByteArray& f) { qToLittleEndian<quint32>(1201, f.data() + 19); }, false},
        {"another tag", [](QByteArray& f) { f.replace(1, 6, "Zavoli"); }, false},
        {"shorter than a header", [](QByteArray& f) { f.truncate(20); }, false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(UserFolder()).removeRecursively();
        QByteArray file = ContactFile({Contact(SignB, QStringLiteral("own")), Contact(SignA, QStringLiteral("friend"))});
        c.change(file);
        ASSERT_TRUE(WriteAll(Tuser::FileName(), file));

        Tuser users;
        EXPECT_EQ(users.Load(), c.loads);
        if (c.loads) {
            EXPECT_EQ(users.Count(), 2);
            EXPECT_TRUE(users.Exists(SignA));
            EXPECT_TRUE(KeptAside(Tuser::FileName()).isEmpty());
            continue;
        }
        // The file is kept as it was, and the store starts with a fresh own record.
        const QStringList aside = KeptAside(Tuser::FileName());
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(ReadAll(QFileInfo(Tuser::FileName()).dir().filePath(aside[0])), file);
        EXPECT_EQ(users.Count(), 1);
        EXPECT_FALSE(users.Exists(SignA));
        EXPECT_TRUE(users.Exists(ComputeUserSign()));
        EXPECT_EQ(ReadAll(Tuser::FileName()).size(), 1183);
    }
}

TEST_F(ContactStoreTest, PartialTrailingRecordIsSkippedAndTheFileRepaired)
{
    ASSERT_TRUE(WriteAll(Tuser::FileName(), ContactFile({Contact(SignB), Contact(SignA)}) + QByteArray(700, 'x')));
    Tuser users;
    EXPECT_TRUE(users.Load());
    EXPECT_EQ(users.Count(), 2);
    EXPECT_EQ(ReadAll(Tuser::FileName()).size(), 23 + 2 * 1160);
}

TEST_F(ContactStoreTest, HeaderWithoutRecordsGetsAFreshOwnRecord)
{
    ASSERT_TRUE(WriteAll(Tuser::FileName(), StoreHeaderBytes(TStoreKind::Contacts)));
    Tuser users;
    EXPECT_TRUE(users.Load());
    ASSERT_EQ(users.Count(), 1);
    EXPECT_EQ(OwnSign, ComputeUserSign());
}

TEST_F(ContactStoreTest, MissingFileGivesAnEmptyStoreWithoutIdentity)
{
    Tuser users;
    EXPECT_TRUE(users.Load());
    EXPECT_EQ(users.Count(), 0);
    EXPECT_TRUE(OwnSign.isEmpty());
}

TEST_F(ContactStoreTest, RecordOperations)
{
    ASSERT_TRUE(WriteAll(Tuser::FileName(), ContactFile({Contact(SignB), Contact(SignA, QStringLiteral("first")),
                                                         Contact(SignA, QStringLiteral("second"))})));
    Tuser users;
    ASSERT_TRUE(users.Load());
    TContactRecord found;
    ASSERT_TRUE(users.Get(SignA.toUpper(), found));
    EXPECT_EQ(found.NickName(), QStringLiteral("second")); // the later of two with one sign

    const QString newSign = QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");
    EXPECT_TRUE(users.Add(newSign));
    EXPECT_FALSE(users.Add(newSign.toLower()));
    EXPECT_FALSE(users.Add(QString()));
    ASSERT_EQ(users.Count(), 4);
    TContactRecord added;
    ASSERT_TRUE(users.Get(newSign, added));
    TContactRecord expected;
    expected.SetUserSign(newSign);
    expected.SetStatus(StatusOffline);
    EXPECT_EQ(added, expected);

    // A sign longer than a record holds is the same contact as its first 32 characters.
    EXPECT_FALSE(users.Add(newSign + QStringLiteral("extra")));
    EXPECT_EQ(users.Count(), 4);

    added.SetNickName(QStringLiteral("renamed"));
    EXPECT_TRUE(users.Update(added));
    ASSERT_TRUE(users.Get(newSign, found));
    EXPECT_EQ(found.NickName(), QStringLiteral("renamed"));
    EXPECT_FALSE(users.Update(Contact(QStringLiteral("dddddddddddddddddddddddddddddddd"))));
    EXPECT_FALSE(users.Get(QStringLiteral("dddddddddddddddddddddddddddddddd"), found));

    EXPECT_TRUE(users.Delete(SignA));
    ASSERT_TRUE(users.Get(SignA, found));
    EXPECT_EQ(found.NickName(), QStringLiteral("first"));
    EXPECT_FALSE(users.Delete(QStringLiteral("dddddddddddddddddddddddddddddddd")));
    EXPECT_EQ(users.Count(), 3);

    QStringList inOrder;
    for (const TContactRecord& record : users.AllRecords())
        inOrder.append(record.UserSign());
    EXPECT_EQ(inOrder, QStringList({ComputeUserSign(), SignA, newSign}));
}

TEST_F(ContactStoreTest, RenameGroupMovesOnlyThatGroup)
{
    TContactRecord colleague = Contact(SignA);
    colleague.SetGroupName(QStringLiteral("Colleagues"));
    TContactRecord blocked = Contact(QStringLiteral("cccccccccccccccccccccccccccccccc"));
    blocked.SetGroupName(BlacklistGroupName);
    ASSERT_TRUE(WriteAll(Tuser::FileName(), ContactFile({Contact(SignB), colleague, blocked,
                                                         Contact(QStringLiteral("dddddddddddddddddddddddddddddddd"))})));
    Tuser users;
    ASSERT_TRUE(users.Load());
    users.RenameGroup(DefaultGroupName, QStringLiteral("同学"));
    users.RenameGroup(QStringLiteral("COLLEAGUES"), DefaultGroupName);

    QStringList groups;
    for (const TContactRecord& record : users.AllRecords())
        groups.append(record.GroupName());
    EXPECT_EQ(groups, QStringList({QStringLiteral("同学"), DefaultGroupName, BlacklistGroupName, QStringLiteral("同学")}));
}

TEST_F(ContactStoreTest, ChangesReachTheDiskWithoutAnOrderlyExit)
{
    ASSERT_EQ(Tuser().CreateIfMissing(LocalAddress, LocalHostName), Tuser::TCreateResult::Created);
    Tuser users;
    ASSERT_TRUE(users.Load());
    ASSERT_TRUE(users.Add(SignA));
    EXPECT_TRUE(testsupport::WaitFor([] { return ReadAll(Tuser::FileName()).size() == 23 + 2 * 1160; }));

    TContactRecord friendRecord;
    ASSERT_TRUE(users.Get(SignA, friendRecord));
    friendRecord.SetNickName(QStringLiteral("老王"));
    ASSERT_TRUE(users.Update(friendRecord));
    EXPECT_TRUE(testsupport::WaitFor([&] { return ReadAll(Tuser::FileName()).mid(23 + 1160) == friendRecord.Bytes(); }));
}

TEST_F(ContactStoreTest, ModifyChangesOneRecordAndKeepsItsSign)
{
    ASSERT_TRUE(WriteAll(Tuser::FileName(), ContactFile({Contact(SignB), Contact(SignA)})));
    Tuser users;
    ASSERT_TRUE(users.Load());
    EXPECT_TRUE(users.Modify(SignA.toUpper(), [](TContactRecord& record) {
        record.SetStatus(StatusAway);
        record.SetUserSign(QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"));
    }));
    TContactRecord changed;
    ASSERT_TRUE(users.Get(SignA, changed));
    EXPECT_EQ(changed.Status(), StatusAway);
    EXPECT_FALSE(users.Modify(QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"), [](TContactRecord&) {}));
}

TEST_F(ContactStoreTest, AChangeStillDueIsWrittenWhenTheStoreCloses)
{
    ASSERT_EQ(Tuser().CreateIfMissing(LocalAddress, LocalHostName), Tuser::TCreateResult::Created);
    {
        Tuser users;
        ASSERT_TRUE(users.Load());
        ASSERT_TRUE(users.Add(SignA));
    }
    Tuser again;
    ASSERT_TRUE(again.Load());
    EXPECT_TRUE(again.Exists(SignA));
}

TEST_F(ContactStoreTest, SaveNeverWritesOverAFileItDidNotLoad)
{
    const QByteArray existing = ContactFile({Contact(SignB), Contact(SignA)});
    ASSERT_TRUE(WriteAll(Tuser::FileName(), existing));
    Tuser users; // never loaded
    users.Add(QStringLiteral("cccccccccccccccccccccccccccccccc"));
    ASSERT_TRUE(users.Save());
    const QStringList aside = KeptAside(Tuser::FileName());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadAll(QFileInfo(Tuser::FileName()).dir().filePath(aside[0])), existing);
    EXPECT_EQ(ReadAll(Tuser::FileName()).size(), 23 + 1160);
}

// A stream of changes (a flood of presence, a sweep's answers) must not become a stream of
// whole-file rewrites: runs of the saver are at least its interval apart.
TEST(DelayedSaver, RunsAtMostOncePerIntervalHoweverManyChangesArrive)
{
    std::atomic<int> runs{0};
    {
        TDelayedSaver saver([&] { ++runs; }, std::chrono::milliseconds(5), std::chrono::milliseconds(400));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (std::chrono::steady_clock::now() < end) {
            saver.Schedule();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GE(runs, 1) << "changes are written while they keep coming";
        EXPECT_LE(runs, 3) << "one second of changes: at most three runs 400 ms apart";
    }
    EXPECT_GE(runs, 2) << "the change still due is written when the saver ends";
}
