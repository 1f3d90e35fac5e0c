// Floods from fake peers (tests/support/raw_swarm.h) against one real peer: bursts of chat
// messages, a kill in the middle of a paced stream, orderly exits while presence keeps
// arriving, introductions nobody asked for, and a sweep that finds 250 peers.
// Addresses: 127.0.41.x for the floods, the whole of 127.0.42.0/24 for the sweep.
#include "e2e_fixture.h"
#include "support/raw_swarm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QFileInfo>
#include <future>
#include <numeric>

namespace telmir {

using namespace std::chrono_literals;

namespace {

constexpr int opOnlineAnswer = 20003;

RawSwarm::TokenCounts tokensIn(const QList<HistoryRecord>& messages)
{
    RawSwarm::TokenCounts counts;
    for (const HistoryRecord& message : messages)
        for (const auto& [token, count] : RawSwarm::countTokens(message.text()))
            counts[token] += count;
    return counts;
}

// empty when every expected token occurs exactly once; otherwise what is wrong, with examples.
std::string exactlyOnce(const RawSwarm::TokenCounts& counts, const std::vector<std::pair<int, int>>& expected)
{
    int missing = 0, repeated = 0;
    QStringList examples;
    for (const auto& token : expected) {
        const auto found = counts.find(token);
        const int count = found == counts.end() ? 0 : found->second;
        missing += count == 0;
        repeated += count > 1;
        if (count != 1 && examples.size() < 5)
            examples.append(QStringLiteral("%1 x%2").arg(RawSwarm::token(token.first, token.second)).arg(count));
    }
    if (!missing && !repeated)
        return {};
    return QStringLiteral("%1 of %2 missing, %3 more than once (e.g. %4)")
        .arg(missing)
        .arg(expected.size())
        .arg(repeated)
        .arg(examples.join(", "))
        .toStdString();
}

// Whole records in the peer's message store, from the file's size alone (cheap enough to poll).
int storedRecordCount(Peer& peer)
{
    const qint64 size = QFileInfo(peer.userFolder() + "/MsgDb.dat").size();
    return size > 23 ? int((size - 23) / HistoryRecord::Size) : 0;
}

std::string tail(Peer& peer, int characters = 3000) { return peer.output().right(characters).toStdString(); }

} // namespace

class Flood : public EndToEnd {
protected:
    // Runs `work` on a thread of its own while this thread keeps reading the peers' output,
    // so a peer never blocks on a full output pipe while the test waits.
    template <class Work> auto whileReading(Work work) -> decltype(work())
    {
        auto result = std::async(std::launch::async, work);
        while (result.wait_for(5ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return result.get();
    }

    // The handshake for each fake peer, then waits until the peer has shown it.
    void becomeContacts(Peer& peer, RawSwarm& swarm, const std::vector<int>& indexes)
    {
        for (int index : indexes) {
            ASSERT_TRUE(whileReading([&] { return swarm.introduce(index, peer.address()); }))
                << "no answer to the probe from " << swarm.address(index).toStdString() << "\n"
                << tail(peer);
            ASSERT_GE(peer.waitForOutput(foundLine(swarm.address(index)), 0, 60000), 0) << tail(peer);
        }
    }
    static QString foundLine(const QString& address) { return QStringLiteral(" at %1 in ").arg(address); }

    // Waits until `progress` reaches `goal`, giving up when it has not grown for `quiet` or
    // at `limit`; returns the last value. Generous: it never bounds a duration that works.
    static int waitForProgress(const std::function<int()>& progress, int goal, std::chrono::milliseconds quiet = 30s,
                               std::chrono::milliseconds limit = 180s)
    {
        QElapsedTimer total, still;
        total.start();
        still.start();
        int last = progress();
        while (last < goal && still.elapsed() < quiet.count() && total.elapsed() < limit.count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(50);
            const int now = progress();
            if (now != last)
                still.restart();
            last = now;
        }
        return last;
    }

    static std::vector<std::pair<int, int>> allTokens(const std::vector<int>& senders, int perSender)
    {
        std::vector<std::pair<int, int>> tokens;
        for (int sender : senders)
            for (int number = 0; number < perSender; ++number)
                tokens.emplace_back(sender, number);
        return tokens;
    }
};

// Five peers send a thousand messages each as fast as their sockets go: every one is stored
// once and shown once.
TEST_F(Flood, BurstFromFivePeersIsStoredAndShownOnce)
{
    Peer& receiver = addPeer("127.0.41.2");
    RawSwarm swarm(RawSwarm::range("127.0.41", 10, 5), port);
    ASSERT_EQ(swarm.error(), "");
    ASSERT_NO_FATAL_FAILURE(launch(receiver));
    const std::vector<int> senders {0, 1, 2, 3, 4};
    ASSERT_NO_FATAL_FAILURE(becomeContacts(receiver, swarm, senders));

    const long long dropsBefore = testsupport::kernelReceiveDrops();
    swarm.startMessages(receiver.address(), senders, 1000);
    ASSERT_TRUE(whileReading([&] { return swarm.waitSent(60s); }));
    const long long kernelDrops = testsupport::kernelReceiveDrops() - dropsBefore;
    const auto expected = allTokens(senders, 1000);

    waitForProgress(
        [&] { return storedRecordCount(receiver) + int(receiver.output().count(QStringLiteral("flood tk"))); },
        2 * 5000, 30s, 120s);
    const std::string note = dropsBefore < 0 ? std::string()
                                             : " (the kernel dropped " + std::to_string(kernelDrops)
            + " datagrams for full receive buffers while the burst was sent)";
    EXPECT_EQ(exactlyOnce(tokensIn(readMessages(receiver.userFolder())), expected), "") << "stored:" << note;
    EXPECT_EQ(exactlyOnce(RawSwarm::countTokens(receiver.output()), expected), "") << "shown:" << note;
    EXPECT_TRUE(receiver.quit()) << tail(receiver);
}

// Messages arrive at 200 a second and the receiver is killed (SIGKILL) in the middle: every
// message that left well before the kill is in its store afterwards, none twice.
TEST_F(Flood, MessagesSentBeforeAKillAreInTheStore)
{
    Peer& receiver = addPeer("127.0.41.3");
    RawSwarm swarm({"127.0.41.20"}, port);
    ASSERT_EQ(swarm.error(), "");
    ASSERT_NO_FATAL_FAILURE(launch(receiver));
    ASSERT_NO_FATAL_FAILURE(becomeContacts(receiver, swarm, {0}));

    swarm.startMessages(receiver.address(), {0}, 3000, 200);
    testsupport::waitFor([] { return false; }, 4s);
    const auto killedAt = RawSwarm::Clock::now();
    receiver.process().kill();
    ASSERT_TRUE(receiver.process().waitForFinished(20000));
    testsupport::waitFor([] { return false; }, 500ms); // the stream goes on past the kill
    swarm.stopSending();

    // A margin far beyond any honest delay between arrival and storing.
    constexpr auto margin = 2s;
    std::vector<std::pair<int, int>> due;
    for (const RawSwarm::SentMessage& message : swarm.sent())
        if (message.at < killedAt - margin)
            due.emplace_back(message.sender, message.number);
    ASSERT_GE(due.size(), 300u) << "the stream should have run two seconds before the margin";
    const auto stored = tokensIn(readMessages(receiver.userFolder()));
    EXPECT_EQ(exactlyOnce(stored, due), "") << "of the messages sent more than 2 s before the kill";
    const auto twice = std::count_if(stored.begin(), stored.end(), [](const auto& entry) { return entry.second > 1; });
    EXPECT_EQ(twice, 0) << "messages stored more than once";
}

// Twenty orderly exits while a known contact announces itself every 3 ms: each one ends
// with exit code 0, never by a signal.
TEST_F(Flood, OrderlyExitUnderAPresenceFloodEndsCleanly)
{
    Peer& peer = addPeer("127.0.41.4");
    RawSwarm swarm({"127.0.41.30"}, port);
    ASSERT_EQ(swarm.error(), "");
    QStringList failures;
    for (int run = 1; run <= 20; ++run) {
        ASSERT_NO_FATAL_FAILURE(launch(peer));
        // A contact from the first run on; the handshake again does no harm.
        ASSERT_TRUE(whileReading([&] { return swarm.introduce(0, peer.address()); })) << tail(peer);
        const int answersBefore = swarm.received(opOnlineAnswer);
        swarm.startPresenceFlood(peer.address(), 0, 3ms);
        // Only a peer that knows the sender answers (20003): then the flood has reached its
        // engine. Let a backlog build up before the exit.
        EXPECT_TRUE(testsupport::waitFor([&] { return swarm.received(opOnlineAnswer) > answersBefore; }, 30s))
            << "run " << run << ": the peer never answered the announcements";
        testsupport::waitFor([] { return false; }, 300ms);
        peer.send("/quit");
        const bool ended = peer.process().waitForFinished(90000);
        swarm.stopSending();
        peer.output();
        if (!ended) {
            failures.append(QStringLiteral("run %1: still running 90 s after /quit").arg(run));
            peer.process().kill();
            peer.process().waitForFinished(10000);
        } else if (peer.process().exitStatus() != QProcess::NormalExit) {
            failures.append(QStringLiteral("run %1: killed by signal %2").arg(run).arg(peer.process().exitCode()));
        } else if (peer.process().exitCode() != 0) {
            failures.append(QStringLiteral("run %1: exit code %2").arg(run).arg(peer.process().exitCode()));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString() << "\nlast output:\n" << tail(peer);
}

// 20 000 introductions that answer no probe, from 100 addresses, each with a sign of its own:
// none becomes a contact, and /quit still ends cleanly.
TEST_F(Flood, UnsolicitedIntroductionsAddNoContacts)
{
    Peer& peer = addPeer("127.0.41.5");
    RawSwarm strangers(RawSwarm::range("127.0.41", 100, 100), port);
    RawSwarm known({"127.0.41.40"}, port);
    ASSERT_EQ(strangers.error(), "");
    ASSERT_EQ(known.error(), "");
    ASSERT_NO_FATAL_FAILURE(launch(peer));

    std::vector<int> from(100);
    std::iota(from.begin(), from.end(), 0);
    strangers.startStrangerIntroductions(peer.address(), 20000, from, 4000);
    ASSERT_TRUE(whileReading([&] { return strangers.waitSent(120s); }));

    // The engine handles datagrams in arrival order: once a solicited introduction sent after
    // the flood is in the store, every stranger has had its turn.
    ASSERT_TRUE(whileReading([&] { return known.introduce(0, peer.address(), 180s); })) << tail(peer);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !findContactRecord(readContacts(peer.userFolder()), known.signOf(0)).userSign().isEmpty(); },
        180s))
        << tail(peer);
    const QList<ContactRecord> contacts = readContacts(peer.userFolder());
    EXPECT_EQ(contacts.size(), 2) << "only the own record and the solicited one belong there; " << contacts.size() - 2
                                  << " strangers were added";

    peer.send("/quit");
    EXPECT_TRUE(peer.waitForExit(120000))
        << "exit status " << peer.process().exitStatus() << " code " << peer.process().exitCode() << "\n"
        << tail(peer);
}

// A sweep of the own subnet reaches 250 fake peers on 127.0.42.3..252: every one answers,
// becomes a contact and is shown.
TEST_F(Flood, SweepFindsTwoHundredFiftyPeers)
{
    Peer& sweeper = addPeer("127.0.42.2");
    RawSwarm swarm(RawSwarm::range("127.0.42", 3, 250), port);
    ASSERT_EQ(swarm.error(), "");
    ASSERT_NO_FATAL_FAILURE(launch(sweeper));
    sweeper.send("/sweep");

    auto storedCount = [&] {
        int count = 0;
        const QList<ContactRecord> contacts = readContacts(sweeper.userFolder());
        for (int i = 0; i < swarm.size(); ++i)
            count += !findContactRecord(contacts, swarm.signOf(i)).userSign().isEmpty();
        return count;
    };
    auto shownCount = [&] {
        const QString output = sweeper.output();
        int count = 0;
        for (int i = 0; i < swarm.size(); ++i)
            count += output.contains(foundLine(swarm.address(i)));
        return count;
    };
    const int stored = waitForProgress(storedCount, 250);
    const int shown = waitForProgress(shownCount, 250);
    EXPECT_EQ(swarm.probesAnswered(), 250) << "fake peers the sweep's probe reached";
    EXPECT_EQ(stored, 250) << "fake peers in the contact store";
    EXPECT_EQ(shown, 250) << "fake peers shown with a \"* Found\" line\n" << tail(sweeper);
    EXPECT_TRUE(sweeper.quit()) << tail(sweeper);
}

} // namespace telmir
