/*
 * Exercises the chat history store Tchat against its file on disk, which holds a 23-byte header
 * followed by fixed 3983-byte records, as the size checks show. Messages reach the file as they
 * are added. Tests reload the file in a second Tchat and compare records with handles cleared,
 * since each load assigns its own handles. Cases cover truncation, invalid times, recent-contact
 * order, in-place read marking, contact deletion, files of the wrong kind or with a partial tail,
 * concurrent adds, and a child process killed right after an add.
 */
#include "store/chat_store.h"
#include "store/store_header.h"
#include "store_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <thread>

namespace {

// A 32-digit lowercase hex sign, zero-padded: 1 gives 31 zeros and then 1.
QString SignOf(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

// Builds file bytes by hand, the header for the given kind followed by each record's bytes, so
// Load can be fed files the store would not write itself.
QByteArray HistoryBytes(const QList<TChatRecord>& records, TStoreKind kind = TStoreKind::Messages)
{
    QByteArray bytes = StoreHeaderBytes(kind);
    for (const TChatRecord& record : records)
        bytes += record.Bytes();
    return bytes;
}

// A record built directly rather than from an Entry, with a fixed time value.
TChatRecord Message(const QString& sign, const QString& text)
{
    TChatRecord record;
    record.SetUserSign(sign);
    record.SetText(text);
    record.SetTimeDays(45356.25);
    return record;
}

// The same records with their run-time handles cleared, for comparing across runs.
QList<TChatRecord> WithoutHandles(QList<TChatRecord> records)
{
    for (TChatRecord& record : records)
        record.SetHandle(0);
    return records;
}

// Started as a child of the crash test, the test program adds one message to the history in
// the given home folder and kills itself before any orderly exit.
const char* const CrashHomeVariable = "TELMIR_STORE_CRASH_HOME";

// Runs in every process of this test binary but acts only in the child started by
// MessageAddedBeforeSigkillIsInTheFile, which sets the variable to the parent's test home.
class CrashHelper : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString home = qEnvironmentVariable(CrashHomeVariable);
        if (home.isEmpty())
            return;
        // Points the store at the home and user folder that the parent then loads from.
        HomeFolder = home;
        UserFolderName = QStringLiteral("127.0.0.1");
        Tchat chats;
        chats.Load();
        chats.AddMessage(Entry(SignOf(1), QStringLiteral("在吗？"), false, false));
        // SIGKILL cannot be caught, so no destructor or save runs and only what AddMessage already
        // wrote survives.
        std::raise(SIGKILL);
    }
};
::testing::Environment* const crashHelper = ::testing::AddGlobalTestEnvironment(new CrashHelper);

} // namespace

class ChatStoreTest : public StoreFixture {};

