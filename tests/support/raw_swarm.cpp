/*
 * Runs many fake UDP peers against a real peer under test, each on its own loopback address and
 * all on one port. The constructor binds one socket per address and, when every bind succeeds,
 * starts a receive thread. That thread drains each readable socket and hands every datagram to
 * handle, which parses it as a MessageRecord, counts it, stores its text and answers probes and
 * information requests. Shared results sit under seenLock_, and answerArrived_ wakes introduce and
 * waitForRecord. Sender jobs run on their own threads, steered by stopSending_ and
 * runningSenders_, and log each send into sent_ under sentLock_; each start call first stops the
 * job before it.
 */
#include "support/raw_swarm.h"

#include "codec/share.h"
#include "codec/wire_text.h"
#include "codec/message_record.h"
#include "codec/xml_record.h"
#include "store/contact_record.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telmir {

namespace {

// Codes written into and read from the records' "function" and "operation" fields.
constexpr int fnPresence = 1001;
constexpr int fnFriend = 1002;
constexpr int fnMessage = 1004;
constexpr int opOnline = 20002;
constexpr int opInfoRequest = 20011;
constexpr int opInfoAnswer = 20012;
constexpr int opProbe = 20032;
constexpr int opProbeAnswer = 20033;
constexpr int opIntroduction = 20034;
constexpr int opInstantMessage = 20021;

bool toSocketAddress(const QString& address, quint16 port, sockaddr_in& out)
{
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return ::inet_pton(AF_INET, address.toLatin1().constData(), &out.sin_addr) == 1;
}

bool isLoopback(const sockaddr_in& address) { return (ntohl(address.sin_addr.s_addr) >> 24) == 127; }

} // namespace

RawSwarm::RawSwarm(const QStringList& addresses, quint16 port) : port_(port), addresses_(addresses)
{
    // Both vectors are sized for every address before any bind, so handle and introduce can index
    // them for each fake peer.
    firstAnswer_.resize(addresses.size());
    probeAnswersFrom_.resize(addresses.size());
    for (const QString& address : addresses) {
        signs_.append(makeSign(QStringLiteral("swarm@") + address));
        infos_.push_back(friendInfo(signs_.back(), QStringLiteral("swarm-") + address, address));
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local {};
        // The first failing address ends the loop. error_ says why, sockets_ holds only the
        // sockets bound so far, and signs_ and infos_ already include the failed address. No
        // receive thread is started.
        if (!toSocketAddress(address, port, local) || !isLoopback(local)) {
            error_ = QStringLiteral("%1 is not a loopback address").arg(address);
            ::close(fd);
            break;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            error_ = QStringLiteral("cannot bind %1:%2: %3")
                         .arg(address)
                         .arg(port)
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            break;
        }
        sockets_.push_back(fd);
    }
    if (error_.isEmpty())
        receiver_ = std::thread([this] { receiveLoop(); });
}

RawSwarm::~RawSwarm()
{
    // Senders are joined first, so none sends on a socket closed below. The receive thread sees
    // stopReceiving_ within one 20 ms poll timeout, and sockets close only after it has been
    // joined.
    stopSending();
    stopReceiving_ = true;
    if (receiver_.joinable())
        receiver_.join();
    for (int fd : sockets_)
        ::close(fd);
}

QStringList RawSwarm::range(const QString& prefix, int first, int count)
{
    QStringList addresses;
    for (int host = first; host < first + count; ++host)
        addresses.append(prefix + QLatin1Char('.') + QString::number(host));
    return addresses;
}

QString RawSwarm::nickName(int index) const { return QStringLiteral("swarm-") + address(index); }

// ---- records ----

