/*
 * Tests the contact store against files built byte by byte. A file is a store header followed by
 * fixed-size records. Each test writes or creates a file, loads it through ContactStore, and then
 * checks the records in memory or the bytes written back. A load refreshes the first record as the
 * local user's own record. Files that are rejected are kept aside, and changes are written later
 * by a DelayedSaver. The last test checks DelayedSaver alone, with no store.
 */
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

namespace telmir {

namespace {

// Builds a store file image as the header bytes for the given kind followed by each record's raw
// bytes in list order. The tests can then write exact files, or compare against what the store
// writes.
QByteArray contactFile(const QList<ContactRecord>& records, StoreKind kind = StoreKind::Contacts)
{
    QByteArray bytes = storeHeaderBytes(kind);
    for (const ContactRecord& record : records)
        bytes += record.bytes();
    return bytes;
}

// Makes a minimal record: the sign, the nickname (empty by default), the default group and a
// status (online by default). All other bytes keep ContactRecord's defaults.
ContactRecord Contact(const QString& sign, const QString& nick = QString(), int status = StatusOnline)
{
    ContactRecord record;
    record.setUserSign(sign);
    record.setNickName(nick);
    record.setGroupName(defaultGroupName);
    record.setStatus(status);
    return record;
}

const QString SignA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString SignB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

} // namespace

// Adds no members. The tests rely on StoreFixture's helpers such as readAll, writeAll, Home and
// keptAside.
class ContactStoreTest : public StoreFixture { };

TEST_F(ContactStoreTest, FirstRunCreatesTheOwnRecordOnce)
{
    ContactStore users;
    EXPECT_EQ(users.createIfMissing(localAddress, localHostName), ContactStore::CreateResult::Created);
    const QByteArray file = readAll(ContactStore::fileName());
    // 1183 bytes is one 23-byte header plus one 1160-byte record, the sizes the later tests spell
    // out as 23 + n * 1160.
    ASSERT_EQ(file.size(), 1183);
    // A second create must neither add a record nor rewrite the file, so the bytes are compared
    // with the first result.
    EXPECT_EQ(users.createIfMissing(localAddress, localHostName), ContactStore::CreateResult::Exists);
    EXPECT_EQ(readAll(ContactStore::fileName()), file);

    ASSERT_TRUE(users.load());
    ASSERT_EQ(users.count(), 1);
    ContactRecord own;
    ASSERT_TRUE(users.get(ownSign, own));
    EXPECT_EQ(own.userSign(), computeUserSign());
    EXPECT_EQ(own.userId(), localAddress);
    EXPECT_EQ(own.nickName(), QStringLiteral("testpc"));
    EXPECT_EQ(own.groupName(), defaultGroupName);
    EXPECT_EQ(own.status(), StatusOnline);
    EXPECT_EQ(own.lanIp(), localAddress);
    EXPECT_EQ(own.macText(), localMac);
    // The own record's time is set when the record is created, so it must lie within the last
    // minute.
    EXPECT_LT(own.lastDt().secsTo(QDateTime::currentDateTime()), 60);
}

TEST_F(ContactStoreTest, CreateReportsAFolderThatCannotBeMade)
{
    // A plain file is put at the path where the per-address folder would go, so creating that
    // folder must fail.
    ASSERT_TRUE(writeAll(Home(QStringLiteral("UserData/10.0.0.9")), "a file where the folder should be"));
    ContactStore users;
    EXPECT_EQ(users.createIfMissing(QStringLiteral("10.0.0.9"), localHostName), ContactStore::CreateResult::Failed);
}

TEST_F(ContactStoreTest, LoadRefreshesTheOwnRecordAndMarksEveryoneElseOffline)
{
    // The first record in the file is taken as the own record, whatever sign it holds. Its sign,
    // status, LAN address and MAC are replaced on load, while its nickname "me" survives.
    ContactRecord staleOwn = Contact(QStringLiteral("0000000000000000000000000000000f"), QStringLiteral("me"),
                                     StatusInvisible);
    staleOwn.setLanIp(QStringLiteral("10.1.1.1"));
    staleOwn.setChatWindow(9);
    ContactRecord other = Contact(SignA, QStringLiteral("a"), StatusOnline);
    other.setChatWindow(5);
    ASSERT_TRUE(writeAll(ContactStore::fileName(), contactFile({staleOwn, other, Contact(SignB)})));

    ContactStore users;
    ASSERT_TRUE(users.load());
    const QList<ContactRecord> records = users.allRecords();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].userSign(), computeUserSign());
    EXPECT_EQ(ownSign, computeUserSign());
    EXPECT_EQ(records[0].status(), StatusOnline);
    EXPECT_EQ(records[0].chatWindow(), 0u);
    EXPECT_EQ(records[0].lanIp(), localAddress);
    EXPECT_EQ(records[0].macText(), localMac);
    EXPECT_EQ(records[0].nickName(), QStringLiteral("me"));
    // Every record after the own one is forced offline, and its chat window is reset to 0,
    // whatever the file held.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(records[i].status(), StatusOffline);
        EXPECT_EQ(records[i].chatWindow(), 0u);
    }
}

