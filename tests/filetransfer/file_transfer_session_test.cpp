/*
 * Tests FileTransferSession with a sender and a receiver in one process. Two Side objects each
 * have their own contact and history stores, event bus and FileTransferHandler. Each record a side
 * sends goes straight to the other side's handler, or waits in a queue until release. The fixture
 * offers files from a temporary source folder through a sending session, and any event with code
 * 10071 on the receiver's bus builds and starts the receiving session. Tests then accept, refuse,
 * cancel or rewrite held records, and compare folder digests, the notices each session emits and
 * the operation codes each side sent.
 */
#include "codec/message_record.h"
#include "codec/share.h"
#include "core/contact_admission.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/file_transfer_handler.h"
#include "core/handler_values.h"
#include "filetransfer/file_transfer_session.h"
#include "filetransfer/partial_file_info.h"
#include "store/contact_store.h"
#include "store/history_store.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"
#include "transport/stream_channel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telmir {

namespace {

using Session = FileTransferSession;

// One side of a transfer: its own stores, bus and handler. What it sends goes straight to
// the other side's handler, unless the wire is held.
struct Side : CoreSender {
    QString sign;
    ContactStore users;
    HistoryStore chats;
    EventBus events;
    SharedHandlerValues values;
    ContactAdmission admission;
    // Members are built in declaration order, so every member this context refers to must be
    // declared above it.
    HandlerContext context {users, chats, events, *this, values, admission};
    FileTransferHandler handler {context};
    // Set by the fixture once both sides exist; sendToContact follows it unless held, so it must
    // be set before anything is sent.
    Side* other = nullptr;
    // While true, sent records are queued in heldRecords instead of delivered.
    bool held = false;
    QStringList heldRecords;
    // Every record sent, held or not, in order; record() and operations() read from it.
    QStringList sent;

    Side(const QString& own, const QString& peer) : sign(own)
    {
        for (const QString& s : {own, peer}) {
            users.add(s);
            users.modify(s, [](ContactRecord& c) {
                c.setLanIp("127.0.0.1");
                c.setStatus(StatusOnline);
                c.setGroupName(defaultGroupName);
            });
        }
        HandlerValues v;
        v.ownSign = own;
        values.set(v);
        events.setStatus(true);
    }
    // Sends by address are dropped; only sends to a contact are recorded and delivered.
    void sendToAddress(const QString&, const QString&) override { }
    void sendToContact(const QString& record, const QString&) override
    {
        sent.append(record);
        if (held)
            heldRecords.append(record);
        else
            other->handler.analyze(MessageRecord::fromText(record));
    }
    void release()
    {
        held = false;
        // std::exchange takes the whole queue out first, so heldRecords is already empty while its
        // records are delivered in their original order.
        for (const QString& record : std::exchange(heldRecords, {}))
            other->handler.analyze(MessageRecord::fromText(record));
    }
    // A session gets this side as its sender, plus this side's bus, contacts and sign, and the
    // loopback address.
    Session::Environment environment() { return {*this, events, users, sign, QStringLiteral("127.0.0.1")}; }
    MessageRecord record(int index) const { return MessageRecord::fromText(sent.at(index)); }
    // The operation code of each sent record in order. For example, a completed transfer's sender
    // gives {20051, 20056}.
    QList<int> operations() const
    {
        QList<int> result;
        for (const QString& text : sent)
            result.append(MessageRecord::fromText(text).operation());
        return result;
    }
};

// Returns the hex SHA-256 of the contents, or an empty array when the file cannot be opened, so
// two missing files compare equal.
QByteArray digestOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Every file under `folder`, relative, with its digest.
std::map<QString, QByteArray> treeOf(const QString& folder)
{
    std::map<QString, QByteArray> tree;
    // Hidden files are included, so an empty tree really means nothing was written there.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[QDir(folder).relativeFilePath(path)] = digestOf(path);
    }
    return tree;
}

