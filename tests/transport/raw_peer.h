#pragma once
#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <optional>

// A plain UDP socket on 127.0.0.1 that plays the other side of a channel by hand, so tests
// see every datagram the channel sends and can send it anything.
class TRawPeer {
public:
    TRawPeer();
    ~TRawPeer();
    TRawPeer(const TRawPeer&) = delete;
    TRawPeer& operator=(const TRawPeer&) = delete;

    std::uint16_t Port() const { return port_; }
    void SendTo(std::uint16_t port, const QByteArray& datagram) const;
    // The next datagram, or nothing within the deadline.
    std::optional<QByteArray> Receive(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // The next datagram of this type; datagrams of other types before it are skipped.
    std::optional<QByteArray> ReceiveType(std::uint8_t type,
                                          std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // A datagram already waiting, without waiting.
    std::optional<QByteArray> Poll() { return Receive(std::chrono::milliseconds(0)); }
    void Drain();

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

// Packet builders and readers for the channel's wire format.
namespace wire {
QByteArray Packet(std::uint8_t type, const QByteArray& payload = QByteArray());
QByteArray Header(std::uint64_t size, std::uint16_t chunkSize, const QByteArray& name);
QByteArray Request(std::uint16_t window, std::uint32_t start);
QByteArray Chunk(std::uint32_t index, const QByteArray& data);
QByteArray Ack(std::uint32_t index);
std::uint8_t TypeOf(const QByteArray& datagram);
std::uint16_t LengthOf(const QByteArray& datagram);
QByteArray PayloadOf(const QByteArray& datagram);
std::uint32_t U32At(const QByteArray& datagram, int offset);
std::uint16_t U16At(const QByteArray& datagram, int offset);
std::uint64_t U64At(const QByteArray& datagram, int offset);
} // namespace wire
