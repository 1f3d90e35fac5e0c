/*
 * Implements the point-to-point channel on top of the UDP endpoint: a packed address:port word
 * names the peer, a second word with two flag bits names the only sender accepted, and every
 * received datagram is checked against it before its type is handled. Received datagrams are
 * handled under one channel lock, and the replies they queue go out together when the lock is
 * released or a callback is called. The handshake is three datagrams: Connect, ConnectAnswer and
 * ConnectConfirm. Two timers keep the connection alive: keep-alive sends a ping after silence, and
 * reply repeats it until the peer answers or gives up.
 */
#include "udp_server.h"

#include <QUuid>
#include <cstring>

using namespace packet;

namespace {

// The flags sit above the 48 bits PackAddress fills (address in bits 16 to 47, port in bits 0 to
// 15), so they never overlap them; AddressOf and PortOf drop them through their casts.
constexpr std::uint64_t ExpectAddress = 1ull << 49;
constexpr std::uint64_t ExpectPort = 1ull << 48;

std::uint64_t PackAddress(std::uint32_t address, std::uint16_t port)
{
    return (std::uint64_t(address) << 16) | port;
}

std::uint32_t AddressOf(std::uint64_t packed) { return static_cast<std::uint32_t>(packed >> 16); }
std::uint16_t PortOf(std::uint64_t packed) { return static_cast<std::uint16_t>(packed & 0xFFFF); }

} // namespace

TUDPServer::TUDPServer(TTimerClock& clock)
    : identifier_(QUuid::createUuid().toString(QUuid::Id128).toUpper()), timers_(clock)
{
    keepAliveTimer_ = timers_.AddTimer(KeepAliveInterval, [this](TTimerItem&) { KeepAliveFired(); });
    replyTimer_ = timers_.AddTimer(ReplyInterval, [this](TTimerItem& item) { ReplyFired(item); });
}

TUDPServer::~TUDPServer() { StopThreads(); }

void TUDPServer::StopThreads()
{
    // Set first, so that the Disconnect inside Close and any CallOut still running call no
    // callback.
    silent_ = true;
    Close();
    StopWorker();
    timers_.Stop();
}

void TUDPServer::Opened(int socket)
{
    grantedReceiveBuffer_ = SetReceiveBufferSize(SocketBufferBytes);
    SetSendBufferSize(SocketBufferBytes);
    TDatagramInbox::EnableCoalescing(socket);
}

QString TUDPServer::PeerIP() const
{
    const std::uint64_t peer = peer_;
    // Zero means no peer has been set; a set peer always packs a nonzero address or port.
    if (peer == 0)
        return QString();
    char text[16];
    FormatIPv4(AddressOf(peer), text);
    return QString::fromLatin1(text);
}

std::uint16_t TUDPServer::PeerPort() const { return PortOf(peer_); }

void TUDPServer::SetPeer(std::uint32_t address, std::uint16_t port) { peer_ = PackAddress(address, port); }

bool TUDPServer::IsPeer(const TPeerAddress& from) const
{
    return peer_ == PackAddress(from.Address, from.Port);
}

bool TUDPServer::AcceptsSender(const TPeerAddress& from) const
{
    const std::uint64_t expected = expected_;
    if ((expected & ExpectAddress) && AddressOf(expected) != from.Address)
        return false;
    return !(expected & ExpectPort) || PortOf(expected) == from.Port;
}

void TUDPServer::ExpectPeer(const QString& address)
{
    std::uint32_t value = 0;
    // Ignored once connected, so the filter never widens from the peer's exact address and port to
    // a whole address. Port 0 carries no meaning here, because ExpectPort is not set.
    if (!connected_ && ParseIPv4(address, value))
        expected_ = ExpectAddress | PackAddress(value, 0);
}

void TUDPServer::Connect(const QString& address, std::uint16_t port)
{
    std::uint32_t value = 0;
    if (!Active() || connected_ || !ParseIPv4(address, value))
        return;
    // The peer is set before the packet leaves, so that the ConnectAnswer passes the IsPeer check
    // in HandleDatagram.
    SetPeer(value, port);
    expected_ = ExpectAddress | ExpectPort | PackAddress(value, port);
    SendTypeTo(packet::Connect, value, port);
}

void TUDPServer::BecomeConnected()
{
    timers_.SetTimer(keepAliveTimer_, true);
    const std::uint64_t peer = peer_;
    // The filter narrows to the exact peer, whichever side began the handshake.
    expected_ = ExpectAddress | ExpectPort | peer;
    connected_ = true;
}

void TUDPServer::Disconnect()
{
    // The exchange lets only one caller among racing threads stop the timers and report. peer_ and
    // expected_ are kept.
    if (!connected_.exchange(false))
        return;
    timers_.SetTimer(replyTimer_, false);
    timers_.SetTimer(keepAliveTimer_, false);
    if (Active() && !silent_ && OnDisconnected)
        OnDisconnected(*this);
}

void TUDPServer::Close()
{
    Disconnect();
    TUDPBase::Close();
}

void TUDPServer::SendData(const void* buffer, std::uint16_t length)
{
    const std::uint64_t peer = peer_;
    // Only a peer is needed, not a connection, so data can be sent while the handshake is still
    // running.
    if (!Active() || peer == 0 || length > MaxDataBytes)
        return;
    auto lease = pool_.Take();
    char* packet = lease.Data();
    WriteHeader(packet, Data, length);
    if (length)
        std::memcpy(packet + HeaderBytes, buffer, length);
    SendBuf(AddressOf(peer), PortOf(peer), packet, static_cast<std::uint16_t>(HeaderBytes + length));
}