// Creates the parent folders, then writes in 4096-byte blocks. Each byte is char(seed + offset *
// 131 / 7); for example, seed 1 at offset 7 gives char(132). The last block is cut to what
// remains, so 5000 bytes are one full block and 904 bytes.
void writeFile(const QString& path, qint64 size, char seed)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block(4096, 0);
    for (qint64 done = 0; done < size; done += block.size()) {
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(seed + (done + i) * 131 / 7);
        file.write(block.constData(), std::min<qint64>(block.size(), size - done));
    }
}

// A UDP socket on 127.0.0.1 that takes datagrams and never answers.
struct SilentSocket {
    // Created in the member initializer, so the socket exists before the constructor binds it.
    int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    SilentSocket()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 in the zeroed address lets the system choose a free port, which port() reads
        // back.
        EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~SilentSocket() { ::close(socket); }
    int port() const
    {
        sockaddr_in address {};
        socklen_t length = sizeof address;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    // Drains the socket: a non-blocking recv fails once the queue is empty. The count is of
    // datagrams received since the last drain, each read into 64 bytes and counted even if longer.
    int datagramsWaiting() const
    {
        int count = 0;
        char buffer[64];
        while (::recv(socket, buffer, sizeof buffer, 0) >= 0)
            ++count;
        return count;
    }
};

// Runs a receiver and a sender against each other.
class TransferTest : public ::testing::Test {
protected:
    static inline const QString senderSign = QStringLiteral("11111111111111111111111111111111");
    static inline const QString receiverSign = QStringLiteral("22222222222222222222222222222222");
    // Tests change the global settings, through accept and directly, so a copy is restored by the
    // destructor.
    Settings savedSettings = settings;
    // a is always the sender and b the receiver; each is built with its own sign first.
    Side a {senderSign, receiverSign};
    Side b {receiverSign, senderSign};
    QTemporaryDir source;
    QTemporaryDir save;
    QStringList senderNotices;
    QStringList receiverNotices;
    // Built by offer.
    std::unique_ptr<Session> sending;
    // Built by the bus subscription, not by the test, and replaced on each new event with code
    // 10071.
    std::unique_ptr<Session> receiving;
    SubscriptionHandle offers;

    TransferTest()
    {
        a.other = &b;
        b.other = &a;
        // the engine's part: an offer opens the receiving side
        offers = b.events.subscribe(tcCore, {}, [this](const Event& data) {
            // Other events are ignored. Code 10071 builds a fresh receiving session and collects
            // its notices. It then starts the session with the event's key and text and the save
            // folder.
            if (data.code != 10071)
                return;
            receiving = std::make_unique<Session>(b.environment(), Session::Role::Receiver);
            QObject::connect(receiving.get(), &Session::notice,
                             [this](const QString& text) { receiverNotices.append(text); });
            receiving->beginReceiving(data.key, data.text, save.path());
        });
    }
    ~TransferTest() override { settings = savedSettings; }

    // The offer goes straight to b's handler. The wait covers the receiving session appearing
    // either during the send or afterwards.
    void offer(const QStringList& paths)
    {
        sending = std::make_unique<Session>(a.environment(), Session::Role::Sender);
        QObject::connect(sending.get(), &Session::notice, [this](const QString& text) { senderNotices.append(text); });
        ASSERT_TRUE(sending->beginSending(receiverSign, paths));
        ASSERT_TRUE(testsupport::waitFor([&] { return receiving != nullptr; }));
    }
    // Waits up to 60 seconds for both sessions to reach Ended. Both must exist, since both are
    // dereferenced.
    bool bothEnded()
    {
        return testsupport::waitFor(
            [&] { return sending->state() == Session::State::Ended && receiving->state() == Session::State::Ended; },
            std::chrono::seconds(60));
    }
};

} // namespace

