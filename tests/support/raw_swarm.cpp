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

namespace {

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

bool ToSocketAddress(const QString& address, quint16 port, sockaddr_in& out)
{
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return ::inet_pton(AF_INET, address.toLatin1().constData(), &out.sin_addr) == 1;
}

bool IsLoopback(const sockaddr_in& address) { return (ntohl(address.sin_addr.s_addr) >> 24) == 127; }

} // namespace

TRawSwarm::TRawSwarm(const QStringList& addresses, quint16 port) : port_(port), addresses_(addresses)
{
    firstAnswer_.resize(addresses.size());
    probeAnswersFrom_.resize(addresses.size());
    for (const QString& address : addresses) {
        signs_.append(MakeSign(QStringLiteral("swarm@") + address));
        infos_.push_back(FriendInfo(signs_.back(), QStringLiteral("swarm-") + address, address));
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        if (!ToSocketAddress(address, port, local) || !IsLoopback(local)) {
            error_ = QStringLiteral("%1 is not a loopback address").arg(address);
            ::close(fd);
            break;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            error_ = QStringLiteral("cannot bind %1:%2: %3").arg(address).arg(port).arg(QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            break;
        }
        sockets_.push_back(fd);
    }
    if (error_.isEmpty())
        receiver_ = std::thread([this] { ReceiveLoop(); });
}

TRawSwarm::~TRawSwarm()
{
    StopSending();
    stopReceiving_ = true;
    if (receiver_.joinable())
        receiver_.join();
    for (int fd : sockets_)
        ::close(fd);
}

QStringList TRawSwarm::Range(const QString& prefix, int first, int count)
{
    QStringList addresses;
    for (int host = first; host < first + count; ++host)
        addresses.append(prefix + QLatin1Char('.') + QString::number(host));
    return addresses;
}

QString TRawSwarm::NickName(int index) const { return QStringLiteral("swarm-") + Address(index); }

// ---- records ----

QString TRawSwarm::MakeSign(const QString& seed)
{
    return QString::fromLatin1(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray TRawSwarm::FriendInfo(const QString& sign, const QString& nickName, const QString& address)
{
    TContactRecord record;
    record.SetUserSign(sign);
    record.SetUserId(address);
    record.SetNickName(nickName);
    record.SetGroupName(DefaultGroupName);
    record.SetStatus(StatusOnline);
    record.SetLanIp(address);
    record.SetMacText(QStringLiteral("02-00-00-00-00-01"));
    record.SetLastDt(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    return record.FriendInfoBytes();
}

QString TRawSwarm::InfoRecord(int operation, const QString& sign, const QByteArray& friendInfo)
{
    QString record;
    SetXmlValue(record, u"function", fnFriend);
    SetXmlValue(record, u"operation", operation);
    SetXmlValue(record, u"UserSign", sign);
    SetXmlStream(record, u"FirendInfor", friendInfo);
    return record;
}

QString TRawSwarm::ProbeRecord()
{
    QString record;
    SetXmlValue(record, u"function", fnFriend);
    SetXmlValue(record, u"operation", opProbe);
    return record;
}

QString TRawSwarm::ChatRecord(const QString& sign, const QString& text)
{
    QString record;
    SetXmlValue(record, u"function", fnMessage);
    SetXmlValue(record, u"operation", opInstantMessage);
    SetXmlValue(record, u"UserSign", sign);
    SetXmlValue(record, u"MsgText", text);
    SetXmlValue(record, u"fontname", QStringLiteral("宋体"));
    SetXmlValue(record, u"fontsize", 9);
    SetXmlValue(record, u"fontcolor", QStringLiteral("clBlack"));
    SetXmlValue(record, u"fontstyle", QStringLiteral("0000"));
    SetXmlValue(record, u"dt", DateTimeText(QDateTime::currentDateTime()));
    return record;
}

QString TRawSwarm::PresenceRecord(int operation, const QString& sign, int status)
{
    QString record;
    SetXmlValue(record, u"function", fnPresence);
    SetXmlValue(record, u"operation", operation);
    SetXmlValue(record, u"UserSign", sign);
    SetXmlValue(record, u"Status", status);
    SetXmlValue(record, u"Lastdt", DateTimeText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))));
    return record;
}

QString TRawSwarm::OwnInfoRecord(int index, int operation) const
{
    return InfoRecord(operation, Sign(index), infos_.at(index));
}

// ---- tokens ----

QString TRawSwarm::Token(int sender, int number)
{
    return QStringLiteral("tk%1x%2").arg(sender, 3, 10, QLatin1Char('0')).arg(number, 5, 10, QLatin1Char('0'));
}

QString TRawSwarm::ChatText(int sender, int number)
{
    return QStringLiteral("flood %1 the quick brown fox jumps over the lazy dog").arg(Token(sender, number));
}

TRawSwarm::TTokenCounts TRawSwarm::CountTokens(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("tk(\\d{3})x(\\d{5})"));
    TTokenCounts counts;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        ++counts[{match.captured(1).toInt(), match.captured(2).toInt()}];
    }
    return counts;
}

