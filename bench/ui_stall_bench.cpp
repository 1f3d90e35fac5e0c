// How long the desktop's user-interface thread stalls while the network is busy: the main
// window on a running engine (127.0.0.2) sweeps its subnet, 50 peers on 127.0.0.10..59 answer
// the probes and come online, then they send a burst of 200 chat messages. A 10 ms heartbeat
// timer on the user-interface thread records the longest gap between its ticks until the
// event bus has delivered everything.
//
// Run: ui_stall_bench [--with-chats] [--burst]   (offscreen unless QT_QPA_PLATFORM says otherwise)
//   --with-chats: incoming messages open chat windows (newmsgpopup) instead of waiting.
//   --burst: the burst is 5 x 1000 messages, five of the peers sending as fast as they can.
#include "support/test_support.h"
#include "codec/share.h"
#include "codec/wire_text.h"
#include "codec/xml_record.h"
#include "core/chat_session.h"
#include "core/contact_list_model.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "mainwindow/main_window.h"
#include "mainwindow/global_hot_keys.h"
#include "chat/chat_window_hooks.h"
#include "mainwindow/desktop_front_end.h"
#include "store/history_store.h"
#include "store/contact_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace telmir;

namespace {

constexpr int PeerCount = 50;

// Every registration is reported as failed and unregistering does nothing, so the window runs
// without any global key bound.
class NoHotKeys : public HotKeyBackend {
public:
    bool registerKey(int, std::uint8_t, int) override { return false; }
    void unregister(int) override { }
};

// The sign is index + 1 in hex, left-padded with '0' to 32 characters: index 0 gives 31 zeros then
// "1", and index 15 ends in "10".
QString peerSign(int index) { return QStringLiteral("%1").arg(index + 1, 32, 16, QLatin1Char('0')); }
QString peerAddress(int index) { return QStringLiteral("127.0.0.%1").arg(10 + index); }

// The fake peers: one socket each on 127.0.0.10.. at the core port. They answer the sweep's
// probe with their information and, when told to, send their share of the message burst.
class FakePeers {
public:
    // All 50 sockets share the engine's port, each on its own address. A bind failure ends the
    // process with status 2. The thread starts only after fds_ is complete, so run() never sees it
    // change.
    explicit FakePeers(quint16 port) : port_(port)
    {
        for (int i = 0; i < PeerCount; ++i) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            inet_pton(AF_INET, peerAddress(i).toLatin1().constData(), &address.sin_addr);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                std::perror("bind");
                std::exit(2);
            }
            fds_.push_back(fd);
        }
        thread_ = std::thread([this] { run(); });
    }
    // run() polls with a 20 ms timeout, so it notices stop_ within about that long. The sockets
    // are closed only after the join, so the thread never uses a closed descriptor.
    ~FakePeers()
    {
        stop_ = true;
        thread_.join();
        for (int fd : fds_)
            ::close(fd);
    }
    int answered() const { return answered_; }
    // Message k comes from peer k % senders; built beforehand so that sending is all the
    // burst costs while it is measured.
    void prepareBurst(int senders, int count)
    {
        burst_datagrams_.clear();
        for (int number = 0; number < count; ++number)
            burst_datagrams_.push_back({number % senders, encodeWireText(chatMessage(number % senders, number))});
    }
    void sendBurst() { burst_ = true; }
    bool burstSent() const { return burstSent_; }