TEST_F(TransferTest, SeveralFilesFromDifferentFoldersArriveInTheirSubfolders)
{
    const QString s = source.path();
    writeFile(s + "/top.bin", 300000, 1);
    writeFile(s + "/empty.txt", 0, 2); // zero length: complete at once, the next follows
    writeFile(s + "/dir/sub/deep.dat", 123457, 3);
    writeFile(s + "/dir/b.dat", 5000, 4);
    // 300000 + 0 + 123457 + 5000 = 428457 bytes in four files, which the offer's totals must show.
    ASSERT_NO_FATAL_FAILURE(offer({s + "/dir", s + "/top.bin", s + "/empty.txt"}));

    const MessageRecord sentOffer = a.record(0);
    EXPECT_EQ(sentOffer.operation(), int(Operation::FileOffer));
    EXPECT_EQ(sentOffer.text(u"iSumSize"), "428457");
    EXPECT_EQ(sentOffer.text(u"iListCount"), "4");
    // With a folder among the items the list field is *, whereas a single-file offer sends its
    // name, as the next test shows.
    EXPECT_EQ(sentOffer.text(u"sFileList"), "*");
    EXPECT_EQ(sentOffer.text(u"MyIdentifier"), sending->identifier());

    // Nothing is written, and no port announced, while the user has not decided.
    testsupport::waitFor([] { return false; }, std::chrono::milliseconds(300));
    // After that 300 ms pause, the receiver must still have sent nothing and written nothing, and
    // both sessions must still be waiting.
    EXPECT_TRUE(b.sent.isEmpty());
    EXPECT_TRUE(treeOf(save.path()).empty());
    EXPECT_EQ(receiving->stateText(), "对方正在等待您的确认");
    EXPECT_EQ(sending->stateText(), "等待对方确认接收");

    // percent counts whole files: 25 % after the first of four
    QList<int> senderPercents;
    // The slot runs on every change, so the list may hold several values; only the first is
    // checked.
    QObject::connect(sending.get(), &Session::changed, [&] {
        if (sending->filesCounted() == 1)
            senderPercents.append(sending->percent());
    });
    QTemporaryDir chosen;
    receiving->accept(chosen.path() + "/into");
    // Accepting into a folder also makes it the default save folder, with a trailing slash; this
    // is why the fixture restores settings.
    EXPECT_EQ(settings.defaultSaveDir, chosen.path() + "/into/");
    ASSERT_TRUE(bothEnded());
    // The receiver's first record answers the offer with both identifiers and a listening port.
    const MessageRecord ready = b.record(0);
    EXPECT_EQ(ready.operation(), int(Operation::FileReady));
    EXPECT_EQ(ready.text(u"Identifier"), sending->identifier());
    EXPECT_EQ(ready.text(u"MyIdentifier"), receiving->identifier());
    EXPECT_GT(ready.integer(u"FilePort"), 0);

    std::map<QString, QByteArray> expected = treeOf(s);
    // The digests of the whole tree must match, including the empty file and both subfolders.
    EXPECT_EQ(treeOf(chosen.path() + "/into"), expected);
    EXPECT_TRUE(treeOf(save.path()).empty());
    ASSERT_FALSE(senderPercents.isEmpty());
    EXPECT_EQ(senderPercents.front(), 25);
    EXPECT_EQ(sending->speedText().right(10), "(已完成 100%)");
    const QString folder = QDir::cleanPath(s);
    // 428457 / 1024 = 418.4, shown as 418KB.
    EXPECT_EQ(senderNotices,
              QStringList({" 成功发送目录 <a>" + folder + "</a>(418KB) (4 个文件传送完成，共 4 个文件)"}));
    EXPECT_EQ(receiverNotices,
              QStringList({" 成功接收目录 <a>" + chosen.path() + "/into</a>(418KB) (4 个文件传送完成，共 4 个文件)"}));
    EXPECT_EQ(a.operations(), QList<int>({20051, 20056}));
    EXPECT_EQ(b.operations(), QList<int>({20052, 20053}));

    // destroying ended sessions tells nobody anything
    sending.reset();
    receiving.reset();
    EXPECT_EQ(a.sent.size(), 2);
    EXPECT_EQ(b.sent.size(), 2);
}

