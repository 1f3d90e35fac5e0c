/*
 * Tests HistoryStore, which keeps chat messages as fixed-size records after a store header. Each
 * added message is appended to the file at once, and later changes rewrite single records in
 * place. Tests build files with historyBytes, run the store, and then reload it with a second
 * HistoryStore to compare what reached the disk. The per-contact page queries are checked against
 * a walk of all records. One test starts this same program as a child process: a global test
 * environment makes the child add a message and kill itself.
 */
#include "store/history_store.h"
#include "store/store_header.h"
#include "store_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <thread>

namespace telmir {

namespace {

// Gives a 32-character sign: n in lower-case hex, zero-padded on the left.
QString signOf(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

// Concatenates the header for the given kind with each record's raw bytes, to write exact history
// files.
QByteArray historyBytes(const QList<HistoryRecord>& records, StoreKind kind = StoreKind::Messages)
{
    QByteArray bytes = storeHeaderBytes(kind);
    for (const HistoryRecord& record : records)
        bytes += record.bytes();
    return bytes;
}

// Builds a record with a fixed time value, so records written by different tests compare equal
// byte for byte.
HistoryRecord Message(const QString& sign, const QString& text)
{
    HistoryRecord record;
    record.setUserSign(sign);
    record.setText(text);
    record.setTimeDays(45356.25);
    return record;
}

// The same records with their run-time handles cleared, for comparing across runs.
QList<HistoryRecord> withoutHandles(QList<HistoryRecord> records)
{
    for (HistoryRecord& record : records)
        record.setHandle(0);
    return records;
}

// Started as a child of the crash test, the test program adds one message to the history in
// the given home folder and kills itself before any orderly exit.
const char* const CrashHomeVariable = "TELMIR_STORE_CRASH_HOME";

// Registered as a global environment, so SetUp runs before any test in every run of this program.
// When the variable is empty it returns at once. When it is set, it points the store at that home,
// adds one message and raises SIGKILL. No destructor or orderly exit then runs after addMessage
// returns.
class CrashHelper : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString home = qEnvironmentVariable(CrashHomeVariable);
        if (home.isEmpty())
            return;
        homeFolder = home;
        userFolderName = QStringLiteral("127.0.0.1");
        HistoryStore chats;
        chats.load();
        chats.addMessage(entry(signOf(1), QStringLiteral("在吗？"), false, false));
        std::raise(SIGKILL);
    }
};
::testing::Environment* const crashHelper = ::testing::AddGlobalTestEnvironment(new CrashHelper);

} // namespace

class ChatStoreTest : public StoreFixture { };

