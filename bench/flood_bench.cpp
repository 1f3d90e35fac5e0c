// Floods from fake peers (tests/support/raw_swarm.h) against one real peer (console front
// end), timed from outside the program:
//   burst     time from the first send until the last of 5 x 1000 messages is stored
//   latency   delay from send to stored at 50 messages a second (median, 95th percentile)
//   sweep     a sweep reaching 250 fake peers: per peer, its probe answer to the "* Found" line
//   strangers /quit after 20 000 introductions that answered no probe
// The store is watched on a thread of its own: it wakes on every change of the user folder
// (inotify) and at least every millisecond, and notes when each record count first appeared.
// console lines are timestamped as they are read from the program's output.
//
// Run: flood_bench [burst] [latency] [sweep] [strangers]   (all four when none is named)
// Addresses: 127.0.43.x for the floods, 127.0.44.0/24 for the sweep.
#include "support/peer.h"
#include "support/raw_swarm.h"
#include "support/test_support.h"

#include "store/history_record.h"
#include "store/contact_record.h"
#include "store/store_file.h"
#include "store/store_header.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace telmir;

namespace {

using Clock = RawSwarm::Clock;
using namespace std::chrono_literals;

constexpr qint64 StoreHeaderBytes = 23;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
    return values[at];
}

// Notes when the record count of a store file changes: woken by inotify on the folder (the
// file may be replaced by a rename) and at least every millisecond.
class StoreWatcher {
public:
    StoreWatcher(const QString& path, int recordSize) : path_(path.toStdString()), recordSize_(recordSize)
    {
        notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const std::string folder = QFileInfo(path).absolutePath().toStdString();
        ::inotify_add_watch(notify_, folder.c_str(), IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE);
        thread_ = std::thread([this] { run(); });
    }
    ~StoreWatcher()
    {
        stop_ = true;
        thread_.join();
        ::close(notify_);
    }
    int count() const { return count_; }
    // When the count first reached `count`; nothing when it has not.
    std::optional<Clock::time_point> reachedAt(int count) const
    {
        std::lock_guard lock(lock_);
        for (const auto& [at, value] : changes_)
            if (value >= count)
                return at;
        return std::nullopt;
    }
    // Waits until `goal` records, or no change for `quiet`, or `limit`; keeps the peer's output read.
    bool waitFor(int goal, Peer& peer, std::chrono::seconds quiet, std::chrono::seconds limit) const
    {
        const auto start = Clock::now();
        auto lastChange = start;
        int last = count();
        while (count() < goal && Clock::now() - lastChange < quiet && Clock::now() - start < limit) {
            peer.process().waitForReadyRead(20);
            peer.output();
            if (count() != last) {
                last = count();
                lastChange = Clock::now();
            }
        }
        return count() >= goal;
    }

private:
    void run()
    {
        char events[4096];
        while (!stop_) {
            pollfd wait {notify_, POLLIN, 0};
            ::poll(&wait, 1, 1);
            while (::read(notify_, events, sizeof events) > 0) { }
            struct stat info { };
            const qint64 size = ::stat(path_.c_str(), &info) == 0 ? qint64(info.st_size) : 0;
            const int count = size > StoreHeaderBytes ? int((size - StoreHeaderBytes) / recordSize_) : 0;
            if (count != count_) {
                const auto now = Clock::now();
                std::lock_guard lock(lock_);
                changes_.emplace_back(now, count);
                count_ = count;
            }
        }
    }

    std::string path_;
    int recordSize_;
    int notify_ = -1;
    std::atomic<bool> stop_ {false};
    std::atomic<int> count_ {0};
    mutable std::mutex lock_;
    std::vector<std::pair<Clock::time_point, int>> changes_;
    std::thread thread_;
};

bool launch(Peer& peer) { return peer.start() && peer.waitForOutput("Type /help") >= 0; }

// Runs `work` on a thread while the peer's output keeps being read.
template <class Work> auto whileReading(Peer& peer, Work work) -> decltype(work())
{
    std::decay_t<decltype(work())> result {};
    std::atomic<bool> done {false};
    std::thread worker([&] {
        result = work();
        done = true;
    });
    while (!done) {
        peer.process().waitForReadyRead(10);
        peer.output();
    }
    worker.join();
    return result;
}

bool becomeContacts(Peer& peer, RawSwarm& swarm, const std::vector<int>& indexes)
{
    for (int index : indexes) {
        if (!whileReading(peer, [&] { return swarm.introduce(index, peer.address()); }))
            return false;
        if (peer.waitForOutput(QStringLiteral(" at %1 in ").arg(swarm.address(index)), 0, 60000) < 0)
            return false;
    }
    return true;
}