TEST_F(TransferTest, AnExistingFileIsNeverReplaced)
{
    writeFile(source.path() + "/a.txt", 70000, 7);
    // A 10-byte file already holds the name the offer uses.
    writeFile(save.path() + "/a.txt", 10, 9);
    const QByteArray mine = digestOf(save.path() + "/a.txt");
    ASSERT_NO_FATAL_FAILURE(offer({source.path() + "/a.txt"}));
    EXPECT_EQ(a.record(0).text(u"sFileList"), "a.txt");
    receiving->accept();
    ASSERT_TRUE(bothEnded());
    EXPECT_EQ(digestOf(save.path() + "/a.txt"), mine);
    // The received copy takes the next free name, and no partial file is left behind.
    EXPECT_EQ(digestOf(save.path() + "/a (1).txt"), digestOf(source.path() + "/a.txt"));
    EXPECT_FALSE(QFileInfo::exists(save.path() + "/a (1).txt.part"));
    // 70000 / 1024 = 68.4, shown as 68KB.
    EXPECT_EQ(senderNotices, QStringList({" 成功发送文件 <a>" + source.path() + "/a.txt</a>(68KB) "}));
}

TEST_F(TransferTest, RefusingOrCancellingEndsBothSidesWithoutWriting)
{
    writeFile(source.path() + "/a.txt", 1000, 7);
    struct Case {
        const char* name;
        bool receiverActs;
        bool holdWire; // the receiver's answers are late
        QString senderNotice;
        QString receiverNotice;
    };
    // mid(1) drops the leading space where a notice starts with its own text.
    const QString file = " 文件 " + source.path() + "/a.txt(1000Byte) ";
    const QString saved = " 文件 " + save.path() + "/a.txt(1000Byte) ";
    const Case cases[] = {
        {"receiver refuses", true, false, " 对方拒绝接收" + file.mid(1), "您拒绝了接收" + saved.mid(1)},
        {"sender cancels", false, false, "您取消了发送" + file.mid(1), " 对方取消了发送" + saved.mid(1)},
        {"receiver refuses late", true, true, " 对方拒绝接收" + file.mid(1), "您拒绝了接收" + saved.mid(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        senderNotices.clear();
        receiverNotices.clear();
        // Without the reset, the wait in offer would pass at once on the previous case's session.
        receiving.reset();
        // In the late case, the receiver's answers are queued until release.
        b.held = c.holdWire;
        ASSERT_NO_FATAL_FAILURE(offer({source.path() + "/a.txt"}));
        (c.receiverActs ? receiving : sending)->cancel();
        // Runs in every case; when nothing was held it only clears the flag.
        b.release(); // a late refusal still reaches the sender
        ASSERT_TRUE(bothEnded()) << receiving->stateText().toStdString();
        EXPECT_EQ(senderNotices, QStringList({c.senderNotice}));
        EXPECT_EQ(receiverNotices, QStringList({c.receiverNotice}));
        EXPECT_TRUE(treeOf(save.path()).empty());
    }
}

TEST_F(TransferTest, ASenderWaitsForItsChannelAndEndsBothSidesWhenNobodyAnswersIt)
{
    writeFile(source.path() + "/a.txt", 5000, 7);
    // Holding the wire lets the test rewrite the receiver's ready record before the sender sees
    // it.
    b.held = true;
    ASSERT_NO_FATAL_FAILURE(offer({source.path() + "/a.txt"}));
    receiving->accept();
    ASSERT_TRUE(testsupport::waitFor([&] { return b.heldRecords.size() == 1; }));
    // the receiver's port as the sender hears it leads to a socket that never answers
    SilentSocket silent;
    const MessageRecord ready = MessageRecord::fromText(b.heldRecords.front());
    // The rewritten record keeps both identifiers but names the silent socket's port.
    b.heldRecords.front() = MessageBuilder(Function::FileTransfer, Operation::FileReady)
                                .set(u"UserSign", receiverSign)
                                .set(u"FilePort", int(silent.port()))
                                .set(u"Identifier", ready.text(u"Identifier"))
                                .set(u"MyIdentifier", ready.text(u"MyIdentifier"))
                                .text();
    b.release();
    // The sender has taken the receiver's identifier from the rewritten record.
    ASSERT_TRUE(testsupport::waitFor([&] { return !sending->peerIdentifier().isEmpty(); }));
    // a receiver that accepts at once (an older one) overtakes a handshake that never completes
    a.handler.analyze(MessageRecord::fromText(MessageBuilder(Function::FileTransfer, Operation::FileAccept)
                                                  .set(u"UserSign", receiverSign)
                                                  .set(u"Identifier", sending->identifier())
                                                  .text()));
    ASSERT_TRUE(bothEnded());
    // Each connection attempt lands as one datagram, so the count must equal ConnectTries.
    EXPECT_EQ(silent.datagramsWaiting(), DatagramChannel::ConnectTries) << "the sender tried again";
    // 5000 / 1024 = 4.9, shown as 4KB.
    const QString file = "文件 " + source.path() + "/a.txt(4KB) ";
    EXPECT_EQ(senderNotices, QStringList({" 无法与对方建立连接，文件传输中止" + file}));
    EXPECT_EQ(receiverNotices, QStringList({" 对方取消了发送文件 " + save.path() + "/a.txt(4KB) "}));
    // After its offer, the sender sent only operation 20055.
    EXPECT_EQ(a.operations(), QList<int>({20051, 20055})) << "no file skipped, no FileDone";
    EXPECT_TRUE(treeOf(save.path()).empty());
}

TEST_F(TransferTest, HostileNamesAndUnacceptedFilesWriteNothing)
{
    writeFile(source.path() + "/a.txt", 5000, 7);
    writeFile(source.path() + "/b.txt", 5000, 8);
    QTemporaryDir outside;
    // Holding b keeps its ready record, and so the port, from the real sender.
    b.held = true; // the real sender never learns the port
    ASSERT_NO_FATAL_FAILURE(offer({source.path() + "/a.txt", source.path() + "/b.txt"}));
    // a waiting offer has no channel: there is no port to send anything to
    testsupport::waitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(b.sent.isEmpty());
    receiving->accept();
    // The accept produces exactly one record, queued but readable through sent.
    ASSERT_TRUE(testsupport::waitFor([&] { return b.sent.size() == 1; }));
    // a peer at the contact's address that skips the protocol, with names of its choosing
    StreamChannel rogue;
    ASSERT_TRUE(rogue.open("127.0.0.1", 0));
    std::atomic<int> failures {0};
    rogue.onSendFailed = [&](StreamChannel&, const QString&) { ++failures; };
    // Connects to the port from the receiver's queued ready record, without any offer of its own.
    rogue.connect("127.0.0.1", std::uint16_t(b.record(0).integer(u"FilePort")));
    ASSERT_TRUE(testsupport::waitFor([&] { return rogue.connected(); }));
    const QString escape = QDir(save.path()).relativeFilePath(outside.path()).replace('/', '\\') + "\\";
    for (const QString& prefix : {escape, QString("c:\\")}) {
        ASSERT_TRUE(rogue.sendFile(source.path() + "/a.txt", prefix));
        ASSERT_TRUE(testsupport::waitFor([&] { return !rogue.sending(); }, std::chrono::seconds(30)));
    }
    // Both sends must fail and write nothing inside or outside the save folder.
    EXPECT_EQ(failures, 2);
    EXPECT_TRUE(treeOf(save.path()).empty());
    EXPECT_TRUE(treeOf(outside.path()).empty());
    EXPECT_EQ(receiverNotices.size(), 2);
}

} // namespace telmir

namespace telmir {

TEST_F(TransferTest, WithResumeOnOnlyThePartOfTheSameFileWrittenInOrderIsKept)
{
    // Turned on before the offer, because the setting is read when the receiving side opens its
    // channel.
    settings.filevention = true; // read when the receiving side opens its channel
    const qint64 size = 500000;
    writeFile(source.path() + "/a.bin", size, 3);
    QFile original(source.path() + "/a.bin");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray sent = original.readAll();
    // Resume positions in the cases are counted in these chunks.
    const qint64 chunk = StreamChannel::DefaultChunkSize;
    const QString partial = save.path() + "/a.bin.part";
    struct Case {
        const char* name;
        std::optional<PartialFileInfo> record; // what an earlier transfer noted
        qint64 partialBytes;                   // its partial file, marked 'k'
        qint64 kept;                           // -1: not resumed, a new file beside it
    };
    // Only whole chunks up to the recorded count are kept. For example, a record of 300 chunks +
    // 100 bytes over a 400-chunk file keeps 300 chunks. A longer file never extends what is kept,
    // and the sign and the size must both match the record.
    const Case cases[] = {
        {"written in order up to a chunk's middle", PartialFileInfo {senderSign, size, 300 * chunk + 100}, 400 * chunk,
         300 * chunk},
        {"a longer partial file than written", PartialFileInfo {senderSign, size, 20 * chunk}, size, 20 * chunk},
        {"the whole file", PartialFileInfo {senderSign, size, size}, size + 5000, size},
        {"another contact's file", PartialFileInfo {receiverSign, size, 300 * chunk}, 300 * chunk, -1},
        {"a file of another size", PartialFileInfo {senderSign, size + 1, 300 * chunk}, 300 * chunk, -1},
        {"no record", std::nullopt, 300 * chunk, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiving.reset();
        senderNotices.clear();
        receiverNotices.clear();
        // Clears the save folder, hidden files included, so no earlier case's file or record is
        // left.
        for (const QString& name : QDir(save.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(save.path() + "/" + name);
        {
            QFile file(partial);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Filled with 'k' so kept bytes can be told apart from sent ones.
            file.write(QByteArray(c.partialBytes, 'k'));
        }
        if (c.record) {
            ASSERT_TRUE(c.record->write(partial));
        }
        // Its digest shows later whether an unused partial file was left untouched.
        const QByteArray stale = digestOf(partial);

        ASSERT_NO_FATAL_FAILURE(offer({source.path() + "/a.bin"}));
        receiving->accept();
        ASSERT_TRUE(bothEnded());
        // The fresh file beside the partial one must leave no record of its own.
        EXPECT_FALSE(QFileInfo::exists(PartialFileInfo::pathFor(save.path() + "/a (1).bin.part")));
        if (c.kept < 0) {
            // started from zero beside the partial file, which stays as it was
            EXPECT_EQ(digestOf(save.path() + "/a (1).bin"), digestOf(source.path() + "/a.bin"));
            EXPECT_EQ(digestOf(partial), stale);
            EXPECT_FALSE(QFileInfo::exists(save.path() + "/a.bin"));
            EXPECT_EQ(receiving->bytesResumed(), 0);
            EXPECT_EQ(sending->bytesResumed(), 0);
            EXPECT_EQ(receiverNotices.size(), 1);
            continue;
        }
        QFile received(save.path() + "/a.bin");
        ASSERT_TRUE(received.open(QIODevice::ReadOnly));
        const QByteArray got = received.readAll();
        ASSERT_EQ(got.size(), size);
        // Bytes still 'k' were not sent again; everything after them must equal the source.
        EXPECT_EQ(got.left(c.kept), QByteArray(c.kept, 'k')) << "kept chunks were sent again";
        EXPECT_EQ(got.mid(c.kept), sent.mid(c.kept)) << "bytes past the written part were kept";
        EXPECT_FALSE(QFileInfo::exists(partial));
        // After completion, both the partial file and its record are gone.
        EXPECT_FALSE(QFileInfo::exists(PartialFileInfo::pathFor(partial)));
        // both sides know what was kept and what moved, and say so beside the success
        for (Session* session : {sending.get(), receiving.get()}) {
            EXPECT_EQ(session->bytesResumed(), c.kept);
            // What was kept and what moved add up to the file size on both sides.
            EXPECT_EQ(session->bytesMoved(), size - c.kept);
        }
        const QString summary = "续传：已有 " + sizeText(c.kept) + "，本次传输 " + sizeText(size - c.kept);
        ASSERT_EQ(receiverNotices.size(), 3); // the resumed file, the summary, the success
        EXPECT_EQ(receiverNotices.at(0), "续传文件 \"a.bin\"：已有 " + sizeText(c.kept));
        EXPECT_EQ(receiverNotices.at(1), summary);
        // 500000 / 1024 = 488.3, shown as 488KB.
        EXPECT_EQ(senderNotices, QStringList({summary, " 成功发送文件 <a>" + source.path() + "/a.bin</a>(488KB) "}));
    }
}

} // namespace telmir