QString RawSwarm::makeSign(const QString& seed)
{
    // The MD5 digest in hex gives 32 characters, and the same seed always gives the same sign.
    return QString::fromLatin1(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray RawSwarm::friendInfo(const QString& sign, const QString& nickName, const QString& address)
{
    ContactRecord record;
    record.setUserSign(sign);
    record.setUserId(address);
    record.setNickName(nickName);
    record.setGroupName(defaultGroupName);
    record.setStatus(StatusOnline);
    record.setLanIp(address);
    // The MAC text and the last time are fixed, so the bytes depend only on sign, nickname and
    // address.
    record.setMacText(QStringLiteral("02-00-00-00-00-01"));
    record.setLastDt(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    return record.friendInfoBytes();
}

QString RawSwarm::infoRecord(int operation, const QString& sign, const QByteArray& friendInfo)
{
    QString record;
    setXmlValue(record, u"function", fnFriend);
    setXmlValue(record, u"operation", operation);
    setXmlValue(record, u"UserSign", sign);
    setXmlStream(record, u"FirendInfor", friendInfo);
    return record;
}

QString RawSwarm::probeRecord()
{
    QString record;
    setXmlValue(record, u"function", fnFriend);
    setXmlValue(record, u"operation", opProbe);
    return record;
}

QString RawSwarm::chatRecord(const QString& sign, const QString& text)
{
    QString record;
    setXmlValue(record, u"function", fnMessage);
    setXmlValue(record, u"operation", opInstantMessage);
    setXmlValue(record, u"UserSign", sign);
    setXmlValue(record, u"MsgText", text);
    setXmlValue(record, u"fontname", QStringLiteral("宋体"));
    setXmlValue(record, u"fontsize", 9);
    setXmlValue(record, u"fontcolor", QStringLiteral("clBlack"));
    setXmlValue(record, u"fontstyle", QStringLiteral("0000"));
    setXmlValue(record, u"dt", dateTimeText(QDateTime::currentDateTime()));
    return record;
}

QString RawSwarm::presenceRecord(int operation, const QString& sign, int status)
{
    QString record;
    setXmlValue(record, u"function", fnPresence);
    setXmlValue(record, u"operation", operation);
    setXmlValue(record, u"UserSign", sign);
    setXmlValue(record, u"Status", status);
    setXmlValue(record, u"Lastdt", dateTimeText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))));
    return record;
}

QString RawSwarm::ownInfoRecord(int index, int operation) const
{
    return infoRecord(operation, signOf(index), infos_.at(index));
}

// ---- tokens ----

QString RawSwarm::token(int sender, int number)
{
    // The sender is padded to three digits and the number to five: token(7, 42) is "tk007x00042".
    return QStringLiteral("tk%1x%2").arg(sender, 3, 10, QLatin1Char('0')).arg(number, 5, 10, QLatin1Char('0'));
}

QString RawSwarm::chatText(int sender, int number)
{
    return QStringLiteral("flood %1 the quick brown fox jumps over the lazy dog").arg(token(sender, number));
}

RawSwarm::TokenCounts RawSwarm::countTokens(const QString& text)
{
    // Needs exactly three digits between tk and x, so tokens of senders 1000 and up never match.
    // Each match adds one to its (sender, number) count, so a message delivered twice shows a
    // count of 2.
    static const QRegularExpression pattern(QStringLiteral("tk(\\d{3})x(\\d{5})"));
    TokenCounts counts;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        ++counts[{match.captured(1).toInt(), match.captured(2).toInt()}];
    }
    return counts;
}

// ---- sending ----

void RawSwarm::send(int index, const QString& record, const QString& to)
{
    sendBytes(index, encodeWireText(record), to);
}

void RawSwarm::sendBytes(int index, const QByteArray& datagram, const QString& to)
{
    sockaddr_in destination {};
    // The destination port is always port_, the same port the fake peers are bound to. A target
    // that is not loopback, or does not parse, is dropped silently. sockets_.at throws for an
    // index that has no bound socket.
    if (!toSocketAddress(to, port_, destination) || !isLoopback(destination))
        return; // only ever loopback
    ::sendto(sockets_.at(index), datagram.constData(), size_t(datagram.size()), 0,
             reinterpret_cast<sockaddr*>(&destination), sizeof destination);
}