TEST_F(ContactStoreTest, SaveAndLoadKeepEveryByteButTheRefreshedFields)
{
    QList<ContactRecord> records;
    // Each record is filled with bytes from a generator seeded with 1234 + i, so the content is
    // random but the same on every run. Only then is the sign set, as i zero-padded to 32 decimal
    // digits; for i = 3 that is 31 zeros and a 3.
    for (int i = 0; i < 4; ++i) {
        QByteArray noise(ContactRecord::Size, '\0');
        QRandomGenerator generator(1234 + i);
        for (char& byte : noise)
            byte = char(generator.bounded(256));
        ContactRecord record;
        record.setBytes(noise);
        record.setUserSign(QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0')));
        records.append(record);
    }
    ASSERT_TRUE(writeAll(ContactStore::fileName(), contactFile(records)));

    // The expected records apply only the refresh that load performs. Record 0 becomes the own
    // record, and the rest go offline. Every chat window is cleared, and every other byte must
    // come back unchanged.
    QList<ContactRecord> expected = records;
    expected[0].setUserSign(computeUserSign());
    expected[0].setLanIp(localAddress);
    expected[0].setMacText(localMac);
    expected[0].setStatus(StatusOnline);
    for (ContactRecord& record : expected) {
        if (&record != &expected[0])
            record.setStatus(StatusOffline);
        record.setChatWindow(0);
    }
    {
        ContactStore users;
        ASSERT_TRUE(users.load());
        ASSERT_TRUE(users.save());
    }
    EXPECT_EQ(readAll(ContactStore::fileName()), contactFile(expected));

    // A second load of the saved file must give exactly the expected records. The refresh is thus
    // stable when applied to its own output.
    ContactStore again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.allRecords(), expected);
}

// One header mutation: a label for the trace, a function that edits the file bytes in place, and
// whether load should still accept the result.
struct HeaderCase {
    const char* name;
    std::function<void(QByteArray&)> change;
    bool loads;
};

TEST_F(ContactStoreTest, HeaderVariants)
{
    // The tag occupies bytes 1 to 6 and is matched without regard to case. The kind is a
    // little-endian 16-bit value at offset 17, and the version a little-endian 32-bit value at
    // offset 19. A 20-byte file cannot hold the 23-byte header.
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
        // The user folder is removed for each case, so copies kept aside by an earlier case do not
        // change the count checked below.
        QDir(userFolder()).removeRecursively();
        QByteArray file = contactFile(
            {Contact(SignB, QStringLiteral("own")), Contact(SignA, QStringLiteral("friend"))});
        c.change(file);
        ASSERT_TRUE(writeAll(ContactStore::fileName(), file));

        ContactStore users;
        EXPECT_EQ(users.load(), c.loads);
        if (c.loads) {
            EXPECT_EQ(users.count(), 2);
            EXPECT_TRUE(users.exists(SignA));
            EXPECT_TRUE(keptAside(ContactStore::fileName()).isEmpty());
            continue;
        }
        // The file is kept as it was, and the store starts with a fresh own record.
        const QStringList aside = keptAside(ContactStore::fileName());
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(QFileInfo(ContactStore::fileName()).dir().filePath(aside[0])), file);
        EXPECT_EQ(users.count(), 1);
        EXPECT_FALSE(users.exists(SignA));
        EXPECT_TRUE(users.exists(computeUserSign()));
        EXPECT_EQ(readAll(ContactStore::fileName()).size(), 1183);
    }
}

TEST_F(ContactStoreTest, PartialTrailingRecordIsSkippedAndTheFileRepaired)
{
    // The 700 trailing bytes are fewer than one 1160-byte record, so load keeps the two whole
    // records. It then truncates the file to 23 + 2 * 1160 = 2343 bytes.
    ASSERT_TRUE(
        writeAll(ContactStore::fileName(), contactFile({Contact(SignB), Contact(SignA)}) + QByteArray(700, 'x')));
    ContactStore users;
    EXPECT_TRUE(users.load());
    EXPECT_EQ(users.count(), 2);
    EXPECT_EQ(readAll(ContactStore::fileName()).size(), 23 + 2 * 1160);
}

