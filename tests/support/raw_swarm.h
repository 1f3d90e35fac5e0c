#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace telmir {

// Fake peers for flood tests and benchmarks: one UDP socket per peer, each bound to its own
// loopback address on the core port under test, so a real peer takes each for a machine of
// its own. A receive thread answers probes (20032 -> 20033) and information requests
// (20011 -> 20012) with the fake peer's own record and notes the answers to the swarm's own
// probes; the background senders (messages, presence, introductions) run on threads of their
// own, one job at a time. Everything is sent to loopback addresses only.
class RawSwarm {
public:
    using Clock = std::chrono::steady_clock;

    struct SentMessage {
        int sender = 0;       // index of the sending fake peer
        int number = 0;       // its messages, counted from 0
        Clock::time_point at; // when the datagram had left (sendto returned)
    };
    // How often each (sender, number) token occurs in a text.
    using TokenCounts = std::map<std::pair<int, int>, int>;

    // Binds one socket per address (each 127.x.y.z) on `port`. error() is empty when all
    // sockets are bound.
    RawSwarm(const QStringList& addresses, quint16 port);
    ~RawSwarm();
    RawSwarm(const RawSwarm&) = delete;
    RawSwarm& operator=(const RawSwarm&) = delete;

    // "127.0.42", 3, 250 -> 127.0.42.3 .. 127.0.42.252.
    static QStringList range(const QString& prefix, int first, int count);

    QString error() const { return error_; }
    int size() const { return int(addresses_.size()); }
    QString address(int index) const { return addresses_.at(index); }
    QString signOf(int index) const { return signs_.at(index); } // fixed by the address
    QString nickName(int index) const;
    quint16 port() const { return port_; }

    // ---- records as a peer sends them ----
    // 32 lower-case hexadecimal digits made from a seed text.
    static QString makeSign(const QString& seed);
    // The first 1052 bytes of a made-up user's own record: sign, nickname, address.
    static QByteArray friendInfo(const QString& sign, const QString& nickName, const QString& address);
    // 1002 with "userSign" and "FirendInfor" (20012, 20033, 20034).
    static QString infoRecord(int operation, const QString& sign, const QByteArray& friendInfo);
    static QString probeRecord(); // 1002/20032
    // 1004/20021 with the usual font fields and the current time.
    static QString chatRecord(const QString& sign, const QString& text);
    // 1001 with "userSign", "status" and "Lastdt".
    static QString presenceRecord(int operation, const QString& sign, int status);
    // This fake peer's information record (20012, 20033, 20034).
    QString ownInfoRecord(int index, int operation) const;

    // ---- message tokens ----
    // The unique token in message `number` of fake peer `sender`; chatText is a whole message.
    static QString token(int sender, int number);
    static QString chatText(int sender, int number);
    static TokenCounts countTokens(const QString& text);

    // ---- single datagrams ----
    void send(int index, const QString& record, const QString& to);
    void sendBytes(int index, const QByteArray& datagram, const QString& to);

    // The handshake by which a fake peer becomes a contact of `target`: it probes the target
    // from its own address, waits for the answer (20033; the probe is repeated every two
    // seconds meanwhile) and introduces itself (20034). False when no answer came in time.
    bool introduce(int index, const QString& target, std::chrono::milliseconds deadline = std::chrono::seconds(60));

    // ---- what the receive thread saw ----
    void setAnswering(bool on) { answering_ = on; } // answer probes and information requests
    int probesAnswered() const;                     // fake peers that answered a probe
    // When the fake peer first answered a probe (its 20033 had left).
    std::optional<Clock::time_point> firstProbeAnswer(int index) const;
    int received(int operation) const; // datagrams of this operation, all fake peers together
    // The n-th record (from 0) of `operation` that fake peer `index` received, as text; waits
    // for it up to the deadline.
    std::optional<QString> waitForRecord(int index, int operation, std::chrono::milliseconds deadline, int nth = 0);
    int recordCount(int index, int operation) const;

    // ---- background senders (one job at a time) ----
    // `perSender` chat messages (chatText) from each of `senders`. perSecond 0: as fast as the
    // sockets take them, one thread per sender; otherwise paced at that total rate, the
    // senders taking turns.
    void startMessages(const QString& target, const std::vector<int>& senders, int perSender, double perSecond = 0);
    // Online announcements (20002) from one fake peer, one every `every`, until stopped.
    void startPresenceFlood(const QString& target, int index, std::chrono::microseconds every);
    // `count` introductions (20034) that no probe asked for, each with a sign of its own,
    // sent from the fake peers of `from` in turn (friend information naming the sending
    // address), paced at `perSecond` (0: as fast as possible).
    void startStrangerIntroductions(const QString& target, int count, const std::vector<int>& from, double perSecond);
    static QString strangerSign(int number);
    // Waits until the job has ended by itself; false at the deadline.
    bool waitSent(std::chrono::milliseconds deadline);
    void stopSending(); // ends the job and waits for its threads
    std::vector<SentMessage> sent() const;
    int sentCount() const;

private:
    void receiveLoop();
    void handle(int index, const QByteArray& datagram, const QString& from);
    // Sleeps until the n-th of a paced sequence is due; false when the job is stopping.
    bool pace(Clock::time_point start, long long n, double perSecond);
    void Record(int sender, int number);

    quint16 port_ = 0;
    QStringList addresses_;
    QStringList signs_;
    std::vector<QByteArray> infos_;
    std::vector<int> sockets_;
    QString error_;

    std::atomic<bool> stopReceiving_ {false};
    std::atomic<bool> answering_ {true};
    std::thread receiver_;
    mutable std::mutex seenLock_;
    std::condition_variable answerArrived_;
    std::vector<std::optional<Clock::time_point>> firstAnswer_; // our answers to probes
    std::vector<QStringList> probeAnswersFrom_;                 // answers to our probes
    std::map<int, int> received_;
    std::map<std::pair<int, int>, QStringList> records_; // (index, operation) -> record texts

    std::atomic<bool> stopSending_ {false};
    std::atomic<int> runningSenders_ {0};
    std::vector<std::thread> senders_;
    mutable std::mutex sentLock_;
    std::vector<SentMessage> sent_;
};

} // namespace telmir