bool RawSwarm::introduce(int index, const QString& target, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    std::unique_lock lock(seenLock_);
    // Answers left from an earlier handshake are cleared, so only a reply to this one counts.
    probeAnswersFrom_[index].clear();
    while (!probeAnswersFrom_[index].contains(target)) {
        if (Clock::now() >= end)
            return false;
        // The lock is released while sending because handle, on the receive thread, takes
        // seenLock_ to record the answer.
        lock.unlock();
        send(index, probeRecord(), target);
        lock.lock();
        // Waits at most two seconds before probing again, or less when the deadline is nearer. The
        // predicate also catches an answer that arrived while the lock was released. Example: with
        // a 5 s deadline and no answer, probes go out at about 0, 2 and 4 s, then false.
        answerArrived_.wait_until(lock, std::min(end, Clock::now() + std::chrono::seconds(2)),
                                  [&] { return probeAnswersFrom_[index].contains(target); });
    }
    lock.unlock();
    // The introduction is sent only once an answer has come from an address whose text equals
    // target.
    send(index, ownInfoRecord(index, opIntroduction), target);
    return true;
}

// ---- receiving ----

void RawSwarm::receiveLoop()
{
    std::vector<pollfd> polls;
    for (int fd : sockets_)
        polls.push_back({fd, POLLIN, 0});
    QByteArray buffer(65536, Qt::Uninitialized);
    while (!stopReceiving_) {
        // The 20 ms timeout bounds how long a stop request goes unseen; timeouts and poll errors
        // just loop.
        if (::poll(polls.data(), polls.size(), 20) <= 0)
            continue;
        // polls[i] belongs to sockets_[i], so i is the fake peer index passed to handle.
        for (std::size_t i = 0; i < polls.size(); ++i) {
            if (!(polls[i].revents & POLLIN))
                continue;
            // empty the socket: a burst of answers must not wait for the next poll.
            for (;;) {
                sockaddr_in from {};
                socklen_t length = sizeof from;
                const ssize_t count = ::recvfrom(sockets_[i], buffer.data(), size_t(buffer.size()), MSG_DONTWAIT,
                                                 reinterpret_cast<sockaddr*>(&from), &length);
                // With MSG_DONTWAIT a negative count means the socket is empty (or another error
                // occurred), which ends this socket's turn.
                if (count < 0)
                    break;
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                // The shared buffer is copied into a datagram of exactly count bytes before
                // handling, so the next recvfrom cannot overwrite it.
                handle(int(i), QByteArray(buffer.constData(), count), QString::fromLatin1(text));
            }
        }
    }
}

void RawSwarm::handle(int index, const QByteArray& datagram, const QString& from)
{
    int operation = 0;
    QString text;
    // Datagrams that fromWire rejects by throwing are neither counted nor answered.
    try {
        const telmir::MessageRecord record = telmir::MessageRecord::fromWire(datagram);
        operation = record.operation();
        text = record.toText();
    } catch (...) {
        return; // not a record the swarm understands
    }
    {
        std::lock_guard lock(seenLock_);
        ++received_[operation];
        // Probes and probe answers are counted but their text is not kept, so probe floods and
        // repeated handshakes do not grow records_.
        if (operation != opProbe && operation != opProbeAnswer)
            records_[{index, operation}].append(text);
    }
    // Wakes waitForRecord waiters once the text is stored.
    answerArrived_.notify_all();
    switch (operation) {
    case opProbe:
        if (answering_) {
            // The answer goes out before the lock is taken, so firstAnswer_ holds a time after
            // sendto returned, and only the first answer per fake peer is noted. With answering_
            // off, probes and information requests are still counted but get no reply.
            send(index, ownInfoRecord(index, opProbeAnswer), from);
            std::lock_guard lock(seenLock_);
            if (!firstAnswer_[index])
                firstAnswer_[index] = Clock::now();
        }
        break;
    case opInfoRequest:
        if (answering_)
            send(index, ownInfoRecord(index, opInfoAnswer), from);
        break;
    case opProbeAnswer: {
        std::lock_guard lock(seenLock_);
        // Notes the answering address for introduce. The notify above came before this append, so
        // waiters are woken again.
        probeAnswersFrom_[index].append(from);
        answerArrived_.notify_all();
        break;
    }
    default:
        break;
    }
}

