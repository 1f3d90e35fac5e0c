#pragma once
#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

namespace telmir {

// A plain UDP socket on a loopback address (127.0.0.1 unless told) that plays the other side
// of a channel by hand, so tests see every datagram the channel sends and can send it
// anything. It sends to loopback addresses only.
class RawPeer {
public:
    explicit RawPeer(const QString& address = QStringLiteral("127.0.0.1"));
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    std::uint16_t port() const { return port_; }
    const QString& address() const { return address_; }
    void sendTo(std::uint16_t port, const QByteArray& datagram) const; // to 127.0.0.1
    void sendTo(const QString& address, std::uint16_t port, const QByteArray& datagram) const;
    // The next datagram, or nothing within the deadline; `from` gets its sender.
    std::optional<QByteArray> receive(std::chrono::milliseconds deadline = std::chrono::seconds(10),
                                      QString* fromAddress = nullptr, std::uint16_t* fromPort = nullptr);
    // The next datagram of this type; datagrams of other types before it are skipped.
    std::optional<QByteArray> receiveType(std::uint8_t type,
                                          std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // A datagram already waiting, without waiting.
    std::optional<QByteArray> poll() { return receive(std::chrono::milliseconds(0)); }
    void drain();

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
    QString address_;
};

// packet builders and readers for the channel's wire format.
namespace wire {
QByteArray packet(std::uint8_t type, const QByteArray& payload = QByteArray());
QByteArray header(std::uint64_t size, std::uint16_t chunkSize, const QByteArray& name);
QByteArray Request(std::uint16_t window, std::uint32_t start);
QByteArray Chunk(std::uint32_t index, const QByteArray& data);
QByteArray ack(std::uint32_t index);
std::uint8_t typeOf(const QByteArray& datagram);
std::uint16_t lengthOf(const QByteArray& datagram);
QByteArray payloadOf(const QByteArray& datagram);
std::uint32_t u32At(const QByteArray& datagram, int offset);
std::uint16_t u16At(const QByteArray& datagram, int offset);
std::uint64_t u64At(const QByteArray& datagram, int offset);
} // namespace wire

} // namespace telmir