private:
    void sendRecord(int index, const QString& record) { sendDatagram(index, encodeWireText(record)); }
    // The datagram leaves from the peer's own socket, so the engine sees it come from that peer's
    // address at the shared port. It goes to the engine on 127.0.0.2. The send result is ignored.
    void sendDatagram(int index, const QByteArray& datagram)
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        inet_pton(AF_INET, "127.0.0.2", &to.sin_addr);
        ::sendto(fds_[index], datagram.constData(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The answer carries the peer's sign twice: as UserSign and inside the contact record, which
    // uses the peer's address as both user id and LAN address and marks it online.
    QString ProbeAnswer(int index) const
    {
        ContactRecord info;
        info.setUserSign(peerSign(index));
        info.setUserId(peerAddress(index));
        info.setNickName(QStringLiteral("Peer %1").arg(index + 1));
        info.setLanIp(peerAddress(index));
        info.setStatus(StatusOnline);
        QString record;
        setXmlValue(record, u"function", 1002);
        setXmlValue(record, u"operation", 20033);
        setXmlValue(record, u"UserSign", peerSign(index));
        setXmlStream(record, u"FirendInfor", info.friendInfoBytes());
        return record;
    }
    // The number in the text makes every message distinct. The timestamp is taken when
    // prepareBurst() builds the burst, not when it is sent.
    static QString chatMessage(int index, int number)
    {
        QString record;
        setXmlValue(record, u"function", 1004);
        setXmlValue(record, u"operation", 20021);
        setXmlValue(record, u"UserSign", peerSign(index));
        setXmlValue(record, u"MsgText",
                    QStringLiteral("消息 %1: the quick brown fox jumps over the lazy dog").arg(number));
        setXmlValue(record, u"fontname", QStringLiteral("宋体"));
        setXmlValue(record, u"fontsize", 9);
        setXmlValue(record, u"fontcolor", QStringLiteral("clBlack"));
        setXmlValue(record, u"fontstyle", QStringLiteral("0000"));
        setXmlValue(record, u"dt", dateTimeText(QDateTime::currentDateTime()));
        return record;
    }
    // The peer thread does both jobs. It sends the prepared burst once, back to back with no
    // pacing, and it answers each peer's first 20032 record. Repeated probes and every other
    // datagram are read and discarded, so answered_ counts distinct peers, at most PeerCount.
    void run()
    {
        std::vector<pollfd> polls;
        for (int fd : fds_)
            polls.push_back({fd, POLLIN, 0});
        std::vector<bool> answeredPeer(PeerCount, false);
        char buffer[65536];
        while (!stop_) {
            // This check comes before poll(), so the burst goes out within about 20 ms of
            // sendBurst() even when nothing arrives.
            if (burst_ && !burstSent_) {
                for (const auto& [sender, datagram] : burst_datagrams_)
                    sendDatagram(sender, datagram);
                burstSent_ = true;
            }
            // A timeout (0) and an error (-1) both go back to the top, where stop_ and the burst
            // are checked again.
            if (::poll(polls.data(), polls.size(), 20) <= 0)
                continue;
            for (int i = 0; i < PeerCount; ++i) {
                if (!(polls[i].revents & POLLIN))
                    continue;
                const ssize_t length = ::recv(fds_[i], buffer, sizeof buffer, 0);
                // A failed recv returns -1, which is passed on as an empty input instead of a
                // negative length.
                const QString record = decodeWireText(buffer, length > 0 ? length : 0);
                if (getXmlValue(record, u"operation") == QStringLiteral("20032") && !answeredPeer[i]) {
                    answeredPeer[i] = true;
                    sendRecord(i, ProbeAnswer(i));
                    ++answered_;
                }
            }
        }
    }

    quint16 port_;
    std::vector<int> fds_;
    std::thread thread_;
    std::atomic<bool> stop_ {false};
    std::atomic<bool> burst_ {false};
    std::atomic<bool> burstSent_ {false};
    std::atomic<int> answered_ {0};
    std::vector<std::pair<int, QByteArray>> burst_datagrams_;
};

quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Gaps between heartbeat ticks, per phase.
struct Heartbeat {
    QElapsedTimer clock;
    qint64 last = 0;
    std::vector<qint64> gaps;
    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        if (last)
            gaps.push_back(now - last);
        last = now;
    }
    // The 99th percentile is element size*99/100 of the sorted gaps: index 990 of 1000. With 50
    // gaps it is index 49, which equals the longest. Only gaps is cleared, so without a reset of
    // last, the next phase's first gap reaches back to this phase's last tick.
    void report(const char* phase)
    {
        if (gaps.empty())
            return;
        std::vector<qint64> sorted = gaps;
        std::sort(sorted.begin(), sorted.end());
        const double longest = sorted.back() / 1e6;
        const double p99 = sorted[sorted.size() * 99 / 100] / 1e6;
        std::printf("%-28s ticks %6zu  longest gap %7.1f ms  99th percentile %6.1f ms\n", phase, sorted.size(), longest,
                    p99);
        gaps.clear();
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bool withChats = false, fiveThousand = false;
    for (int i = 1; i < argc; ++i) {
        withChats = withChats || QByteArray(argv[i]) == "--with-chats";
        fiveThousand = fiveThousand || QByteArray(argv[i]) == "--burst";
    }
    // Either 5 peers × 1000 messages, or all 50 peers × 4 messages.
    const int burstSenders = fiveThousand ? 5 : PeerCount;
    const int MessageCount = fiveThousand ? 5000 : 200;
    QApplication application(argc, argv);
    // Closing a chat window must not make the application quit partway through the run.
    QApplication::setQuitOnLastWindowClosed(false);
    // The configuration and home folders point into a temporary directory, so the run starts from
    // empty stores.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    homeFolder = home.path();
    programFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    initShare(QStringLiteral("127.0.0.2"));

    const quint16 port = freePort();
    // The peers are listening before the engine starts, so no probe from the sweep can arrive at a
    // closed socket.
    FakePeers peers(port);
    CoreEngine core;
    CoreOptions options;
    options.bindAddress = QStringLiteral("127.0.0.2");
    options.portOverride = port;
    if (!core.start(options)) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    subnetList = {QStringLiteral("127.0.0")}; // the sweep stays on loopback
    GlobalHotKeys hotKeys(std::make_unique<NoHotKeys>());
    telmir::ChatSessions sessions(core.handlerContext());
    DesktopFrontEnd frontEnd(sessions);
    services.frontEnd = &frontEnd;
    auto window = std::make_unique<MainWindow>(core, hotKeys, sessions,
                                               [&](const QString& sign) { frontEnd.showChatWindow(sign); });
    frontEnd.setMainWindow(window.get());
    settings.newmsgpopup = withChats;

    Heartbeat heartbeat;
    heartbeat.clock.start();
    // The timer fires only while the event loop gets control. A gap well above 10 ms is therefore
    // time the user-interface thread spent busy elsewhere.
    QTimer beat;
    beat.setInterval(10);
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] { heartbeat.tick(); });
    beat.start();

    // Runs the event loop (sleeping while there is nothing to do) until `done` or the limit.
    auto runUntil = [&](const std::function<bool()>& done, int seconds) {
        QElapsedTimer limit, progress;
        limit.start();
        progress.start();
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (done() || limit.elapsed() >= seconds * 1000)
                loop.quit();
            if (progress.elapsed() >= 10000) {
                progress.restart();
                std::printf("  ... %3llds: %zu events pending, %d messages stored\n",
                            static_cast<long long>(limit.elapsed() / 1000), core.events().pendingCount(),
                            chats().count());
                std::fflush(stdout);
            }
        });
        check.start(50);
        loop.exec();
        return done();
    };
    auto drained = [&] { return core.events().pendingCount() == 0; };
    ContactTree* tree = window->controlCenter().contactTree();
    auto shownOnline = [&] {
        return tree->groupRow(defaultGroupName).data(telmir::ContactListModel::OnlineCountRole).toInt();
    };

    // One second with nothing to wait for, then its gaps are thrown away so start-up does not
    // count as a stall.
    runUntil([] { return false; }, 1); // start-up settles
    heartbeat.gaps.clear();

    window->operations().startSweep();
    // The online count of the default group includes the user, so all 50 peers online shows 51,
    // hence "> PeerCount". The queue must also be empty.
    const bool found = runUntil([&] { return peers.answered() == PeerCount && shownOnline() > PeerCount && drained(); },
                                120);
    heartbeat.report("sweep + 50 peers online");
    std::printf("  peers answered %d, shown online %d (the user included), queue drained: %s\n", peers.answered(),
                shownOnline(), found ? "yes" : "no");

    peers.prepareBurst(burstSenders, MessageCount);
    // Without this reset, the first gap would include the time prepareBurst() took.
    heartbeat.last = 0; // building the burst is not part of it
    heartbeat.gaps.clear();
    // A negative reading means the drop counter could not be read; it is reported as -1 below.
    const long long dropsBefore = testsupport::kernelReceiveDrops();
    peers.sendBurst();
    // Done when everything arrived, or when nothing more arrives and the bus is idle.
    int lastStored = -1;
    QElapsedTimer quiet;
    quiet.start();
    const bool delivered = runUntil(
        [&] {
            if (chats().count() != lastStored) {
                lastStored = chats().count();
                quiet.restart();
            }
            const bool idle = peers.burstSent() && drained();
            // The bus must be empty after the burst has gone out. Then it waits either for every
            // message or for 5 s with no new stored message, which covers datagrams that were
            // lost.
            return idle && (lastStored >= MessageCount || quiet.elapsed() > 5000);
        },
        240);
    const QByteArray phase = QStringLiteral("%1 messages (%2)")
                                 .arg(fiveThousand ? QStringLiteral("5 x 1000") : QStringLiteral("200"),
                                      withChats ? QStringLiteral("chats open") : QStringLiteral("waiting"))
                                 .toUtf8();
    heartbeat.report(phase.constData());
    std::printf("  messages stored %d of %d, waiting contacts %lld, chat windows %s, queue drained: %s\n",
                chats().count(), MessageCount, static_cast<long long>(sessions.waiting().size()),
                withChats ? "opened" : "closed", delivered ? "yes" : "no");
    if (chats().count() < MessageCount) {
        // The kernel's share of the loss is the change in its receive-drop counter over the burst.
        // Anything lost beyond that was dropped after receipt.
        const long long kernel = dropsBefore < 0 ? -1 : testsupport::kernelReceiveDrops() - dropsBefore;
        std::printf("  (%d messages lost; the kernel dropped %lld datagrams for full receive buffers meanwhile,\n"
                    "   the rest were lost inside the program)\n",
                    MessageCount - chats().count(), kernel);
    }

    // The heartbeat stops first. Chat windows close, and the window is detached from the front end
    // before it is destroyed. services.frontEnd is cleared before the front end itself goes away
    // at the end of main.
    beat.stop();
    closeAllTalkForms();
    frontEnd.setMainWindow(nullptr);
    window.reset();
    services.frontEnd = nullptr;
    sessions.closeAll(); // before the stores go
    core.shutdown();
    // Success needs both phases to finish: all peers online with the queue drained, and the burst
    // delivered or settled.
    return found && delivered ? 0 : 1;
}