TEST_F(ContactStoreTest, HeaderWithoutRecordsGetsAFreshOwnRecord)
{
    // A valid header with no records still loads, and a new own record is created for the local
    // user.
    ASSERT_TRUE(writeAll(ContactStore::fileName(), storeHeaderBytes(StoreKind::Contacts)));
    ContactStore users;
    EXPECT_TRUE(users.load());
    ASSERT_EQ(users.count(), 1);
    EXPECT_EQ(ownSign, computeUserSign());
}

TEST_F(ContactStoreTest, MissingFileGivesAnEmptyStoreWithoutIdentity)
{
    // With no file at all, load succeeds with nothing in it, and no own sign is set.
    ContactStore users;
    EXPECT_TRUE(users.load());
    EXPECT_EQ(users.count(), 0);
    EXPECT_TRUE(ownSign.isEmpty());
}

TEST_F(ContactStoreTest, RecordOperations)
{
    ASSERT_TRUE(writeAll(ContactStore::fileName(),
                         contactFile({Contact(SignB), Contact(SignA, QStringLiteral("first")),
                                      Contact(SignA, QStringLiteral("second"))})));
    ContactStore users;
    ASSERT_TRUE(users.load());
    ContactRecord found;
    // Lookups ignore the case of the sign. When two records share a sign, get returns the later
    // one.
    ASSERT_TRUE(users.get(SignA.toUpper(), found));
    EXPECT_EQ(found.nickName(), QStringLiteral("second")); // the later of two with one sign

    const QString newSign = QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");
    // add refuses a sign already present in any case, and it refuses an empty sign. A new record
    // differs from a default-constructed one only in its sign and its offline status.
    EXPECT_TRUE(users.add(newSign));
    EXPECT_FALSE(users.add(newSign.toLower()));
    EXPECT_FALSE(users.add(QString()));
    ASSERT_EQ(users.count(), 4);
    ContactRecord added;
    ASSERT_TRUE(users.get(newSign, added));
    ContactRecord expected;
    expected.setUserSign(newSign);
    expected.setStatus(StatusOffline);
    EXPECT_EQ(added, expected);

    // A sign longer than a record holds is the same contact as its first 32 characters.
    EXPECT_FALSE(users.add(newSign + QStringLiteral("extra")));
    EXPECT_EQ(users.count(), 4);

    added.setNickName(QStringLiteral("renamed"));
    EXPECT_TRUE(users.update(added));
    ASSERT_TRUE(users.get(newSign, found));
    EXPECT_EQ(found.nickName(), QStringLiteral("renamed"));
    // update never adds anything. A sign that is not present returns false, and the store stays
    // without it.
    EXPECT_FALSE(users.update(Contact(QStringLiteral("dddddddddddddddddddddddddddddddd"))));
    EXPECT_FALSE(users.get(QStringLiteral("dddddddddddddddddddddddddddddddd"), found));

    // remove drops the later of the two SignA records, so the earlier one, nicknamed "first", is
    // what get finds afterwards.
    EXPECT_TRUE(users.remove(SignA));
    ASSERT_TRUE(users.get(SignA, found));
    EXPECT_EQ(found.nickName(), QStringLiteral("first"));
    EXPECT_FALSE(users.remove(QStringLiteral("dddddddddddddddddddddddddddddddd")));
    EXPECT_EQ(users.count(), 3);

    QStringList inOrder;
    for (const ContactRecord& record : users.allRecords())
        inOrder.append(record.userSign());
    // Record order survives the add and the removal. The own record comes first, since it replaced
    // SignB's place in the file.
    EXPECT_EQ(inOrder, QStringList({computeUserSign(), SignA, newSign}));
}

TEST_F(ContactStoreTest, RenameGroupMovesOnlyThatGroup)
{
    ContactRecord colleague = Contact(SignA);
    colleague.setGroupName(QStringLiteral("Colleagues"));
    ContactRecord blocked = Contact(QStringLiteral("cccccccccccccccccccccccccccccccc"));
    blocked.setGroupName(blacklistGroupName);
    ASSERT_TRUE(writeAll(ContactStore::fileName(),
                         contactFile({Contact(SignB), colleague, blocked,
                                      Contact(QStringLiteral("dddddddddddddddddddddddddddddddd"))})));
    ContactStore users;
    ASSERT_TRUE(users.load());
    // The order of the two renames matters. The default group is emptied into 同学 before Colleagues
    // moves into the default group. Renaming the other way round would carry the colleague on into
    // 同学. Group names match without regard to case, and the blacklist is never touched.
    users.renameGroup(defaultGroupName, QStringLiteral("同学"));
    users.renameGroup(QStringLiteral("COLLEAGUES"), defaultGroupName);

    QStringList groups;
    for (const ContactRecord& record : users.allRecords())
        groups.append(record.groupName());
    EXPECT_EQ(groups,
              QStringList({QStringLiteral("同学"), defaultGroupName, blacklistGroupName, QStringLiteral("同学")}));
}