// (a) 5 x 1000 messages as fast as the sockets go.
void burst(const QString& homes, quint16 port)
{
    Peer receiver("127.0.43.2", port, homes + "/burst");
    RawSwarm swarm(RawSwarm::range("127.0.43", 10, 5), port);
    const std::vector<int> senders {0, 1, 2, 3, 4};
    if (!swarm.error().isEmpty() || !launch(receiver) || !becomeContacts(receiver, swarm, senders)) {
        std::printf("burst: setup failed %s\n", qPrintable(swarm.error()));
        return;
    }
    constexpr int total = 5000;
    StoreWatcher store(receiver.userFolder() + "/MsgDb.dat", HistoryRecord::Size);
    swarm.startMessages(receiver.address(), senders, total / int(senders.size()));
    whileReading(receiver, [&] { return swarm.waitSent(60s); });
    const std::vector<RawSwarm::SentMessage> sent = swarm.sent();
    const auto first = std::min_element(sent.begin(), sent.end(), [](auto& a, auto& b) { return a.at < b.at; })->at;
    const auto last = std::max_element(sent.begin(), sent.end(), [](auto& a, auto& b) { return a.at < b.at; })->at;
    store.waitFor(total, receiver, 20s, 180s);
    // Shown: every token on the console (counted after the store is complete or stuck).
    const auto shownBy = Clock::now() + 30s;
    while (receiver.output().count(QStringLiteral("flood tk")) < total && Clock::now() < shownBy)
        receiver.process().waitForReadyRead(50);
    const int shown = int(RawSwarm::countTokens(receiver.output()).size());
    const auto done = store.reachedAt(total);
    std::printf("burst_5x1000 sending_ms=%.1f stored=%d/%d", milliseconds(last - first), store.count(), total);
    if (done)
        std::printf(" first_send_to_last_stored_ms=%.1f", milliseconds(*done - first));
    else
        std::printf(" first_send_to_last_stored_ms=never (stopped waiting after 20 s without progress)");
    std::printf(" shown_distinct=%d/%d\n", shown, total);
    std::fflush(stdout);
    receiver.quit();
}

// (b) send-to-stored delay at 50 messages a second.
void latency(const QString& homes, quint16 port)
{
    Peer receiver("127.0.43.3", port, homes + "/latency");
    RawSwarm swarm({QStringLiteral("127.0.43.20")}, port);
    if (!swarm.error().isEmpty() || !launch(receiver) || !becomeContacts(receiver, swarm, {0})) {
        std::printf("latency: setup failed %s\n", qPrintable(swarm.error()));
        return;
    }
    constexpr int count = 500;
    StoreWatcher store(receiver.userFolder() + "/MsgDb.dat", HistoryRecord::Size);
    swarm.startMessages(receiver.address(), {0}, count, 50);
    whileReading(receiver, [&] { return swarm.waitSent(60s); });
    store.waitFor(count, receiver, 20s, 240s);

    // records are appended in arrival order: record k appeared when the count reached k + 1.
    // Which message record k holds is read from the file, so loss or reordering cannot
    // shift the pairing.
    std::vector<Clock::time_point> sentAt(count);
    for (const auto& message : swarm.sent())
        sentAt[message.number] = message.at;
    std::vector<HistoryRecord> records;
    readStoreRecords(receiver.userFolder() + "/MsgDb.dat", StoreKind::Messages, records);
    std::vector<double> delays;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto tokens = RawSwarm::countTokens(records[k].text());
        const auto storedAt = store.reachedAt(int(k) + 1);
        if (tokens.size() != 1 || !storedAt)
            continue;
        const int number = tokens.begin()->first.second;
        if (number >= 0 && number < count)
            delays.push_back(milliseconds(*storedAt - sentAt[number]));
    }
    std::printf("latency_50_per_s messages=%d stored=%zu median_ms=%.1f p95_ms=%.1f max_ms=%.1f\n", count,
                delays.size(), percentile(delays, 0.5), percentile(delays, 0.95), percentile(delays, 1.0));
    std::fflush(stdout);
    receiver.quit();
}

