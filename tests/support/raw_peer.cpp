/*
 * Implements RawPeer, a blocking UDP socket held to loopback that tests use as the far end of a
 * channel, and the wire helpers that build and read its datagrams. Every datagram is a one-byte
 * type, a 16-bit payload length and the payload. The builders fill their payloads with the packet
 * module's integer writers and wrap them through packet(). RawPeer sends finished datagrams with
 * sendTo and reads them back with receive, receiveType, poll and drain; receiveType sorts them by
 * their first byte through wire::typeOf.
 */
#include "support/raw_peer.h"

#include "transport/packet_format.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telmir {

RawPeer::RawPeer(const QString& local) : address_(local)
{
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // An 8 MiB receive buffer (8 << 20 bytes) lets a burst from the channel queue up in the kernel
    // until the test reads it, instead of being dropped.
    int size = 8 << 20;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, local.toLatin1().constData(), &address.sin_addr) != 1
        || (ntohl(address.sin_addr.s_addr) >> 24) != 127)
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // loopback only
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // getsockname reads back the port the system picked, which port() then reports.
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

RawPeer::~RawPeer() { ::close(socket_); }

void RawPeer::sendTo(std::uint16_t port, const QByteArray& datagram) const
{
    sendTo(QStringLiteral("127.0.0.1"), port, datagram);
}

void RawPeer::sendTo(const QString& address, std::uint16_t port, const QByteArray& datagram) const
{
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // A destination that does not parse, or is not 127.x, is dropped without anything being sent.
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr) != 1
        || (ntohl(to.sin_addr.s_addr) >> 24) != 127)
        return; // only ever loopback
    ::sendto(socket_, datagram.constData(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

std::optional<QByteArray> RawPeer::receive(std::chrono::milliseconds deadline, QString* fromAddress,
                                           std::uint16_t* fromPort)
{
    pollfd wait {socket_, POLLIN, 0};
    // A timeout and a poll error both give no datagram.
    if (::poll(&wait, 1, static_cast<int>(deadline.count())) <= 0)
        return std::nullopt;
    // 65536 bytes holds any UDP payload, so no datagram is cut short; the array is then shrunk to
    // the received size.
    QByteArray datagram(65536, 0);
    sockaddr_in from {};
    socklen_t length = sizeof from;
    const ssize_t count = ::recvfrom(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                     &length);
    if (count < 0)
        return std::nullopt;
    datagram.resize(count);
    if (fromAddress) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        *fromAddress = QString::fromLatin1(text);
    }
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    return datagram;
}

std::optional<QByteArray> RawPeer::receiveType(std::uint8_t type, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The time left is worked out again on every pass. Once the deadline has passed each wait is
    // zero, so datagrams already queued are still skipped until a match or an empty queue.
    // Example: two other types, then the wanted one, means three receives, and the third is
    // returned.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        auto datagram = receive(left.count() > 0 ? left : std::chrono::milliseconds(0));
        // An empty datagram counts as type 0 here.
        if (!datagram || wire::typeOf(*datagram) == type)
            return datagram;
    }
}

void RawPeer::drain()
{
    // Discards every queued datagram, ending at the first zero-wait poll that finds none.
    while (poll()) { }
}

namespace wire {

QByteArray packet(std::uint8_t type, const QByteArray& payload)
{
    // Example: type 5 with a 4-byte payload gives 7 bytes: the type, the length 4 in bytes 1–2,
    // then the payload. The length field holds the payload size cut to 16 bits.
    QByteArray datagram(3, 0);
    datagram[0] = static_cast<char>(type);
    packet::writeU16(datagram.data() + 1, static_cast<std::uint16_t>(payload.size()));
    return datagram + payload;
}

QByteArray header(std::uint64_t size, std::uint16_t chunkSize, const QByteArray& name)
{
    // Payload: total size in 8 bytes, chunk size in the next 2, then the name bytes.
    QByteArray payload(10, 0);
    packet::writeU64(payload.data(), size);
    packet::writeU16(payload.data() + 8, chunkSize);
    return packet(packet::ObjectHeader, payload + name);
}

QByteArray Request(std::uint16_t window, std::uint32_t start)
{
    // Payload: window in 2 bytes, then the first chunk index in 4.
    QByteArray payload(6, 0);
    packet::writeU16(payload.data(), window);
    packet::writeU32(payload.data() + 2, start);
    return packet(packet::ChunkRequest, payload);
}

QByteArray Chunk(std::uint32_t index, const QByteArray& data)
{
    // Payload: chunk index in 4 bytes, then the chunk data.
    QByteArray payload(4, 0);
    packet::writeU32(payload.data(), index);
    return packet(packet::Chunk, payload + data);
}

QByteArray ack(std::uint32_t index)
{
    QByteArray payload(4, 0);
    packet::writeU32(payload.data(), index);
    return packet(packet::ChunkAck, payload);
}

std::uint8_t typeOf(const QByteArray& datagram) { return datagram.isEmpty() ? 0 : std::uint8_t(datagram[0]); }
std::uint16_t lengthOf(const QByteArray& datagram)
{
    return datagram.size() < 3 ? 0 : packet::readU16(datagram.constData() + 1);
}
QByteArray payloadOf(const QByteArray& datagram) { return datagram.mid(3); }
// Offsets count from the datagram's first byte, so payload fields start at offset 3. The caller
// must keep offset plus field width inside the datagram.
std::uint32_t u32At(const QByteArray& datagram, int offset) { return packet::readU32(datagram.constData() + offset); }
std::uint16_t u16At(const QByteArray& datagram, int offset) { return packet::readU16(datagram.constData() + offset); }
std::uint64_t u64At(const QByteArray& datagram, int offset) { return packet::readU64(datagram.constData() + offset); }

} // namespace wire

} // namespace telmir