TEST_F(ContactStoreTest, ChangesReachTheDiskWithoutAnOrderlyExit)
{
    // No save is called in this test, so the file can reach its new size only through the store's
    // delayed writer, and waitFor polls until it does.
    ASSERT_EQ(ContactStore().createIfMissing(localAddress, localHostName), ContactStore::CreateResult::Created);
    ContactStore users;
    ASSERT_TRUE(users.load());
    ASSERT_TRUE(users.add(SignA));
    EXPECT_TRUE(testsupport::waitFor([] { return readAll(ContactStore::fileName()).size() == 23 + 2 * 1160; }));

    ContactRecord friendRecord;
    ASSERT_TRUE(users.get(SignA, friendRecord));
    friendRecord.setNickName(QStringLiteral("老王"));
    ASSERT_TRUE(users.update(friendRecord));
    // The friend is the second record, so its bytes start at offset 23 + 1160 = 1183 and run to
    // the end of the file.
    EXPECT_TRUE(
        testsupport::waitFor([&] { return readAll(ContactStore::fileName()).mid(23 + 1160) == friendRecord.bytes(); }));
}

TEST_F(ContactStoreTest, ModifyChangesOneRecordAndKeepsItsSign)
{
    ASSERT_TRUE(writeAll(ContactStore::fileName(), contactFile({Contact(SignB), Contact(SignA)})));
    ContactStore users;
    ASSERT_TRUE(users.load());
    // The lambda also rewrites the sign, but the record stays under SignA. A modify on the new
    // sign finds nothing and returns false.
    EXPECT_TRUE(users.modify(SignA.toUpper(), [](ContactRecord& record) {
        record.setStatus(StatusAway);
        record.setUserSign(QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"));
    }));
    ContactRecord changed;
    ASSERT_TRUE(users.get(SignA, changed));
    EXPECT_EQ(changed.status(), StatusAway);
    EXPECT_FALSE(users.modify(QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"), [](ContactRecord&) {}));
}

TEST_F(ContactStoreTest, AChangeStillDueIsWrittenWhenTheStoreCloses)
{
    // The store is destroyed right after add, before any delayed write can be due. The contact is
    // found on the next load only if the destructor writes what is still pending.
    ASSERT_EQ(ContactStore().createIfMissing(localAddress, localHostName), ContactStore::CreateResult::Created);
    {
        ContactStore users;
        ASSERT_TRUE(users.load());
        ASSERT_TRUE(users.add(SignA));
    }
    ContactStore again;
    ASSERT_TRUE(again.load());
    EXPECT_TRUE(again.exists(SignA));
}

TEST_F(ContactStoreTest, SaveNeverWritesOverAFileItDidNotLoad)
{
    const QByteArray existing = contactFile({Contact(SignB), Contact(SignA)});
    ASSERT_TRUE(writeAll(ContactStore::fileName(), existing));
    // add works on a store that was never loaded, but then the store holds only the added contact
    // and no own record.
    ContactStore users; // never loaded
    users.add(QStringLiteral("cccccccccccccccccccccccccccccccc"));
    // Because this store never loaded the file on disk, save first keeps that file aside
    // unchanged. It then writes one header and the single added record.
    ASSERT_TRUE(users.save());
    const QStringList aside = keptAside(ContactStore::fileName());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(QFileInfo(ContactStore::fileName()).dir().filePath(aside[0])), existing);
    EXPECT_EQ(readAll(ContactStore::fileName()).size(), 23 + 1160);
}

// A stream of changes (a flood of presence, a sweep's answers) must not become a stream of
// whole-file rewrites: runs of the saver are at least its interval apart.
TEST(DelayedSaver, RunsAtMostOncePerIntervalHoweverManyChangesArrive)
{
    std::atomic<int> runs {0};
    {
        // schedule is called about once a millisecond for one second. With a 400 ms interval, at
        // most three runs can start inside that second. The call still due when the saver is
        // destroyed adds at least one more run.
        DelayedSaver saver([&] { ++runs; }, std::chrono::milliseconds(5), std::chrono::milliseconds(400));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (std::chrono::steady_clock::now() < end) {
            saver.schedule();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GE(runs, 1) << "changes are written while they keep coming";
        EXPECT_LE(runs, 3) << "one second of changes: at most three runs 400 ms apart";
    }
    EXPECT_GE(runs, 2) << "the change still due is written when the saver ends";
}

} // namespace telmir