TEST_F(ChatStoreTest, MessagesAreOnDiskAsSoonAsTheyAreAdded)
{
    HistoryStore chats;
    ASSERT_TRUE(chats.load());
    ASSERT_TRUE(chats.addMessage(entry(signOf(1), QStringLiteral("你好"), true, true)));
    ASSERT_TRUE(chats.addMessage(entry(signOf(2), QStringLiteral("hello <b>&amp;</b>"), false, false)));
    const QByteArray appended = readAll(HistoryStore::fileName());
    // Each message adds one 3983-byte record after the 23-byte header, so two give 23 + 2 * 3983 =
    // 7989 bytes.
    ASSERT_EQ(appended.size(), 23 + 2 * 3983);
    ASSERT_TRUE(chats.save());
    EXPECT_EQ(readAll(HistoryStore::fileName()), appended); // appending wrote what a full save writes

    const QList<HistoryRecord> records = chats.allRecords();
    EXPECT_EQ(records[0].userSign(), signOf(1));
    EXPECT_EQ(records[0].text(), QStringLiteral("你好"));
    EXPECT_TRUE(records[0].outgoing());
    EXPECT_TRUE(records[0].read());
    EXPECT_EQ(records[0].time(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(records[1].userSign(), signOf(2));
    EXPECT_EQ(records[1].text(), QStringLiteral("hello <b>&amp;</b>"));
    EXPECT_FALSE(records[1].outgoing());
    EXPECT_FALSE(records[1].read());
    // Handles are assigned at run time and differ per record. They are cleared before comparing
    // with a reloaded store, which assigns its own handles.
    EXPECT_NE(records[0].handle(), records[1].handle());

    HistoryStore again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(withoutHandles(again.allRecords()), withoutHandles(records));
}

TEST_F(ChatStoreTest, LongMessageIsStoredWithItsFirst1968Characters)
{
    QString text;
    // The text cycles through a to z for 3000 characters. Only the first 1968 survive the round
    // trip through the record.
    for (int i = 0; i < 3000; ++i)
        text.append(QChar(u'a' + i % 26));
    HistoryStore chats;
    ASSERT_TRUE(chats.load());
    ASSERT_TRUE(chats.addMessage(entry(signOf(1), text, false, true)));
    HistoryStore again;
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.count(), 1);
    EXPECT_EQ(again.allRecords()[0].text(), text.left(1968));
}

TEST_F(ChatStoreTest, MessageWithoutAValidTimeStoresNothing)
{
    HistoryStore chats;
    ASSERT_TRUE(chats.load());
    telmir::HistoryMessage timeless = entry(signOf(1), QStringLiteral("x"), false, false);
    timeless.time = QDateTime();
    // A message with no valid time is refused by both addMessage and append. append reports the
    // refusal as handle 0, and neither call leaves anything in memory or in the file.
    EXPECT_FALSE(chats.addMessage(timeless));
    EXPECT_EQ(chats.append(timeless), 0u);
    EXPECT_EQ(chats.count(), 0);
    EXPECT_EQ(readAll(HistoryStore::fileName()).size(), 0) << "nothing reached the file either";
}

TEST_F(ChatStoreTest, RecentSignsAreTheTwentyMostRecentOnceEach)
{
    HistoryStore chats;
    for (int n = 0; n < 25; ++n)
        ASSERT_TRUE(chats.addMessage(entry(signOf(n), QStringLiteral("m"), false, true)));
    ASSERT_TRUE(chats.addMessage(entry(signOf(24).toUpper(), QStringLiteral("m"), true, true)));
    ASSERT_TRUE(chats.addMessage(entry(signOf(3), QStringLiteral("m"), false, true)));

    // The newest sign comes first. A repeated sign appears once, at its latest position and in its
    // latest spelling, so signOf(24) shows in upper case. After signOf(3) and signOf(24), the list
    // runs down from 23, skipping 3, to 20 entries. It therefore ends at signOf(6).
    QStringList expected {signOf(3), signOf(24).toUpper()};
    for (int n = 23; expected.size() < 20; --n)
        if (n != 3)
            expected.append(signOf(n));
    EXPECT_EQ(chats.recentSigns(), expected);
}

TEST_F(ChatStoreTest, MarkingReadRewritesTheRecordInPlace)
{
    HistoryStore chats;
    ASSERT_TRUE(chats.load());
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(chats.addMessage(entry(signOf(1), QString::fromLatin1(text), false, false)));
    ASSERT_TRUE(chats.addMessage(entry(signOf(2), QStringLiteral("other"), false, false)));

    HistoryRecord second = chats.allRecords()[1];
    ASSERT_TRUE(chats.contains(second.handle()));
    second.setRead(true);
    // Marking the second record read first means markReadFrom returns only the messages it
    // changed: "one" and "three". signOf(2)'s "other" stays unread.
    EXPECT_TRUE(chats.updateMessage(second));
    const QList<HistoryRecord> marked = chats.markReadFrom(signOf(1).toUpper());
    ASSERT_EQ(marked.size(), 2);
    EXPECT_EQ(marked[0].text(), QStringLiteral("one"));
    EXPECT_EQ(marked[1].text(), QStringLiteral("three"));

    HistoryStore again;
    ASSERT_TRUE(again.load());
    QList<bool> read;
    for (const HistoryRecord& record : again.allRecords())
        read.append(record.read());
    EXPECT_EQ(read, QList<bool>({true, true, true, false}));

    HistoryRecord gone = second;
    // 0xfffffff0 is simply a handle this store never issued, so updateMessage must refuse it.
    gone.setHandle(0xfffffff0);
    EXPECT_FALSE(chats.contains(gone.handle()));
    EXPECT_FALSE(chats.updateMessage(gone));
}

TEST_F(ChatStoreTest, DeleteContactRemovesBothDirectionsAndNothingElse)
{
    HistoryStore chats;
    ASSERT_TRUE(chats.load());
    chats.addMessage(entry(signOf(1), QStringLiteral("in"), false, true));
    chats.addMessage(entry(signOf(2), QStringLiteral("keep"), false, true));
    chats.addMessage(entry(signOf(1).toUpper(), QStringLiteral("out"), true, true));
    // Messages in both directions are removed, and the sign matches without regard to case, so
    // "out", stored under the upper-case sign, goes too.
    EXPECT_TRUE(chats.deleteContact(signOf(1)));
    ASSERT_EQ(chats.count(), 1);
    EXPECT_EQ(chats.allRecords()[0].text(), QStringLiteral("keep"));
    EXPECT_TRUE(chats.messagesWith(signOf(1)).isEmpty());

    HistoryStore again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(withoutHandles(again.allRecords()), withoutHandles(chats.allRecords()));
}

TEST_F(ChatStoreTest, AContactStoreIsNotLoadedAsAHistoryAndIsKeptAside)
{
    // The records are valid history records, but the header says contacts. The file is rejected
    // and kept aside as it was, and the next add starts a new file with one record.
    const QByteArray contacts = historyBytes({Message(signOf(1), QStringLiteral("x"))}, StoreKind::Contacts);
    ASSERT_TRUE(writeAll(HistoryStore::fileName(), contacts));
    HistoryStore chats;
    EXPECT_FALSE(chats.load());
    EXPECT_EQ(chats.count(), 0);
    const QStringList aside = keptAside(HistoryStore::fileName());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(QFileInfo(HistoryStore::fileName()).dir().filePath(aside[0])), contacts);

    ASSERT_TRUE(chats.addMessage(entry(signOf(2), QStringLiteral("new"), false, false)));
    EXPECT_EQ(readAll(HistoryStore::fileName()).size(), 23 + 3983);
}