// ---- sending ----

void TRawSwarm::Send(int index, const QString& record, const QString& to) { SendBytes(index, EncodeWireText(record), to); }

void TRawSwarm::SendBytes(int index, const QByteArray& datagram, const QString& to)
{
    sockaddr_in destination{};
    if (!ToSocketAddress(to, port_, destination) || !IsLoopback(destination))
        return; // only ever loopback
    ::sendto(sockets_.at(index), datagram.constData(), size_t(datagram.size()), 0,
             reinterpret_cast<sockaddr*>(&destination), sizeof destination);
}

bool TRawSwarm::Introduce(int index, const QString& target, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    std::unique_lock lock(seenLock_);
    probeAnswersFrom_[index].clear();
    while (!probeAnswersFrom_[index].contains(target)) {
        if (Clock::now() >= end)
            return false;
        lock.unlock();
        Send(index, ProbeRecord(), target);
        lock.lock();
        answerArrived_.wait_until(lock, std::min(end, Clock::now() + std::chrono::seconds(2)),
                                  [&] { return probeAnswersFrom_[index].contains(target); });
    }
    lock.unlock();
    Send(index, OwnInfoRecord(index, opIntroduction), target);
    return true;
}

// ---- receiving ----

void TRawSwarm::ReceiveLoop()
{
    std::vector<pollfd> polls;
    for (int fd : sockets_)
        polls.push_back({fd, POLLIN, 0});
    QByteArray buffer(65536, Qt::Uninitialized);
    while (!stopReceiving_) {
        if (::poll(polls.data(), polls.size(), 20) <= 0)
            continue;
        for (std::size_t i = 0; i < polls.size(); ++i) {
            if (!(polls[i].revents & POLLIN))
                continue;
            // Empty the socket: a burst of answers must not wait for the next poll.
            for (;;) {
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const ssize_t count = ::recvfrom(sockets_[i], buffer.data(), size_t(buffer.size()), MSG_DONTWAIT,
                                                 reinterpret_cast<sockaddr*>(&from), &length);
                if (count < 0)
                    break;
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                Handle(int(i), QByteArray(buffer.constData(), count), QString::fromLatin1(text));
            }
        }
    }
}

void TRawSwarm::Handle(int index, const QByteArray& datagram, const QString& from)
{
    int operation = 0;
    try {
        operation = telmir::MessageRecord::fromWire(datagram).operation();
    } catch (...) {
        return; // not a record the swarm understands
    }
    {
        std::lock_guard lock(seenLock_);
        ++received_[operation];
    }
    switch (operation) {
    case opProbe:
        if (answering_) {
            Send(index, OwnInfoRecord(index, opProbeAnswer), from);
            std::lock_guard lock(seenLock_);
            if (!firstAnswer_[index])
                firstAnswer_[index] = Clock::now();
        }
        break;
    case opInfoRequest:
        if (answering_)
            Send(index, OwnInfoRecord(index, opInfoAnswer), from);
        break;
    case opProbeAnswer: {
        std::lock_guard lock(seenLock_);
        probeAnswersFrom_[index].append(from);
        answerArrived_.notify_all();
        break;
    }
    default:
        break;
    }
}

int TRawSwarm::ProbesAnswered() const
{
    std::lock_guard lock(seenLock_);
    return int(std::count_if(firstAnswer_.begin(), firstAnswer_.end(), [](const auto& at) { return at.has_value(); }));
}