int RawSwarm::probesAnswered() const
{
    std::lock_guard lock(seenLock_);
    // Counts fake peers that answered at least one probe, not the number of answers.
    return int(std::count_if(firstAnswer_.begin(), firstAnswer_.end(), [](const auto& at) { return at.has_value(); }));
}

std::optional<RawSwarm::Clock::time_point> RawSwarm::firstProbeAnswer(int index) const
{
    std::lock_guard lock(seenLock_);
    return firstAnswer_.at(index);
}

int RawSwarm::received(int operation) const
{
    std::lock_guard lock(seenLock_);
    const auto found = received_.find(operation);
    return found == received_.end() ? 0 : found->second;
}

std::optional<QString> RawSwarm::waitForRecord(int index, int operation, std::chrono::milliseconds deadline, int nth)
{
    std::unique_lock lock(seenLock_);
    const auto key = std::make_pair(index, operation);
    // records_[key] adds an empty list when the key is new, which is why this method is not const.
    // The predicate needs nth + 1 texts: nth 2 waits for the third. A false result at the deadline
    // gives nothing.
    if (!answerArrived_.wait_for(lock, deadline, [&] { return records_[key].size() > nth; }))
        return std::nullopt;
    return records_[key].at(nth);
}

int RawSwarm::recordCount(int index, int operation) const
{
    std::lock_guard lock(seenLock_);
    // find rather than operator[], so this const lookup adds no entry.
    const auto found = records_.find({index, operation});
    return found == records_.end() ? 0 : int(found->second.size());
}

// ---- background senders ----

bool RawSwarm::pace(Clock::time_point start, long long n, double perSecond)
{
    // The stop flag is checked before, during and after waiting, so a stopped job ends within one
    // 50 ms sleep slice. A rate of zero or less means no waiting at all.
    if (stopSending_)
        return false;
    if (perSecond <= 0)
        return true;
    // Item n is due n / perSecond seconds after start: at 200 per second, item 50 is due 0.25 s
    // in.
    const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n / perSecond));
    while (Clock::now() < due) {
        if (stopSending_)
            return false;
        std::this_thread::sleep_until(std::min(due, Clock::now() + std::chrono::milliseconds(50)));
    }
    return !stopSending_;
}

void RawSwarm::Record(int sender, int number)
{
    // The time is read before locking, so waiting on sentLock_ does not delay the stamp; callers
    // call this right after sendBytes returns.
    const auto at = Clock::now();
    std::lock_guard lock(sentLock_);
    sent_.push_back({sender, number, at});
}

