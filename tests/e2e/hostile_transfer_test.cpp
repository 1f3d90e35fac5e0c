// File transfers with a hostile contact on the other side: successes that were none, a flood
// of object headers inside one accepted transfer, a partner that stops moving, and offers whose
// fields lie. Addresses: 127.0.85.x.
#include "hostile_fixture.h"

#include <csignal>
#include <sys/resource.h>

namespace telmir {

namespace {

// Deterministic bytes from a 32-bit linear congruential step, top 8 bits of each state; the seed
// parameter lets callers make different contents of the same size, 777 by default.
QByteArray seededBytes(int size, quint32 seed = 777)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    return bytes;
}

// Transfer identifier: number in decimal zero-padded to 32 characters, e.g. identifier(1) is 31
// zeros followed by 1.
QString identifier(int number) { return QStringLiteral("%1").arg(number, 32, 10, QLatin1Char('0')); }

} // namespace

// A fake contact that offers files to the program and the program's user, who accepts.
class HostileTransfer : public HostileEndToEnd {
protected:
    // The receiving directory passed with every /accept, inside the test's home directory.
    QString inbox = homes.path() + "/inbox";

    // Sends a FileOffer as contact index, signed with its sign; size goes into iSumSize, count
    // into iListCount and name into sFileList.
    void offer(int index, const QString& id, const QString& name, qint64 size, qint64 count = 1)
    {
        say(index,
            record(Function::FileTransfer, Operation::FileOffer, contacts->signOf(index))
                .set(u"iSumSize", size)
                .set(u"iListCount", count)
                .set(u"sFileList", name)
                .set(u"MyIdentifier", id));
    }
    // Offers, accepts into the inbox, and returns the program's FileReady.
    std::optional<MessageRecord> offerAndAccept(int index, const QString& name, qint64 size, qint64 count = 1)
    {
        // from limits the wait to output printed after this offer, so an earlier offer line cannot
        // match.
        const qsizetype from = program->output().size();
        offer(index, identifier(index + 1), name, size, count);
        const qsizetype shown = program->waitForOutput(" offers ", from);
        if (shown < 0)
            return std::nullopt;
        const QString out = program->output();
        // Searches backwards from the offers line for "* [" and takes the text up to the next ']'
        // as the transfer number, e.g. "* [2] ..." gives "2".
        const qsizetype open = out.lastIndexOf("* [", shown);
        const QString number = out.mid(open + 3, out.indexOf(']', open) - open - 3);
        program->send("/accept " + number + " " + inbox);
        // The result is the FileReady the program then says to this contact, or nullopt if none is
        // heard.
        return heard(index, Operation::FileReady);
    }
    // Tells the program the contact is done, naming the program's own identifier from its
    // FileReady.
    void done(int index, const MessageRecord& ready)
    {
        say(index,
            record(Function::FileTransfer, Operation::FileDone, contacts->signOf(index))
                .set(u"Identifier", ready.text(u"MyIdentifier")));
    }
};

// ---- Finding: success reported for files that were not delivered ----

enum class FalseKind { DoneWithoutData, DoneMidFile, DoneAfterWriteError, HeaderNeverAnswered };

// One false-success case; the program is 127.0.85.host and its contact .host+1.
struct FalseRow {
    const char* name;
    FalseKind kind;
    int host;
};

const FalseRow falseRows[] = {
    {"DoneWithoutData", FalseKind::DoneWithoutData, 10},
    {"DoneMidFile", FalseKind::DoneMidFile, 20},
    {"DoneAfterWriteError", FalseKind::DoneAfterWriteError, 30},
    {"HeaderNeverAnswered", FalseKind::HeaderNeverAnswered, 40},
};

class FalseSuccess : public HostileTransfer, public ::testing::WithParamInterface<FalseRow> { };