// (c) a sweep reaching 250 fake peers: from each one's probe answer to its "* Found" line.
void sweep(const QString& homes, quint16 port)
{
    Peer sweeper("127.0.44.2", port, homes + "/sweep");
    RawSwarm swarm(RawSwarm::range("127.0.44", 3, 250), port);
    if (!swarm.error().isEmpty() || !launch(sweeper)) {
        std::printf("sweep: setup failed %s\n", qPrintable(swarm.error()));
        return;
    }
    QHash<QString, int> indexOf;
    for (int i = 0; i < swarm.size(); ++i)
        indexOf.insert(swarm.address(i), i);
    std::vector<std::optional<Clock::time_point>> shownAt(swarm.size());
    int shown = 0;
    qsizetype read = sweeper.output().size();
    const auto start = Clock::now();
    sweeper.send("/sweep");
    auto lastShown = start;
    while (shown < swarm.size() && Clock::now() - lastShown < 30s && Clock::now() - start < 300s) {
        sweeper.process().waitForReadyRead(5);
        const QString output = sweeper.output();
        const auto now = Clock::now();
        for (qsizetype end; (end = output.indexOf(QLatin1Char('\n'), read)) >= 0; read = end + 1) {
            const QString line = output.mid(read, end - read);
            if (!line.startsWith(QStringLiteral("* Found ")))
                continue;
            const qsizetype at = line.lastIndexOf(QStringLiteral(" at "));
            const QString address = line.mid(at + 4).section(QLatin1Char(' '), 0, 0);
            const auto found = indexOf.find(address);
            if (at >= 0 && found != indexOf.end() && !shownAt[*found]) {
                shownAt[*found] = now;
                ++shown;
                lastShown = now;
            }
        }
    }
    std::vector<double> delays;
    for (int i = 0; i < swarm.size(); ++i) {
        const auto answered = swarm.firstProbeAnswer(i);
        if (answered && shownAt[i])
            delays.push_back(milliseconds(*shownAt[i] - *answered));
    }
    const auto lastAt = std::max_element(shownAt.begin(), shownAt.end());
    std::printf(
        "sweep_250 answered=%d shown=%d answer_to_shown_median_ms=%.1f max_ms=%.1f sweep_to_last_shown_ms=%.1f\n",
        swarm.probesAnswered(), shown, percentile(delays, 0.5), percentile(delays, 1.0),
        *lastAt ? milliseconds(**lastAt - start) : -1.0);
    std::fflush(stdout);
    sweeper.quit();
}

// (d) /quit after 20 000 introductions nobody asked for.
void strangers(const QString& homes, quint16 port)
{
    Peer peer("127.0.43.4", port, homes + "/strangers");
    RawSwarm strangers(RawSwarm::range("127.0.43", 100, 100), port);
    RawSwarm known({QStringLiteral("127.0.43.40")}, port);
    if (!strangers.error().isEmpty() || !known.error().isEmpty() || !launch(peer)) {
        std::printf("strangers: setup failed\n");
        return;
    }
    std::vector<int> from(100);
    std::iota(from.begin(), from.end(), 0);
    const auto start = Clock::now();
    strangers.startStrangerIntroductions(peer.address(), 20000, from, 4000);
    whileReading(peer, [&] { return strangers.waitSent(120s); });
    const auto sent = Clock::now();
    // Datagrams are handled in arrival order: the answer to a probe sent now comes after the flood.
    const bool answered = whileReading(peer, [&] { return known.introduce(0, peer.address(), 300s); });
    const auto digested = Clock::now();
    QElapsedTimer quit;
    quit.start();
    peer.send("/quit");
    const bool ended = peer.process().waitForFinished(300000);
    const double quitMs = quit.nsecsElapsed() / 1e6;
    peer.output();
    std::vector<ContactRecord> records; // as saved at exit
    readStoreRecords(peer.userFolder() + "/UserDB.dat", StoreKind::Contacts, records);
    const int contacts = int(records.size());
    const QString exit = !ended ? QStringLiteral("still-running")
        : peer.process().exitStatus() == QProcess::NormalExit
        ? QStringLiteral("code-%1").arg(peer.process().exitCode())
        : QStringLiteral("signal-%1").arg(peer.process().exitCode());
    std::printf(
        "strangers_20000 sending_ms=%.0f flood_digested_ms=%.0f%s contacts_after_exit=%d quit_ms=%.0f exit=%s\n",
        milliseconds(sent - start), milliseconds(digested - sent), answered ? "" : "(no answer)", contacts, quitMs,
        qPrintable(exit));
    std::fflush(stdout);
    if (!ended)
        peer.process().kill();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList parts = application.arguments().mid(1);
    if (parts.isEmpty())
        parts = {"burst", "latency", "sweep", "strangers"};
    QTemporaryDir homes;
    for (const QString& part : parts) {
        const quint16 port = testsupport::freeUdpPort();
        if (part == "burst")
            burst(homes.path(), port);
        else if (part == "latency")
            latency(homes.path(), port);
        else if (part == "sweep")
            sweep(homes.path(), port);
        else if (part == "strangers")
            strangers(homes.path(), port);
        else
            std::printf("unknown part \"%s\" (burst, latency, sweep, strangers)\n", qPrintable(part));
    }
    return 0;
}