TEST_F(ChatStoreTest, PartialTrailingRecordIsSkippedAndTheNextAppendStaysAligned)
{
    const QList<HistoryRecord> stored {Message(signOf(1), QStringLiteral("a")),
                                       Message(signOf(2), QStringLiteral("b"))};
    // The 1000 stray bytes are fewer than one record, so load drops them. The next append starts
    // at 23 + 2 * 3983, which keeps every record at a whole-record offset.
    ASSERT_TRUE(writeAll(HistoryStore::fileName(), historyBytes(stored) + QByteArray(1000, '\x55')));
    HistoryStore chats;
    ASSERT_TRUE(chats.load());
    ASSERT_EQ(chats.count(), 2);
    ASSERT_TRUE(chats.addMessage(entry(signOf(3), QStringLiteral("c"), false, false)));
    EXPECT_EQ(readAll(HistoryStore::fileName()).size(), 23 + 3 * 3983);

    HistoryStore again;
    ASSERT_TRUE(again.load());
    QStringList texts;
    for (const HistoryRecord& record : again.allRecords())
        texts.append(record.text());
    EXPECT_EQ(texts, QStringList({"a", "b", "c"}));
}

TEST_F(ChatStoreTest, SaveRewritesAFileThatNoLongerMatches)
{
    HistoryStore chats;
    ASSERT_TRUE(chats.load());
    chats.addMessage(entry(signOf(1), QStringLiteral("a"), false, false));
    chats.addMessage(entry(signOf(1), QStringLiteral("b"), false, false));
    const QByteArray full = readAll(HistoryStore::fileName());
    // The file is cut back to one record. save sees that the file no longer matches memory and
    // writes the whole history again.
    ASSERT_TRUE(writeAll(HistoryStore::fileName(), full.left(23 + 3983)));
    ASSERT_TRUE(chats.save());
    EXPECT_EQ(readAll(HistoryStore::fileName()), full);
}

