/*
 * Carries out the channel's handshake, peer filtering, keep-alive and sending. receiveFrom takes a
 * batch of datagrams from the inbox and handles each one under a single ChannelLock.
 * handleDatagram parses the packet and drops it unless expected_ accepts the sender; it then
 * answers Connect with ConnectAnswer, answers ConnectAnswer with ConnectConfirm, and passes stream
 * types to handleStreamPacket. Three timers drive the rest: connectTimer_ resends with backoff,
 * keepAliveTimer_ pings after silence, and replyTimer_ disconnects when no pong comes. peer_ and
 * expected_ are packed atomics, so senders on any thread read them without the lock.
 */
#include "datagram_channel.h"

#include "codec/share.h"

#include <QUuid>
#include <cstring>

namespace telmir {

using namespace packet;

namespace {

// Flags sit above the 48 bits that packAddress uses, so expected_ holds flags | address | port in
// one atomic.
constexpr std::uint64_t ExpectAddress = 1ull << 49;
constexpr std::uint64_t ExpectPort = 1ull << 48;

// The address takes bits 16 to 47 and the port the low 16; for example 0x0A000001 with port 5000
// packs to 0x0A0000011388. A value of 0 means no peer (see peerIP and sendData).
std::uint64_t packAddress(std::uint32_t address, std::uint16_t port) { return (std::uint64_t(address) << 16) | port; }

std::uint32_t addressOf(std::uint64_t packed) { return static_cast<std::uint32_t>(packed >> 16); }
std::uint16_t portOf(std::uint64_t packed) { return static_cast<std::uint16_t>(packed & 0xFFFF); }

} // namespace

QString DatagramChannel::newIdentifier() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

DatagramChannel::DatagramChannel(TimerClock& clock, const QString& identifier)
    : identifier_(identifier.isEmpty() ? newIdentifier() : identifier), timers_(clock)
{
    // Each timer is created once here; the rest of the code only turns them on and off with
    // setTimer.
    keepAliveTimer_ = timers_.addTimer(KeepAliveInterval, [this](TimerItem&) { keepAliveFired(); });
    replyTimer_ = timers_.addTimer(ReplyInterval, [this](TimerItem& item) { replyFired(item); });
    connectTimer_ = timers_.addTimer(ConnectRetryMs, [this](TimerItem& item) { connectFired(item); });
}

DatagramChannel::~DatagramChannel() { stopThreads(); }

void DatagramChannel::stopThreads()
{
    // Set before close so that the disconnect inside it, and any callOut, calls no callback.
    silent_ = true;
    close();
    stopWorker();
    timers_.stop();
}

void DatagramChannel::opened(int socket)
{
    grantedReceiveBuffer_ = setReceiveBufferSize(socketBufferBytes);
    setSendBufferSize(socketBufferBytes);
    DatagramInbox::enableCoalescing(socket);
}

QString DatagramChannel::peerIP() const
{
    const std::uint64_t peer = peer_;
    if (peer == 0)
        return QString();
    char text[16];
    formatIPv4(addressOf(peer), text);
    return QString::fromLatin1(text);
}

std::uint16_t DatagramChannel::peerPort() const { return portOf(peer_); }

void DatagramChannel::setPeer(std::uint32_t address, std::uint16_t port) { peer_ = packAddress(address, port); }

bool DatagramChannel::isPeer(const PeerAddress& from) const { return peer_ == packAddress(from.address, from.port); }

// With expected_ at 0 every sender passes. With only ExpectAddress, the zero port that expectPeer
// packs is never compared.
bool DatagramChannel::acceptsSender(const PeerAddress& from) const
{
    const std::uint64_t expected = expected_;
    if ((expected & ExpectAddress) && addressOf(expected) != from.address)
        return false;
    return !(expected & ExpectPort) || portOf(expected) == from.port;
}

void DatagramChannel::expectPeer(const QString& address)
{
    std::uint32_t value = 0;
    // Ignored once connected, so the filter cannot widen from address and port back to address
    // alone.
    if (!connected_ && parseIPv4(address, value))
        expected_ = ExpectAddress | packAddress(value, 0);
}

void DatagramChannel::connect(const QString& address, std::uint16_t port)
{
    std::uint32_t value = 0;
    if (!active() || connected_ || !parseIPv4(address, value))
        return;
    setPeer(value, port);
    expected_ = ExpectAddress | ExpectPort | packAddress(value, port);
    // Restarts the firing count that connectFired uses to space out the retries.
    connectTimer_->count = 0;
    timers_.setTimer(connectTimer_, true);
    sendTypeTo(packet::Connect, value, port);
}

// Fires every ConnectRetryMs while connecting: a packet goes again at the 1st, 3rd, 7th, ...
// firing (each wait twice the last), and the attempt ends a wait after the last packet.
void DatagramChannel::connectFired(TimerItem& item)
{
    if (connected_ || !active()) {
        timers_.setTimer(connectTimer_, false);
        return;
    }
    const unsigned fired = ++item.count;
    // With ConnectTries 5 the limit is 31. Packets go at connect and at firings 1, 3, 7 and 15,
    // five in all, and the 31st firing, 7.75 s after connect, ends the attempt.
    if (fired >= (1u << ConnectTries) - 1) {
        timers_.setTimer(connectTimer_, false);
        reportError(1, QStringLiteral("no answer to connect"));
        if (!silent_ && onConnectFailed)
            onConnectFailed(*this);
        return;
    }
    if ((fired & (fired + 1)) == 0) {
        const std::uint64_t peer = peer_;
        sendTypeTo(packet::Connect, addressOf(peer), portOf(peer));
    }
}

void DatagramChannel::becomeConnected()
{
    // The handshake is over, so the implicit confirmation in handleDatagram no longer applies.
    answered_ = false;
    timers_.setTimer(connectTimer_, false);
    timers_.setTimer(keepAliveTimer_, true);
    const std::uint64_t peer = peer_;
    // expected_ is narrowed to the peer's address and port before connected_ becomes true.
    expected_ = ExpectAddress | ExpectPort | peer;
    connected_ = true;
}

void DatagramChannel::disconnect()
{
    timers_.setTimer(connectTimer_, false);
    answered_ = false;
    // exchange lets only one of several concurrent callers go on to stop the timers and call
    // onDisconnected.
    if (!connected_.exchange(false))
        return;
    timers_.setTimer(replyTimer_, false);
    timers_.setTimer(keepAliveTimer_, false);
    if (active() && !silent_ && onDisconnected)
        onDisconnected(*this);
}

void DatagramChannel::close()
{
    disconnect();
    UdpEndpoint::close();
}

void DatagramChannel::sendData(const void* buffer, std::uint16_t length)
{
    const std::uint64_t peer = peer_;
    // Needs only an open socket and a known peer. A length over MaxDataBytes is dropped without
    // any report.
    if (!active() || peer == 0 || length > MaxDataBytes)
        return;
    auto lease = pool_.take();
    char* packet = lease.data();
    writeHeader(packet, Data, length);
    if (length)
        std::memcpy(packet + HeaderBytes, buffer, length);
    sendBuf(addressOf(peer), portOf(peer), packet, static_cast<std::uint16_t>(HeaderBytes + length));
}

void DatagramChannel::sendPacket(const char* packet, unsigned length)
{
    const std::uint64_t peer = peer_;
    // Outside a connection the packet is silently dropped.
    if (connected_)
        sendBuf(addressOf(peer), portOf(peer), packet, static_cast<std::uint16_t>(length));
}

void DatagramChannel::sendType(std::uint8_t type)
{
    char packet[HeaderBytes];
    writeHeader(packet, type, 0);
    sendPacket(packet, sizeof packet);
}

void DatagramChannel::sendTypeTo(std::uint8_t type, std::uint32_t address, std::uint16_t port)
{
    char packet[HeaderBytes];
    writeHeader(packet, type, 0);
    sendBuf(address, port, packet, sizeof packet);
}

void DatagramChannel::queuePacket(ChannelLock&, const char* head, unsigned headLength, const void* data,
                                  unsigned dataLength)
{
    if (!connected_)
        return;
    // A full outbox is sent first, so add always finds room.
    if (outbox_.full())
        flushOutbox();
    const std::uint64_t peer = peer_;
    outbox_.add(addressOf(peer), portOf(peer), head, headLength, data, dataLength);
}

void DatagramChannel::queueTypeTo(ChannelLock&, std::uint8_t type, std::uint32_t address, std::uint16_t port)
{
    char packet[HeaderBytes];
    writeHeader(packet, type, 0);
    if (outbox_.full())
        flushOutbox();
    outbox_.add(address, port, packet, sizeof packet);
}

void DatagramChannel::queueType(ChannelLock& lock, std::uint8_t type)
{
    char packet[HeaderBytes];
    writeHeader(packet, type, 0);
    queuePacket(lock, packet, sizeof packet);
}

void DatagramChannel::flushOutbox()
{
    if (outbox_.empty())
        return;
    outbox_.flush([this](mmsghdr* messages, unsigned count) { return sendMessages(messages, count); });
}

void DatagramChannel::reportErrorUnlocked(ChannelLock& lock, int kind, const QString& message)
{
    if (onError)
        lock.callOut([&] { reportError(kind, message); });
}

void DatagramChannel::doReceive(const char* buffer, std::uint16_t length, const PeerAddress& peer)
{
    ChannelLock lock(*this);
    handleDatagram(buffer, length, peer, lock);
}

void DatagramChannel::receiveFrom(int socket)
{
    // Nothing is handled while the channel is inactive, even if datagrams were read.
    const unsigned messages = inbox_.receive(socket);
    if (!messages || !active())
        return;
    // One lock covers the whole batch; packets queued as replies leave together when it is
    // destroyed.
    ChannelLock lock(*this);
    inbox_.forEachDatagram(messages, [&](const char* data, std::uint16_t size, const PeerAddress& from) {
        // An exception from one datagram is reported and the rest of the batch is still handled.
        try {
            handleDatagram(data, size, from, lock);
        } catch (const std::exception& error) {
            reportErrorUnlocked(lock, 2, QString::fromLocal8Bit(error.what()));
        } catch (...) {
            reportErrorUnlocked(lock, 2, QStringLiteral("unknown error"));
        }
    });
}

void DatagramChannel::handleDatagram(const char* data, std::uint16_t size, const PeerAddress& from, ChannelLock& lock)
{
    Packet packet;
    if (!parsePacket(data, size, packet)) {
        ++dropped_;
        return;
    }
    if (!acceptsSender(from)) {
        refuseStranger(packet, from);
        return;
    }
    const bool streamPacket = packet.type >= ObjectHeader && packet.type <= ObjectComplete;
    // Only a side whose answer went out (answered_) and only the recorded peer can be connected
    // this way.
    if (!connected_ && answered_ && (streamPacket || packet.type == Ping) && isPeer(from)) {
        becomeConnected(); // only a connected peer sends these: our answer came, its confirmation was lost
        if (onConnected)
            lock.callOut([&] { onConnected(*this); });
    }
    // Stream traffic counts as a sign of life, so the keep-alive restarts and no ping goes out
    // while data flows.
    if (connected_ && streamPacket)
        timers_.setTimer(keepAliveTimer_, true);

    switch (packet.type) {
    case packet::Connect:
        // The sender becomes the peer, so under an address-only filter any of its ports may start
        // the handshake. A connected side answers again, which covers an answer that was lost.
        setPeer(from.address, from.port);
        if (!connected_)
            answered_ = true;
        queueTypeTo(lock, ConnectAnswer, from.address, from.port);
        break;
    case ConnectAnswer:
    case ConnectConfirm: {
        if (!isPeer(from)) { // a handshake belongs to the address it was begun with
            ++dropped_;
            break;
        }
        // A repeated answer is confirmed again but does not call onConnected a second time.
        const bool wasConnected = connected_;
        becomeConnected();
        if (packet.type == ConnectAnswer)
            queueType(lock, ConnectConfirm);
        if (!wasConnected && onConnected)
            lock.callOut([&] { onConnected(*this); });
        break;
    }
    case Ping:
        if (connected_)
            queueType(lock, Pong);
        break;
    case Pong:
        if (connected_) {
            timers_.setTimer(keepAliveTimer_, true);
            timers_.setTimer(replyTimer_, false);
        }
        break;
    case Data:
        if (onData)
            lock.callOut([&] { onData(packet.Payload, packet.length, from); });
        break;
    default:
        handleStreamPacket(packet, lock);
        break;
    }
}

void DatagramChannel::refuseStranger(const Packet& packet, const PeerAddress& from)
{
    ++dropped_;
    // Only refused Connect packets are logged, and only the first LoggedRefusals of them; all
    // refusals are counted.
    if (packet.type != packet::Connect || refusedConnects_ >= LoggedRefusals)
        return;
    ++refusedConnects_;
    char stranger[16];
    char expected[16];
    formatIPv4(from.address, stranger);
    formatIPv4(addressOf(expected_), expected);
    writeLog(QStringLiteral("Channel %1 refused a connect from %2:%3: it belongs to a session with %4")
                 .arg(identifier_, QString::fromLatin1(stranger))
                 .arg(from.port)
                 .arg(QString::fromLatin1(expected)));
}

void DatagramChannel::keepAliveFired()
{
    if (!connected_)
        return;
    // The reply count restarts so that the peer gets the full two retries.
    replyTimer_->count = 0;
    timers_.setTimer(replyTimer_, true);
    sendType(Ping);
}

void DatagramChannel::replyFired(TimerItem& item)
{
    // Firings 1 and 2 ping again and the third disconnects, about 4.5 s after the first ping. A
    // pong stops this timer and restarts the keep-alive.
    item.count = static_cast<std::uint16_t>(item.count + 1);
    if (item.count > 2) {
        disconnect();
        return;
    }
    // While pongs are awaited only this timer pings; the keep-alive stays off.
    timers_.setTimer(keepAliveTimer_, false);
    sendType(Ping);
}

} // namespace telmir