TEST_F(ChatStoreTest, MessagesAreOnDiskAsSoonAsTheyAreAdded)
{
    Tchat chats;
    ASSERT_TRUE(chats.Load());
    ASSERT_TRUE(chats.AddMessage(Entry(SignOf(1), QStringLiteral("你好"), true, true)));
    ASSERT_TRUE(chats.AddMessage(Entry(SignOf(2), QStringLiteral("hello <b>&amp;</b>"), false, false)));
    const QByteArray appended = ReadAll(Tchat::FileName());
    // Two appended records: 23 + 2 * 3983 = 7989 bytes.
    ASSERT_EQ(appended.size(), 23 + 2 * 3983);
    ASSERT_TRUE(chats.Save());
    EXPECT_EQ(ReadAll(Tchat::FileName()), appended); // appending wrote what a full save writes

    const QList<TChatRecord> records = chats.AllRecords();
    EXPECT_EQ(records[0].UserSign(), SignOf(1));
    EXPECT_EQ(records[0].Text(), QStringLiteral("你好"));
    EXPECT_TRUE(records[0].Outgoing());
    EXPECT_TRUE(records[0].Read());
    EXPECT_EQ(records[0].Time(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(records[1].UserSign(), SignOf(2));
    EXPECT_EQ(records[1].Text(), QStringLiteral("hello <b>&amp;</b>"));
    EXPECT_FALSE(records[1].Outgoing());
    EXPECT_FALSE(records[1].Read());
    // Handles must differ within one run, because Contains and UpdateMessage look records up by
    // them.
    EXPECT_NE(records[0].Handle(), records[1].Handle());

    Tchat again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(WithoutHandles(again.AllRecords()), WithoutHandles(records));
}

TEST_F(ChatStoreTest, LongMessageIsStoredWithItsFirst1968Characters)
{
    QString text;
    // 3000 characters cycling through a to z; only the first 1968 survive a save and reload.
    for (int i = 0; i < 3000; ++i)
        text.append(QChar(u'a' + i % 26));
    Tchat chats;
    ASSERT_TRUE(chats.Load());
    ASSERT_TRUE(chats.AddMessage(Entry(SignOf(1), text, false, true)));
    Tchat again;
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.AllRecords()[0].Text(), text.left(1968));
}

TEST_F(ChatStoreTest, MessageWithoutAValidTimeStoresNothing)
{
    Tchat chats;
    ASSERT_TRUE(chats.Load());
    telmir::HistoryMessage timeless = Entry(SignOf(1), QStringLiteral("x"), false, false);
    timeless.time = QDateTime();
    EXPECT_FALSE(chats.AddMessage(timeless));
    // Append reports the refusal with handle 0.
    EXPECT_EQ(chats.Append(timeless), 0u);
    EXPECT_EQ(chats.Count(), 0);
    EXPECT_EQ(ReadAll(Tchat::FileName()).size(), 0) << "nothing reached the file either";
}

TEST_F(ChatStoreTest, RecentSignsAreTheTwentyMostRecentOnceEach)
{
    Tchat chats;
    // No Load first: adding still succeeds on a store that was never loaded.
    for (int n = 0; n < 25; ++n)
        ASSERT_TRUE(chats.AddMessage(Entry(SignOf(n), QStringLiteral("m"), false, true)));
    ASSERT_TRUE(chats.AddMessage(Entry(SignOf(24).toUpper(), QStringLiteral("m"), true, true)));
    ASSERT_TRUE(chats.AddMessage(Entry(SignOf(3), QStringLiteral("m"), false, true)));

    // Worked list: signs 3 and 24 were added last, so they come newest first, then 23 down to 6
    // with 3 skipped as already listed, 20 in all; signs 0 to 5 fall off.
    QStringList expected{SignOf(3), SignOf(24).toUpper()};
    for (int n = 23; expected.size() < 20; --n)
        if (n != 3)
            expected.append(SignOf(n));
    EXPECT_EQ(chats.RecentSigns(), expected);
}

TEST_F(ChatStoreTest, MarkingReadRewritesTheRecordInPlace)
{
    Tchat chats;
    ASSERT_TRUE(chats.Load());
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(chats.AddMessage(Entry(SignOf(1), QString::fromLatin1(text), false, false)));
    ASSERT_TRUE(chats.AddMessage(Entry(SignOf(2), QStringLiteral("other"), false, false)));

    // Index 1 holds "two"; marking it read through UpdateMessage first means MarkReadFrom then
    // changes only "one" and "three".
    TChatRecord second = chats.AllRecords()[1];
    ASSERT_TRUE(chats.Contains(second.Handle()));
    second.SetRead(true);
    EXPECT_TRUE(chats.UpdateMessage(second));
    const QList<TChatRecord> marked = chats.MarkReadFrom(SignOf(1).toUpper());
    ASSERT_EQ(marked.size(), 2);
    EXPECT_EQ(marked[0].Text(), QStringLiteral("one"));
    EXPECT_EQ(marked[1].Text(), QStringLiteral("three"));

    Tchat again;
    ASSERT_TRUE(again.Load());
    QList<bool> read;
    for (const TChatRecord& record : again.AllRecords())
        read.append(record.Read());
    // In file order the three records from sign 1 are read and "other" from sign 2 is not.
    EXPECT_EQ(read, QList<bool>({true, true, true, false}));

    TChatRecord gone = second;
    // A handle that no record has; both lookups must refuse it.
    gone.SetHandle(0xfffffff0);
    EXPECT_FALSE(chats.Contains(gone.Handle()));
    EXPECT_FALSE(chats.UpdateMessage(gone));
}

TEST_F(ChatStoreTest, DeleteContactRemovesBothDirectionsAndNothingElse)
{
    Tchat chats;
    ASSERT_TRUE(chats.Load());
    chats.AddMessage(Entry(SignOf(1), QStringLiteral("in"), false, true));
    chats.AddMessage(Entry(SignOf(2), QStringLiteral("keep"), false, true));
    chats.AddMessage(Entry(SignOf(1).toUpper(), QStringLiteral("out"), true, true));
    // Both the incoming and the outgoing record for sign 1 go, while sign 2's record stays in
    // memory and on disk.
    EXPECT_TRUE(chats.DeleteContact(SignOf(1)));
    ASSERT_EQ(chats.Count(), 1);
    EXPECT_EQ(chats.AllRecords()[0].Text(), QStringLiteral("keep"));
    EXPECT_TRUE(chats.MessagesWith(SignOf(1)).isEmpty());

    Tchat again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(WithoutHandles(again.AllRecords()), WithoutHandles(chats.AllRecords()));
}

TEST_F(ChatStoreTest, AContactStoreIsNotLoadedAsAHistoryAndIsKeptAside)
{
    // Valid records under a Contacts header: Load must refuse the whole file rather than read them
    // as messages.
    const QByteArray contacts = HistoryBytes({Message(SignOf(1), QStringLiteral("x"))}, TStoreKind::Contacts);
    ASSERT_TRUE(WriteAll(Tchat::FileName(), contacts));
    Tchat chats;
    EXPECT_FALSE(chats.Load());
    EXPECT_EQ(chats.Count(), 0);
    const QStringList aside = KeptAside(Tchat::FileName());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadAll(QFileInfo(Tchat::FileName()).dir().filePath(aside[0])), contacts);

    ASSERT_TRUE(chats.AddMessage(Entry(SignOf(2), QStringLiteral("new"), false, false)));
    // The next add starts a fresh history: one header and one record.
    EXPECT_EQ(ReadAll(Tchat::FileName()).size(), 23 + 3983);
}