TEST_F(ChatStoreTest, ClearedHistoryNeverWritesOverTheFile)
{
    HistoryStore chats;
    ASSERT_TRUE(chats.load());
    chats.addMessage(entry(signOf(1), QStringLiteral("kept"), false, false));
    const QByteArray before = readAll(HistoryStore::fileName());
    // After clear, adds stay in memory and leave the file as it was. Only an explicit save
    // replaces the file, and it keeps the old one aside first.
    chats.clear();
    chats.addMessage(entry(signOf(2), QStringLiteral("memory only"), false, false));
    EXPECT_EQ(readAll(HistoryStore::fileName()), before);
    ASSERT_TRUE(chats.save());
    ASSERT_EQ(keptAside(HistoryStore::fileName()).size(), 1);
}

TEST_F(ChatStoreTest, PagesOfOneContactFollowAppendsDeletionsAndLoading)
{
    // Every step checks the indexed answers against a walk of the whole history.
    const auto expectMatchesWalk = [](const HistoryStore& chats) {
        for (const QString& sign : {signOf(1), signOf(2).toUpper(), signOf(3), signOf(9)}) {
            QList<HistoryRecord> walked;
            for (const HistoryRecord& record : chats.allRecords())
                if (record.hasSign(sign))
                    walked.append(record);
            EXPECT_EQ(chats.countWith(sign), walked.size()) << sign.toStdString();
            EXPECT_EQ(chats.messagesWith(sign), walked);
            for (const auto& [first, count] :
                 {std::pair {0, 10}, {10, 10}, {walked.size() - 3, 10}, {walked.size(), 1}})
                EXPECT_EQ(chats.messagesWith(sign, first, count), walked.mid(first, count)) << first;
        }
    };
    HistoryStore chats;
    ASSERT_TRUE(chats.load());
    // 45 messages cycle over signs 1, 2 and 3, so each sign gets 15. After signOf(2) is deleted
    // and one more message goes to signOf(3), that sign has the 16 checked after reloading.
    for (int n = 0; n < 45; ++n)
        chats.addMessage(entry(signOf(1 + n % 3), QString::number(n), n % 2 == 0, true));
    expectMatchesWalk(chats);
    chats.deleteContact(signOf(2));
    expectMatchesWalk(chats); // positions after the deleted records moved
    chats.addMessage(entry(signOf(3), QStringLiteral("after"), false, false));
    expectMatchesWalk(chats);

    HistoryStore reloaded;
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.countWith(signOf(3)), 16);
    expectMatchesWalk(reloaded);
}

TEST_F(ChatStoreTest, MessagesAddedFromTwoThreadsAllReachTheFile)
{
    HistoryStore chats;
    ASSERT_TRUE(chats.load());
    auto addMany = [&chats](int sign) {
        for (int n = 0; n < 150; ++n)
            chats.addMessage(entry(signOf(sign), QString::number(n), false, n % 2 == 0));
    };
    // One thread and the main thread each add 150 messages for their own sign at the same time.
    // markReadFrom may run while the other thread is still adding, and the file must still end up
    // matching memory.
    std::thread analyzer(addMany, 1);
    addMany(2);
    chats.markReadFrom(signOf(1));
    analyzer.join();

    HistoryStore again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(withoutHandles(again.allRecords()), withoutHandles(chats.allRecords()));
    EXPECT_EQ(again.messagesWith(signOf(1)).size(), 150);
    EXPECT_EQ(again.messagesWith(signOf(2)).size(), 150);
}

TEST_F(ChatStoreTest, MessageAddedBeforeSigkillIsInTheFile)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CrashHomeVariable), Home(QString()));
    child.setProcessEnvironment(environment);
    // The filter names no test of this store, but the child is killed in the environment's SetUp
    // before any test can run. A crash exit is therefore the only result expected.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StoreHeader.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().constData();

    HistoryStore chats;
    // The one message is found although the child never exited normally, so addMessage must have
    // written it to the file before returning.
    ASSERT_TRUE(chats.load());
    ASSERT_EQ(chats.count(), 1);
    EXPECT_EQ(chats.allRecords()[0].text(), QStringLiteral("在吗？"));
    EXPECT_EQ(chats.allRecords()[0].userSign(), signOf(1));
}

} // namespace telmir