std::optional<TRawSwarm::Clock::time_point> TRawSwarm::FirstProbeAnswer(int index) const
{
    std::lock_guard lock(seenLock_);
    return firstAnswer_.at(index);
}

int TRawSwarm::Received(int operation) const
{
    std::lock_guard lock(seenLock_);
    const auto found = received_.find(operation);
    return found == received_.end() ? 0 : found->second;
}

// ---- background senders ----

bool TRawSwarm::Pace(Clock::time_point start, long long n, double perSecond)
{
    if (stopSending_)
        return false;
    if (perSecond <= 0)
        return true;
    const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n / perSecond));
    while (Clock::now() < due) {
        if (stopSending_)
            return false;
        std::this_thread::sleep_until(std::min(due, Clock::now() + std::chrono::milliseconds(50)));
    }
    return !stopSending_;
}

void TRawSwarm::Record(int sender, int number)
{
    const auto at = Clock::now();
    std::lock_guard lock(sentLock_);
    sent_.push_back({sender, number, at});
}

void TRawSwarm::StartMessages(const QString& target, const std::vector<int>& senders, int perSender, double perSecond)
{
    StopSending();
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
            datagrams.back().push_back(EncodeWireText(ChatRecord(Sign(sender), ChatText(sender, number))));
    }
    if (perSecond <= 0) {
        runningSenders_ = int(senders.size());
        for (std::size_t s = 0; s < senders.size(); ++s) {
            senders_.emplace_back([this, target, sender = senders[s], batch = std::move(datagrams[s])] {
                for (int number = 0; number < int(batch.size()) && !stopSending_; ++number) {
                    SendBytes(sender, batch[number], target);
                    Record(sender, number);
                }
                --runningSenders_;
            });
        }
        return;
    }
    runningSenders_ = 1;
    senders_.emplace_back([this, target, senders, perSender, perSecond, batches = std::move(datagrams)] {
        const auto start = Clock::now();
        long long n = 0;
        for (int number = 0; number < perSender; ++number) {
            for (std::size_t s = 0; s < senders.size(); ++s, ++n) {
                if (!Pace(start, n, perSecond)) {
                    --runningSenders_;
                    return;
                }
                SendBytes(senders[s], batches[s][number], target);
                Record(senders[s], number);
            }
        }
        --runningSenders_;
    });
}

void TRawSwarm::StartPresenceFlood(const QString& target, int index, std::chrono::microseconds every)
{
    StopSending();
    stopSending_ = false;
    runningSenders_ = 1;
    senders_.emplace_back([this, target, index, every] {
        const QByteArray datagram = EncodeWireText(PresenceRecord(opOnline, Sign(index), StatusOnline));
        const double perSecond = 1e6 / double(every.count());
        const auto start = Clock::now();
        for (long long n = 0; Pace(start, n, perSecond); ++n)
            SendBytes(index, datagram, target);
        --runningSenders_;
    });
}

QString TRawSwarm::StrangerSign(int number) { return MakeSign(QStringLiteral("stranger-%1").arg(number)); }

void TRawSwarm::StartStrangerIntroductions(const QString& target, int count, const std::vector<int>& from,
                                           double perSecond)
{
    StopSending();
    stopSending_ = false;
    runningSenders_ = 1;
    senders_.emplace_back([this, target, count, from, perSecond] {
        const auto start = Clock::now();
        for (int n = 0; n < count && Pace(start, n, perSecond); ++n) {
            const int index = from[std::size_t(n) % from.size()];
            const QString sign = StrangerSign(n);
            const QByteArray info = FriendInfo(sign, QStringLiteral("stranger-%1").arg(n), Address(index));
            SendBytes(index, EncodeWireText(InfoRecord(opIntroduction, sign, info)), target);
            Record(index, n);
        }
        --runningSenders_;
    });
}

bool TRawSwarm::WaitSent(std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (runningSenders_ > 0) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void TRawSwarm::StopSending()
{
    stopSending_ = true;
    for (std::thread& thread : senders_)
        if (thread.joinable())
            thread.join();
    senders_.clear();
    runningSenders_ = 0;
}

std::vector<TRawSwarm::TSentMessage> TRawSwarm::Sent() const
{
    std::lock_guard lock(sentLock_);
    return sent_;
}

int TRawSwarm::SentCount() const
{
    std::lock_guard lock(sentLock_);
    return int(sent_.size());
}