TEST_P(FalseSuccess, IsNeverReported)
{
    const FalseRow& row = GetParam();
    const QString programAddress = QStringLiteral("127.0.85.%1").arg(row.host);
    const QString contactAddress = QStringLiteral("127.0.85.%1").arg(row.host + 1);
    Peer& peer = addPeer(programAddress);
    if (row.kind == FalseKind::DoneAfterWriteError) {
        // A disk that fills up: no file of the program may grow beyond 256 KiB, and the write
        // that tries fails (instead of the signal ending the program).
        peer.childSetup = [] {
            const rlimit limit {256 * 1024, 256 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        };
    }
    ASSERT_NO_FATAL_FAILURE(startWithContacts(peer, {contactAddress}));
    const QString sign = contacts->signOf(0);
    // A scripted raw endpoint at the contact's address that drives the transfer's datagrams
    // itself.
    RawScript raw(contactAddress);
    std::atomic<bool> scriptDone {false};
    // The receive success notice that must never appear; the sending row replaces it with the send
    // notice.
    QString success = QStringLiteral(" 成功接收");

    switch (row.kind) {
    case FalseKind::DoneWithoutData: {
        // 3,000,000 bytes are offered, but the script only connects and sends nothing before
        // FileDone arrives.
        const auto ready = offerAndAccept(0, "f.bin", 3000000);
        ASSERT_TRUE(ready) << tail();
        raw.run([&](RawScript& script) {
            script.connectTo(programAddress, quint16(ready->integer(u"FilePort", 0)));
            script.idle();
        });
        ASSERT_TRUE(heard(0, Operation::FileAccept)) << tail();
        done(0, *ready);
        break;
    }
    case FalseKind::DoneMidFile: {
        // Content length is 300 times the header's second argument; FileDone is said only once the
        // script has finished serving and set scriptDone, waited for up to 30 s.
        const QByteArray content = seededBytes(300 * 984);
        const auto ready = offerAndAccept(0, "part.bin", content.size());
        ASSERT_TRUE(ready) << tail();
        raw.run([&](RawScript& script) {
            script.connectTo(programAddress, quint16(ready->integer(u"FilePort", 0)));
            script.send(wire::header(std::uint64_t(content.size()), 984, "part.bin"));
            script.serveObject(content, 100);
            scriptDone = true;
            script.idle();
        });
        ASSERT_TRUE(heard(0, Operation::FileAccept)) << tail();
        ASSERT_TRUE(testsupport::waitFor([&] { return peer.output(), scriptDone.load(); }, 30s)) << tail();
        done(0, *ready);
        break;
    }
    case FalseKind::DoneAfterWriteError: {
        // 2,000,000 bytes, far beyond the 256 KiB file size limit, so a write must fail partway
        // through.
        const QByteArray content = seededBytes(2000000);
        const auto ready = offerAndAccept(0, "big.bin", content.size());
        ASSERT_TRUE(ready) << tail();
        PartnerChannel partner(contactAddress);
        partner.channel.connect(programAddress, quint16(ready->integer(u"FilePort", 0)));
        ASSERT_TRUE(testsupport::waitFor([&] { return peer.output(), partner.connected.load(); }, 10s));
        ASSERT_TRUE(heard(0, Operation::FileAccept)) << tail();
        ASSERT_TRUE(partner.channel.sendStream(content, "big.bin"));
        // Waits up to 20 s for the write error line without asserting it; FileDone follows either
        // way.
        peer.waitForOutput("cannot write", 0, 20000);
        done(0, *ready);
        EXPECT_GE(peer.waitForOutput("[1] ended.", 0, 60000), 0) << tail();
        break;
    }
    case FalseKind::HeaderNeverAnswered: {
        // Here the program sends, so its send success notice is the one that must not appear.
        success = QStringLiteral(" 成功发送");
        const QString path = homes.path() + "/out.bin";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(seededBytes(100000));
        file.close();
        peer.send("/send " + contactAddress + " " + path);
        const auto offered = heard(0, Operation::FileOffer);
        ASSERT_TRUE(offered) << tail();
        raw.run([&](RawScript& script) {
            // scriptDone records whether the program connected to the script's port.
            scriptDone = script.answerConnect();
            script.idle(); // headers are never answered
        });
        // FileReady points the program at the script's port instead of a partner that would
        // answer.
        say(0,
            record(Function::FileTransfer, Operation::FileReady, sign)
                .set(u"FilePort", int(raw.peer.port()))
                .set(u"Identifier", offered->text(u"MyIdentifier"))
                .set(u"MyIdentifier", identifier(99)));
        ASSERT_TRUE(testsupport::waitFor([&] { return peer.output(), scriptDone.load(); }, 20s)) << tail();
        say(0,
            record(Function::FileTransfer, Operation::FileAccept, sign)
                .set(u"Identifier", offered->text(u"MyIdentifier")));
        break;
    }
    }
    // Every row must end transfer 1 within 90 s, checked before the success notice is looked for.
    EXPECT_GE(peer.waitForOutput("[1] ended.", 0, 90000), 0) << tail();
    pause(1s);
    const bool reported = peer.contains(success);
    std::printf("false success %s: success reported %d, files in the inbox [%s], FileDone sent %d; \"%s\"\n", row.name,
                int(reported), qPrintable(filesIn(inbox).join(", ")), heardCount(0, Operation::FileDone),
                qPrintable(lastLineWith("* [1]")));
    EXPECT_FALSE(reported) << tail();
    // A sender whose headers were never answered must tell the receiver FileCancel, never
    // FileDone.
    if (row.kind == FalseKind::HeaderNeverAnswered) {
        EXPECT_EQ(heardCount(0, Operation::FileDone), 0) << "the receiver was told all is done";
        EXPECT_GE(heardCount(0, Operation::FileCancel), 1) << "the receiver was told the transfer stopped";
    }
    if (row.kind == FalseKind::DoneMidFile) {
        // The notice must name the partial file part.bin.part that was kept.
        EXPECT_TRUE(peer.contains("part.bin.part")) << "the notice names the partial file kept\n" << tail();
    }
    raw.stop();
    EXPECT_TRUE(peer.quit()) << tail();
}

INSTANTIATE_TEST_SUITE_P(Transfers, FalseSuccess, ::testing::ValuesIn(falseRows),
                         [](const ::testing::TestParamInfo<FalseRow>& item) { return std::string(item.param.name); });

// ---- Finding: object headers flood an accepted transfer ----

enum class FloodKind { DistinctNames, SameNameOtherSizes, BeyondOfferSize };

// One header-flood case; the program is 127.0.85.host and its contact .host+1.
struct FloodRow {
    const char* name;
    FloodKind kind;
    int host;
};

const FloodRow floodRows[] = {
    {"DistinctNames", FloodKind::DistinctNames, 50},
    {"SameNameOtherSizes", FloodKind::SameNameOtherSizes, 60},
    {"BeyondOfferSize", FloodKind::BeyondOfferSize, 70},
};

class HeaderFlood : public HostileTransfer, public ::testing::WithParamInterface<FloodRow> { };

TEST_P(HeaderFlood, EndsTheTransferAtTheOffersLimits)
{
    const FloodRow& row = GetParam();
    const QString programAddress = QStringLiteral("127.0.85.%1").arg(row.host);
    const QString contactAddress = QStringLiteral("127.0.85.%1").arg(row.host + 1);
    Peer& peer = addPeer(programAddress);
    ASSERT_NO_FATAL_FAILURE(startWithContacts(peer, {contactAddress}));
    // The offer is a single 1000-byte file named f.bin, which every flood row then exceeds in some
    // way.
    const auto ready = offerAndAccept(0, "f.bin", 1000);
    ASSERT_TRUE(ready) << tail();
    RawScript raw(contactAddress);
    std::atomic<bool> sent {false};
    std::atomic<int> requests {0};
    // A single oversized header for BeyondOfferSize; 2000 headers for the two floods.
    const int headers = row.kind == FloodKind::BeyondOfferSize ? 1 : 2000;
    raw.run([&](RawScript& script) {
        script.connectTo(programAddress, quint16(ready->integer(u"FilePort", 0)));
        // After each header the script waits up to 2 ms for one datagram and counts it if it is a
        // chunk request.
        for (int i = 0; i < headers && !script.stopping; ++i) {
            switch (row.kind) {
            case FloodKind::DistinctNames:
                script.send(wire::header(1000, 984, QStringLiteral("flood-%1.bin").arg(i).toUtf8()));
                break;
            case FloodKind::SameNameOtherSizes:
                // Sizes cycle through 1 to 999, e.g. i = 0 gives 1 and i = 999 gives 1 again, each
                // within the 1000 offered, always under the offered name.
                script.send(wire::header(std::uint64_t(1 + i % 999), 984, "f.bin"));
                break;
            case FloodKind::BeyondOfferSize:
                script.send(wire::header(10000000, 984, "f.bin"));
                break;
            }
            if (const auto datagram = script.next(2ms); datagram && wire::typeOf(*datagram) == packet::ChunkRequest)
                ++requests;
        }
        sent = true;
        // Keeps counting chunk requests in 200 ms steps until raw.stop() sets stopping.
        while (!script.stopping)
            if (const auto datagram = script.next(200ms); datagram && wire::typeOf(*datagram) == packet::ChunkRequest)
                ++requests;
    });
    ASSERT_TRUE(heard(0, Operation::FileAccept)) << tail();
    // Up to 120 s for the script to finish sending all headers.
    ASSERT_TRUE(testsupport::waitFor([&] { return peer.output(), sent.load(); }, 120s));
    pause(3s);
    const QStringList files = filesIn(inbox);
    const bool ended = peer.contains("[1] ended.");
    std::printf("header flood %s: %d header(s) made %lld file(s) in the inbox, %d chunk request(s) answered them, "
                "transfer ended %d; \"%s\"\n",
                row.name, headers, qlonglong(files.size()), requests.load(), int(ended),
                qPrintable(lastLineWith("* [1]")));
    // At most 2 entries may be in the inbox, however many headers were sent.
    EXPECT_LE(files.size(), 2) << "at most the one offered file (its partial file and record):\n"
                               << files.mid(0, 10).join(", ").toStdString();
    EXPECT_TRUE(ended) << "objects beyond the offer end the transfer\n" << tail();
    if (row.kind == FloodKind::BeyondOfferSize) {
        // A 10,000,000-byte object against a 1000-byte offer must get no chunk request at all.
        EXPECT_EQ(requests.load(), 0) << "an object larger than the offer is not asked for";
    }
    EXPECT_FALSE(peer.contains(" 成功接收"));
    raw.stop();
    EXPECT_TRUE(peer.quit()) << tail();
}

INSTANTIATE_TEST_SUITE_P(Transfers, HeaderFlood, ::testing::ValuesIn(floodRows),
                         [](const ::testing::TestParamInfo<FloodRow>& item) { return std::string(item.param.name); });

// ---- Finding: a partner that stops moving keeps a transfer for ever ----

enum class IdleKind { SenderSendsNoChunk, SenderSendsNothing, ReceiverNeverAcknowledges };

// One idle case; the program is 127.0.85.host and its contact .host+1.
struct IdleRow {
    const char* name;
    IdleKind kind;
    int host;
};

const IdleRow idleRows[] = {
    {"SenderSendsNoChunk", IdleKind::SenderSendsNoChunk, 80},
    {"SenderSendsNothing", IdleKind::SenderSendsNothing, 90},
    {"ReceiverNeverAcknowledges", IdleKind::ReceiverNeverAcknowledges, 100},
};

class IdleTransfer : public HostileTransfer, public ::testing::WithParamInterface<IdleRow> { };

TEST_P(IdleTransfer, EndsWithANoticeWhileThePartnerAnswersPings)
{
    const IdleRow& row = GetParam();
    const QString programAddress = QStringLiteral("127.0.85.%1").arg(row.host);
    const QString contactAddress = QStringLiteral("127.0.85.%1").arg(row.host + 1);
    Peer& peer = addPeer(programAddress);
    ASSERT_NO_FATAL_FAILURE(startWithContacts(peer, {contactAddress}));
    const QString sign = contacts->signOf(0);
    RawScript raw(contactAddress);
    std::atomic<bool> stalled {false};
    // Here the program sends 200000 bytes to the script and the script stops acknowledging; the
    // other rows have the program receive.
    if (row.kind == IdleKind::ReceiverNeverAcknowledges) {
        const QString path = homes.path() + "/slow.bin";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(seededBytes(200000));
        file.close();
        peer.send("/send " + contactAddress + " " + path);
        const auto offered = heard(0, Operation::FileOffer);
        ASSERT_TRUE(offered) << tail();
        // The script takes the program's connection, waits for the first object header, then asks
        // once and goes idle.
        raw.run([&](RawScript& script) {
            if (!script.answerConnect())
                return;
            while (!script.stopping)
                if (const auto datagram = script.next(200ms);
                    datagram && wire::typeOf(*datagram) == packet::ObjectHeader)
                    break;
            script.send(wire::Request(8, 0)); // asks once, never acknowledges
            stalled = true;
            script.idle();
        });
        say(0,
            record(Function::FileTransfer, Operation::FileReady, sign)
                .set(u"FilePort", int(raw.peer.port()))
                .set(u"Identifier", offered->text(u"MyIdentifier"))
                .set(u"MyIdentifier", identifier(98)));
        // Two seconds between FileReady and FileAccept give the program time to connect before
        // FileAccept is said.
        pause(2s);
        say(0,
            record(Function::FileTransfer, Operation::FileAccept, sign)
                .set(u"Identifier", offered->text(u"MyIdentifier")));
    } else {
        // The program receives 100000 bytes; SendsNoChunk sends only a matching header,
        // SendsNothing sends nothing at all.
        const auto ready = offerAndAccept(0, "slow.bin", 100000);
        ASSERT_TRUE(ready) << tail();
        raw.run([&](RawScript& script) {
            script.connectTo(programAddress, quint16(ready->integer(u"FilePort", 0)));
            if (row.kind == IdleKind::SenderSendsNoChunk)
                script.send(wire::header(100000, 984, "slow.bin")); // then never a chunk
            stalled = true;
            script.idle();
        });
        ASSERT_TRUE(heard(0, Operation::FileAccept)) << tail();
    }
    // The clock starts only once the partner has stalled, so the printed time runs from the stall
    // to the end.
    ASSERT_TRUE(testsupport::waitFor([&] { return peer.output(), stalled.load(); }, 30s)) << tail();
    QElapsedTimer clock;
    clock.start();
    // Waits up to 120 s for transfer 1 to end.
    const qsizetype end = peer.waitForOutput("[1] ended.", 0, 120000);
    const qint64 seconds = clock.elapsed() / 1000;
    std::printf("idle %s: %s; \"%s\"\n", row.name,
                end >= 0 ? qPrintable(QStringLiteral("the transfer ended %1 s after the partner stalled").arg(seconds))
                         : "the transfer still waited 120 s after the partner stalled",
                qPrintable(lastLineWith("* [1]")));
    EXPECT_GE(end, 0) << tail();
    // Neither success notice may appear for a transfer that stalled.
    EXPECT_FALSE(peer.contains(" 成功接收") || peer.contains(" 成功发送"));
    raw.stop();
    EXPECT_TRUE(peer.quit()) << tail();
}

INSTANTIATE_TEST_SUITE_P(Transfers, IdleTransfer, ::testing::ValuesIn(idleRows),
                         [](const ::testing::TestParamInfo<IdleRow>& item) { return std::string(item.param.name); });

// ---- Finding: offer fields taken as given ----

TEST_F(HostileTransfer, OffersWithImpossibleFieldsAreRefused)
{
    Peer& peer = addPeer("127.0.85.110");
    ASSERT_NO_FATAL_FAILURE(startWithContacts(peer, {"127.0.85.111"}));
    struct FieldRow {
        const char* name;
        const char* size;
        const char* count;
        const char* list;
        bool valid;
    };
    // Sizes that are negative, not a number, beyond qint64 or 2^53 + 1 (the first integer a double
    // cannot hold exactly), counts that are negative or zero, and lists that disagree with their
    // count; only the last two rows are valid.
    const FieldRow rows[] = {
        {"size -1", "-1", "1", "a.bin", false},
        {"size not a number", "abc", "1", "b.bin", false},
        {"size 10^19", "10000000000000000000", "1", "c.bin", false},
        {"size 2^53 + 1", "9007199254740993", "1", "d.bin", false},
        {"count -3", "1000", "-3", "*", false},
        {"count 0", "1000", "0", "*", false},
        {"count 5, one name", "1000", "5", "e.bin", false},
        {"count 1, no name", "1000", "1", "*", false},
        {"a true offer", "1000", "1", "ok.bin", true},
        {"a true folder", "1000", "3", "*", true},
    };
    int wrong = 0;
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const FieldRow& row = rows[i];
        const QString id = identifier(500 + i);
        const qsizetype from = peer.output().size();
        // The refusal count before this offer, so a new refusal shows as an increase.
        const int refusals = heardCount(0, Operation::FileRefuse);
        say(0,
            record(Function::FileTransfer, Operation::FileOffer, contacts->signOf(0))
                .set(u"iSumSize", row.size)
                .set(u"iListCount", row.count)
                .set(u"sFileList", row.list)
                .set(u"MyIdentifier", id));
        // Up to 10 s until the offer is shown or a new FileRefuse is heard.
        testsupport::waitFor(
            [&] { return peer.contains(" offers ", from) || heardCount(0, Operation::FileRefuse) > refusals; }, 10s);
        const bool shown = peer.contains(" offers ", from);
        const bool refused = heardCount(0, Operation::FileRefuse) > refusals;
        std::printf("offer fields, %s: %s\n", row.name, shown ? "shown to the user" : refused ? "refused" : "nothing");
        // A row is wrong when showing disagrees with valid or refusing agrees with it; e.g. an
        // invalid row both shown and refused adds 1, a valid row shown and not refused adds 0.
        wrong += row.valid != shown || row.valid == refused;
        EXPECT_EQ(shown, row.valid) << row.name << "\n" << tail();
        EXPECT_EQ(refused, !row.valid) << row.name;
        // The shown offer is refused by its number and waited on until it ends, so the next row
        // starts with nothing waiting.
        if (shown) { // not waiting on the user
            const QString out = peer.output();
            const qsizetype open = out.indexOf("* [", from);
            peer.send("/refuse " + out.mid(open + 3, out.indexOf(']', open) - open - 3));
            peer.waitForOutput("ended.", from);
        }
    }
    std::printf("offer fields: %d of %d rows handled wrongly\n", wrong, int(std::size(rows)));
    EXPECT_TRUE(peer.quit()) << tail();
}