TEST_F(ChatStoreTest, PartialTrailingRecordIsSkippedAndTheNextAppendStaysAligned)
{
    const QList<TChatRecord> stored{Message(SignOf(1), QStringLiteral("a")), Message(SignOf(2), QStringLiteral("b"))};
    // 1000 stray bytes, less than one record, after two whole records.
    ASSERT_TRUE(WriteAll(Tchat::FileName(), HistoryBytes(stored) + QByteArray(1000, '\x55')));
    Tchat chats;
    ASSERT_TRUE(chats.Load());
    ASSERT_EQ(chats.Count(), 2);
    ASSERT_TRUE(chats.AddMessage(Entry(SignOf(3), QStringLiteral("c"), false, false)));
    // Three whole records: the append replaced the partial tail instead of following it.
    EXPECT_EQ(ReadAll(Tchat::FileName()).size(), 23 + 3 * 3983);

    Tchat again;
    ASSERT_TRUE(again.Load());
    QStringList texts;
    for (const TChatRecord& record : again.AllRecords())
        texts.append(record.Text());
    EXPECT_EQ(texts, QStringList({"a", "b", "c"}));
}

TEST_F(ChatStoreTest, SaveRewritesAFileThatNoLongerMatches)
{
    Tchat chats;
    ASSERT_TRUE(chats.Load());
    chats.AddMessage(Entry(SignOf(1), QStringLiteral("a"), false, false));
    chats.AddMessage(Entry(SignOf(1), QStringLiteral("b"), false, false));
    const QByteArray full = ReadAll(Tchat::FileName());
    // Cuts the file back to the header and the first record; Save must notice the mismatch and
    // write both records again.
    ASSERT_TRUE(WriteAll(Tchat::FileName(), full.left(23 + 3983)));
    ASSERT_TRUE(chats.Save());
    EXPECT_EQ(ReadAll(Tchat::FileName()), full);
}

TEST_F(ChatStoreTest, ClearedHistoryNeverWritesOverTheFile)
{
    Tchat chats;
    ASSERT_TRUE(chats.Load());
    chats.AddMessage(Entry(SignOf(1), QStringLiteral("kept"), false, false));
    const QByteArray before = ReadAll(Tchat::FileName());
    chats.Clear();
    // After Clear, adds stay in memory and the file keeps its earlier bytes until Save, which
    // moves the old file aside.
    chats.AddMessage(Entry(SignOf(2), QStringLiteral("memory only"), false, false));
    EXPECT_EQ(ReadAll(Tchat::FileName()), before);
    ASSERT_TRUE(chats.Save());
    ASSERT_EQ(KeptAside(Tchat::FileName()).size(), 1);
}

TEST_F(ChatStoreTest, MessagesAddedFromTwoThreadsAllReachTheFile)
{
    Tchat chats;
    ASSERT_TRUE(chats.Load());
    auto addMany = [&chats](int sign) {
        for (int n = 0; n < 150; ++n)
            chats.AddMessage(Entry(SignOf(sign), QString::number(n), false, n % 2 == 0));
    };
    // A second thread adds 150 messages from sign 1 while this thread adds 150 from sign 2 and
    // marks sign 1's as read; the reload must find all 300 and match memory exactly.
    std::thread analyzer(addMany, 1);
    addMany(2);
    chats.MarkReadFrom(SignOf(1));
    analyzer.join();

    Tchat again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(WithoutHandles(again.AllRecords()), WithoutHandles(chats.AllRecords()));
    EXPECT_EQ(again.MessagesWith(SignOf(1)).size(), 150);
    EXPECT_EQ(again.MessagesWith(SignOf(2)).size(), 150);
}

TEST_F(ChatStoreTest, MessageAddedBeforeSigkillIsInTheFile)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CrashHomeVariable), Home(QString()));
    child.setProcessEnvironment(environment);
    // The filter only narrows which tests the child would run; the helper environment kills it
    // during setup, before any test.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StoreHeader.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // CrashExit confirms the kill, and the child's stderr is printed if it exited any other way.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().constData();

    Tchat chats;
    ASSERT_TRUE(chats.Load());
    ASSERT_EQ(chats.Count(), 1);
    EXPECT_EQ(chats.AllRecords()[0].Text(), QStringLiteral("在吗？"));
    EXPECT_EQ(chats.AllRecords()[0].UserSign(), SignOf(1));
}