void RawSwarm::startMessages(const QString& target, const std::vector<int>& senders, int perSender, double perSecond)
{
    // Ends and joins any running job before the flag is cleared for the new one; sent_ starts
    // empty for each job.
    stopSending();
    stopSending_ = false;
    {
        std::lock_guard lock(sentLock_);
        sent_.clear();
        sent_.reserve(senders.size() * std::size_t(perSender));
    }
    // Built beforehand, so that "as fast as possible" measures the receiver, not XML writing.
    std::vector<std::vector<QByteArray>> datagrams;
    for (int sender : senders) {
        datagrams.emplace_back();
        for (int number = 0; number < perSender; ++number)
            datagrams.back().push_back(encodeWireText(chatRecord(signOf(sender), chatText(sender, number))));
    }
    if (perSecond <= 0) {
        // runningSenders_ is set before the threads start, so waitSent cannot see zero too early.
        // Each thread decrements it once on the way out, stopped or not.
        runningSenders_ = int(senders.size());
        for (std::size_t s = 0; s < senders.size(); ++s) {
            // Each thread takes its own sender's prebuilt batch by move.
            senders_.emplace_back([this, target, sender = senders[s], batch = std::move(datagrams[s])] {
                for (int number = 0; number < int(batch.size()) && !stopSending_; ++number) {
                    sendBytes(sender, batch[number], target);
                    Record(sender, number);
                }
                --runningSenders_;
            });
        }
        return;
    }
    runningSenders_ = 1;
    // Paced mode: one thread sends message 0 from every sender, then message 1, and so on. n
    // counts every datagram, so perSecond is the total rate. Example: senders {4, 9} with
    // perSender 2 send (4,0), (9,0), (4,1), (9,1) at n = 0 to 3.
    senders_.emplace_back([this, target, senders, perSender, perSecond, batches = std::move(datagrams)] {
        const auto start = Clock::now();
        long long n = 0;
        for (int number = 0; number < perSender; ++number) {
            for (std::size_t s = 0; s < senders.size(); ++s, ++n) {
                if (!pace(start, n, perSecond)) {
                    --runningSenders_;
                    return;
                }
                sendBytes(senders[s], batches[s][number], target);
                Record(senders[s], number);
            }
        }
        --runningSenders_;
    });
}

void RawSwarm::startPresenceFlood(const QString& target, int index, std::chrono::microseconds every)
{
    stopSending();
    stopSending_ = false;
    runningSenders_ = 1;
    senders_.emplace_back([this, target, index, every] {
        const QByteArray datagram = encodeWireText(presenceRecord(opOnline, signOf(index), StatusOnline));
        // Example: every = 500 microseconds gives 2000 per second. The loop ends only when pace
        // sees a stop, so waitSent returns false for this job and stopSending ends it.
        const double perSecond = 1e6 / double(every.count());
        const auto start = Clock::now();
        for (long long n = 0; pace(start, n, perSecond); ++n)
            sendBytes(index, datagram, target);
        --runningSenders_;
    });
}

QString RawSwarm::strangerSign(int number) { return makeSign(QStringLiteral("stranger-%1").arg(number)); }

void RawSwarm::startStrangerIntroductions(const QString& target, int count, const std::vector<int>& from,
                                          double perSecond)
{
    stopSending();
    stopSending_ = false;
    runningSenders_ = 1;
    senders_.emplace_back([this, target, count, from, perSecond] {
        const auto start = Clock::now();
        for (int n = 0; n < count && pace(start, n, perSecond); ++n) {
            // The senders in from take turns: with from {2, 5}, introductions 0, 2 and 4 come from
            // fake peer 2, and 1 and 3 from 5. Signs depend only on n, so each job reuses the same
            // stranger signs.
            const int index = from[std::size_t(n) % from.size()];
            const QString sign = strangerSign(n);
            const QByteArray info = friendInfo(sign, QStringLiteral("stranger-%1").arg(n), address(index));
            sendBytes(index, encodeWireText(infoRecord(opIntroduction, sign, info)), target);
            // Logged with n as the number, so sent() shows which stranger each fake peer
            // introduced.
            Record(index, n);
        }
        --runningSenders_;
    });
}

bool RawSwarm::waitSent(std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    // Checks the counter every 5 ms; true once every thread of the job has decremented it.
    while (runningSenders_ > 0) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void RawSwarm::stopSending()
{
    // The flag is set before joining so that both paced and unpaced loops see it. It stays true
    // until the next start call, and the count is zeroed after the joins.
    stopSending_ = true;
    for (std::thread& thread : senders_)
        if (thread.joinable())
            thread.join();
    senders_.clear();
    runningSenders_ = 0;
}

std::vector<RawSwarm::SentMessage> RawSwarm::sent() const
{
    std::lock_guard lock(sentLock_);
    // Returns a copy taken under the lock, so the caller can read it while a job still runs.
    return sent_;
}

int RawSwarm::sentCount() const
{
    std::lock_guard lock(sentLock_);
    return int(sent_.size());
}

} // namespace telmir