// What the notices say: the file actually written, and how many names were refused.
TEST_F(HostileTransfer, NoticesNameWhatWasWrittenAndCountRefusedNames)
{
    Peer& peer = addPeer("127.0.85.120");
    // Three contacts, one per row, so row i's offer comes from contact i.
    ASSERT_NO_FATAL_FAILURE(startWithContacts(peer, {"127.0.85.121", "127.0.85.122", "127.0.85.123"}));
    QDir().mkpath(inbox);
    // The inbox already holds a file named same.bin with the user's own bytes, so the row sending
    // same.bin must be written under another name.
    QFile existing(inbox + "/same.bin");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();

    struct NameRow {
        const char* name;
        const char* offered;
        std::vector<QByteArray> sent;
        int count;
        const char* success; // the success notice names this, or none is expected
        const char* notice;  // a notice must say this
    };
    // The last row offers a folder and streams one plain name and two path names, and expects no
    // success notice and a notice counting 2 refused names.
    const NameRow rows[] = {
        {"existing name", "same.bin", {"same.bin"}, 1, "same (1).bin", "same (1).bin"},
        {"another name than offered", "offered.bin", {"actual.bin"}, 1, "actual.bin", "actual.bin"},
        {"refused names", "*", {"ok.bin", "../evil.bin", "/abs/evil.bin"}, 3, nullptr, "2 个文件名被拒绝"},
    };
    int wrong = 0;
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const NameRow& row = rows[i];
        // Seed i gives each row different content of 1000 bytes.
        const QByteArray content = seededBytes(1000, quint32(i));
        const qsizetype from = peer.output().size();
        // The offered size is 1000 bytes times the count, e.g. 3000 for the three-name row.
        const auto ready = offerAndAccept(i, row.offered, qint64(content.size()) * row.count, row.count);
        ASSERT_TRUE(ready) << tail();
        PartnerChannel partner(contacts->address(i));
        partner.channel.connect(peer.address(), quint16(ready->integer(u"FilePort", 0)));
        ASSERT_TRUE(testsupport::waitFor([&] { return peer.output(), partner.connected.load(); }, 10s));
        ASSERT_TRUE(heard(i, Operation::FileAccept)) << tail();
        for (const QByteArray& name : row.sent) {
            // Each stream waits until the partner's sent or failed count rises, so a name the
            // program refuses still moves on to the next.
            const int before = partner.sent + partner.failed;
            ASSERT_TRUE(partner.channel.sendStream(content, name));
            ASSERT_TRUE(
                testsupport::waitFor([&] { return peer.output(), partner.sent + partner.failed > before; }, 30s));
        }
        done(i, *ready);
        // Each row must end within 60 s, matched only after its own start.
        ASSERT_GE(peer.waitForOutput("ended.", from, 60000), 0) << tail();
        const QString said = peer.output().mid(from);
        const qsizetype at = said.indexOf(" 成功接收");
        // The success line runs from the notice to the end of its line, or is empty when no notice
        // was printed.
        const QString successLine = at < 0 ? QString() : said.mid(at, said.indexOf('\n', at) - at);
        std::printf("notices, %s: %s\n", row.name,
                    successLine.isEmpty() ? "no success notice" : qPrintable("\"" + successLine.trimmed() + "\""));
        // A row is right when the success line names the expected file (or is absent when none is
        // expected) and some notice contains the expected text.
        const bool right = (row.success ? successLine.contains(row.success) : successLine.isEmpty())
            && said.contains(row.notice);
        wrong += !right;
        EXPECT_TRUE(right) << row.name << ":\n" << said.toStdString();
    }
    std::printf("notices: %d of %d rows wrong\n", wrong, int(std::size(rows)));
    EXPECT_TRUE(peer.quit()) << tail();
}

} // namespace telmir