void TUDPServer::SendPacket(const char* packet, unsigned length)
{
    const std::uint64_t peer = peer_;
    if (connected_)
        SendBuf(AddressOf(peer), PortOf(peer), packet, static_cast<std::uint16_t>(length));
}

void TUDPServer::SendType(std::uint8_t type)
{
    char packet[HeaderBytes];
    WriteHeader(packet, type, 0);
    SendPacket(packet, sizeof packet);
}

void TUDPServer::SendTypeTo(std::uint8_t type, std::uint32_t address, std::uint16_t port)
{
    char packet[HeaderBytes];
    WriteHeader(packet, type, 0);
    SendBuf(address, port, packet, sizeof packet);
}

void TUDPServer::QueuePacket(TChannelLock&, const char* head, unsigned headLength, const void* data,
                             unsigned dataLength)
{
    if (!connected_)
        return;
    // Flushing first makes room, so Add is never called on a full outbox.
    if (outbox_.Full())
        FlushOutbox();
    const std::uint64_t peer = peer_;
    outbox_.Add(AddressOf(peer), PortOf(peer), head, headLength, data, dataLength);
}

void TUDPServer::QueueTypeTo(TChannelLock&, std::uint8_t type, std::uint32_t address, std::uint16_t port)
{
    char packet[HeaderBytes];
    WriteHeader(packet, type, 0);
    if (outbox_.Full())
        FlushOutbox();
    outbox_.Add(address, port, packet, sizeof packet);
}

void TUDPServer::QueueType(TChannelLock& lock, std::uint8_t type)
{
    char packet[HeaderBytes];
    WriteHeader(packet, type, 0);
    QueuePacket(lock, packet, sizeof packet);
}

void TUDPServer::FlushOutbox()
{
    if (outbox_.Empty())
        return;
    outbox_.Flush([this](mmsghdr* messages, unsigned count) { return SendMessages(messages, count); });
}

void TUDPServer::ReportErrorUnlocked(TChannelLock& lock, int kind, const QString& message)
{
    if (OnError)
        lock.CallOut([&] { ReportError(kind, message); });
}

void TUDPServer::DoReceive(const char* buffer, std::uint16_t length, const TPeerAddress& peer)
{
    TChannelLock lock(*this);
    HandleDatagram(buffer, length, peer, lock);
}

void TUDPServer::ReceiveFrom(int socket)
{
    // A batch can hold many datagrams. They share one lock, so the replies they queue go out in
    // few send calls.
    const unsigned messages = inbox_.Receive(socket);
    if (!messages || !Active())
        return;
    TChannelLock lock(*this);
    inbox_.ForEachDatagram(messages, [&](const char* data, std::uint16_t size, const TPeerAddress& from) {
        // An exception is caught per datagram, so the other datagrams in the batch are still
        // handled.
        try {
            HandleDatagram(data, size, from, lock);
        } catch (const std::exception& error) {
            ReportErrorUnlocked(lock, 2, QString::fromLocal8Bit(error.what()));
        } catch (...) {
            ReportErrorUnlocked(lock, 2, QStringLiteral("unknown error"));
        }
    });
}

void TUDPServer::HandleDatagram(const char* data, std::uint16_t size, const TPeerAddress& from,
                                TChannelLock& lock)
{
    TPacket packet;
    if (!ParsePacket(data, size, packet) || !AcceptsSender(from)) {
        ++dropped_;
        return;
    }
    // Stream traffic counts as a sign of life, so no ping is sent during a transfer.
    if (connected_ && packet.Type >= ObjectHeader && packet.Type <= ObjectComplete)
        timers_.SetTimer(keepAliveTimer_, true);

    switch (packet.Type) {
    case packet::Connect:
        // Any sender the filter lets through becomes the peer. Once connected, only the current
        // peer gets this far.
        SetPeer(from.Address, from.Port);
        QueueTypeTo(lock, ConnectAnswer, from.Address, from.Port);
        break;
    case ConnectAnswer:
    case ConnectConfirm:
        if (!IsPeer(from)) { // a handshake belongs to the address it was begun with
            ++dropped_;
            break;
        }
        // The side that began the handshake gets ConnectAnswer and confirms it. The other side
        // gets ConnectConfirm. Both become connected.
        BecomeConnected();
        if (packet.Type == ConnectAnswer)
            QueueType(lock, ConnectConfirm);
        break;
    case Ping:
        if (connected_)
            QueueType(lock, Pong);
        break;
    case Pong:
        if (connected_) {
            timers_.SetTimer(keepAliveTimer_, true);
            timers_.SetTimer(replyTimer_, false);
        }
        break;
    case Data:
        if (OnData)
            lock.CallOut([&] { OnData(packet.Payload, packet.Length, from); });
        break;
    default:
        HandleStreamPacket(packet, lock);
        break;
    }
}

void TUDPServer::KeepAliveFired()
{
    if (!connected_)
        return;
    // The count restarts here because each silence begins a new round of pings.
    replyTimer_->Count = 0;
    timers_.SetTimer(replyTimer_, true);
    SendType(Ping);
}

void TUDPServer::ReplyFired(TTimerItem& item)
{
    item.Count = static_cast<std::uint16_t>(item.Count + 1);
    // Each firing adds one to the count. On counts 1 and 2 another ping goes out. On count 3 the
    // peer is given up, after three unanswered pings.
    if (item.Count > 2) {
        Disconnect();
        return;
    }
    // This stops the keep-alive timer, so it cannot start a new round and reset the count. A Pong
    // starts it again.
    timers_.SetTimer(keepAliveTimer_, false);
    SendType(Ping);
}
