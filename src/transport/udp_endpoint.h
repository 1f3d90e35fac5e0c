#pragma once
#include "transport/worker_thread.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct mmsghdr;

namespace telmir {

// The address of the other side of one datagram. The text is kept in a fixed array so that
// receiving allocates nothing per datagram.
struct PeerAddress {
    char ip[16] = {};          // dotted IPv4, at most 15 characters
    std::uint16_t port = 0;    // host order
    std::uint32_t address = 0; // IPv4 address in network order, for fast comparison

    QString ipText() const { return QString::fromLatin1(ip); }
};

// One IPv4 UDP socket and a worker that receives on it. It knows nothing of what datagrams
// mean: every received datagram of at least one byte goes to doReceive with its sender.
class UdpEndpoint {
public:
    // error kinds: 0 the socket library cannot start (never on this platform), 1 while
    // sending, 2 while receiving or handing a datagram up.
    using ErrorCallback = std::function<void(int kind, const QString& message)>;
    using ReceiveCallback = std::function<void(const char* buffer, std::uint16_t length, const PeerAddress& peer)>;

    static constexpr int ReceiveBufferBytes = 65535;

    UdpEndpoint();
    virtual ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    // Binds "0.0.0.0" (any, letter case ignored) or a dotted address, no name lookup.
    // False when already open or when the socket cannot be created or bound.
    bool open(const QString& address, std::uint16_t port);
    void close();
    // Asks the kernel for a larger receive buffer (the grant may be smaller); 0 on failure.
    int setReceiveBufferSize(int bytes);
    void sendBuf(const QString& address, std::uint16_t port, const void* buffer, std::uint16_t length);
    void sendBuf(std::uint32_t address, std::uint16_t port, const void* buffer, std::uint16_t length);

    bool active() const { return active_; }
    QString localIP() const;
    std::uint16_t localPort() const { return localPort_; }
    // The bound socket (-1 when closed), for reading its options on the receive thread.
    int socket() const { return socket_; }

    ErrorCallback onError;
    ReceiveCallback onReceive;

protected:
    // Called on the receive thread for every datagram of at least one byte.
    virtual void doReceive(const char* buffer, std::uint16_t length, const PeerAddress& peer);
    // Called by Open with the bound socket, before the endpoint becomes active.
    virtual void opened(int socket) { }
    // Waits for datagrams on `socket` and hands each to handOver. The default takes one
    // datagram per call; a subclass may take many (recvmmsg). Runs under the receive lock.
    virtual void receiveFrom(int socket);
    // Calls doReceive, reporting an error raised inside it with kind 2.
    void handOver(const char* buffer, std::uint16_t length, const PeerAddress& peer);
    void reportError(int kind, const QString& message);
    int setSendBufferSize(int bytes);
    // Sends prepared messages in one call under the send lock (sendmmsg); returns the number
    // sent, or -1 with errno set (EBADF when the endpoint is closed).
    int sendMessages(mmsghdr* messages, unsigned count);
    // Stops the receive worker. A derived class calls it (after closing the socket) first
    // thing in its destructor, so that no receive step runs into a half-destroyed object.
    void stopWorker();

private:
    void receiveStep();

    std::atomic<bool> active_ {false};
    std::atomic<int> socket_ {-1};
    int pendingClose_ = -1; // a socket closed from inside a receive step, released after it
    std::mutex receiveLock_;
    std::mutex sendLock_;
    std::unique_ptr<WorkerThread> worker_;
    char localIP_[16] = {};
    std::uint16_t localPort_ = 0;
    std::unique_ptr<char[]> buffer_;
};

// Dotted text of an IPv4 address in network order into a 16-byte array.
void formatIPv4(std::uint32_t address, char text[16]);
// Dotted text to an IPv4 address in network order; false for anything else.
bool parseIPv4(const QString& text, std::uint32_t& address);

} // namespace telmir
