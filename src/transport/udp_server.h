#pragma once
#include "transport/datagram_inbox.h"
#include "transport/datagram_outbox.h"
#include "transport/multi_timer.h"
#include "transport/packet_format.h"
#include "transport/packet_pool.h"
#include "transport/udp_base.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// A point-to-point channel over one UDP socket: a three-datagram handshake binds it to one
// peer, keep-alive pings notice a peer that has gone, and small typed packets carry the
// traffic. Sessions open it on "0.0.0.0" with port 0, announce LocalPort, and the side that
// learns the other's port calls Connect.
//
// Threads: packets are handled on the channel's receive thread and the keep-alive runs on
// the channel's timer thread, so OnData runs on the receive thread and OnDisconnected on the
// timer thread (or on the thread that calls Disconnect). Connect, SendData, Close and
// Disconnect may be called from any thread, usually the user-interface thread. Callbacks are
// called without any lock of the channel held; they must not destroy the channel. Destroying
// the channel stops both threads first and calls no callback.
//
// Safety: once connected, or after Connect or ExpectPeer, datagrams from any other address
// are dropped, connect packets included; short or inconsistent packets are dropped.
class TUDPServer : public TUDPBase {
public:
    using DisconnectedCallback = std::function<void(TUDPServer& sender)>;
    using DataCallback =
        std::function<void(const char* payload, std::uint16_t length, const TPeerAddress& peer)>;

    static constexpr std::uint16_t KeepAliveInterval = 5000; // ms of silence before a ping
    static constexpr std::uint16_t ReplyInterval = 1500;     // ms to wait for each pong
    static constexpr std::uint16_t MaxDataBytes = 65504;     // SendData payload limit

    explicit TUDPServer(TTimerClock& clock = TTimerClock::System());
    ~TUDPServer() override;

    // Only when open and not connected: the peer becomes Address:Port (only datagrams from
    // there are accepted from now on) and one connect packet goes there. No retry.
    void Connect(const QString& address, std::uint16_t port);
    // Accept datagrams only from this IPv4 address (any port until connected). A connected
    // channel already accepts only its peer, and keeps doing so.
    void ExpectPeer(const QString& address);
    // Local only: the peer is not told. Calls OnDisconnected if the channel was connected.
    virtual void Disconnect();
    // Disconnect, then close the socket.
    void Close();
    // One data packet to the peer (needs an open socket, not a connection); at most
    // MaxDataBytes, longer buffers are not sent.
    void SendData(const void* buffer, std::uint16_t length);

    // 32 upper-case hexadecimal digits, made at creation, never changed.
    const QString& Identifier() const { return identifier_; }
    QString PeerIP() const;
    std::uint16_t PeerPort() const;
    bool Connected() const { return connected_; }
    // Datagrams dropped as malformed, inconsistent or from a stranger.
    std::uint64_t DroppedDatagrams() const { return dropped_; }
    // The socket receive buffer the kernel granted (0 before Open).
    int GrantedReceiveBuffer() const { return grantedReceiveBuffer_; }

    DisconnectedCallback OnDisconnected;
    DataCallback OnData;
    // Socket buffers asked for at Open: room for the chunks in flight. The kernel may grant
    // less (net.core.rmem_max); the stream channel sizes its flight to what it granted.
    int SocketBufferBytes = 8 * 1024 * 1024;

protected:
    // The channel lock, one per channel, held around packet handling, timer callbacks and
    // the sending operations. Packets queued while holding it leave when it is released.
    class TChannelLock {
    public:
        explicit TChannelLock(TUDPServer& channel) : channel_(channel), lock_(channel.channelMutex_) {}
        ~TChannelLock() { channel_.FlushOutbox(); }
        TChannelLock(const TChannelLock&) = delete;
        TChannelLock& operator=(const TChannelLock&) = delete;

        // Sends what is queued, releases the lock for `call` (a callback of the owner) and
        // takes it again; the caller must expect the channel's state to have moved meanwhile.
        // Nothing is called once the channel is being destroyed.
        template <class Call> void CallOut(Call&& call)
        {
            if (channel_.silent_)
                return;
            channel_.FlushOutbox();
            lock_.unlock();
            struct TRelock {
                std::unique_lock<std::mutex>& lock;
                ~TRelock() { lock.lock(); }
            } relock{lock_};
            call();
        }

    private:
        TUDPServer& channel_;
        std::unique_lock<std::mutex> lock_;
    };

    // Stream packets (types 6 to 11) and unknown types, under the channel lock.
    virtual void HandleStreamPacket(const packet::TPacket& packet, TChannelLock& lock) {}

    // Queues a packet to the peer while the channel is connected: the head (at most
    // TDatagramOutbox::HeadBytes) is copied, `data` must stay valid while the lock is held.
    void QueuePacket(TChannelLock& lock, const char* head, unsigned headLength,
                     const void* data = nullptr, unsigned dataLength = 0);
    void QueueType(TChannelLock& lock, std::uint8_t type);
    // Queues an empty packet to an explicit address, connected or not.
    void QueueTypeTo(TChannelLock& lock, std::uint8_t type, std::uint32_t address, std::uint16_t port);
    // Sends a built packet to the peer now, while connected (any thread, no lock needed).
    void SendPacket(const char* packet, unsigned length);
    void SendType(std::uint8_t type);
    // Reports an error from under the channel lock, with the lock released.
    void ReportErrorUnlocked(TChannelLock& lock, int kind, const QString& message);
    void CountDropped() { ++dropped_; }
    // Sends what is queued under the lock now (before reusing memory that queued packets use).
    void FlushQueued(TChannelLock&) { FlushOutbox(); }

    TMultiTimer& Timers() { return timers_; }
    TPacketPool& Pool() { return pool_; }
    // Closes the socket without callbacks and stops the receive and timer threads. Every
    // derived destructor calls it first; calling it again does nothing.
    void StopThreads();

    void DoReceive(const char* buffer, std::uint16_t length, const TPeerAddress& peer) override;
    void ReceiveFrom(int socket) override;
    void Opened(int socket) override;

private:
    void HandleDatagram(const char* data, std::uint16_t size, const TPeerAddress& from, TChannelLock& lock);
    bool AcceptsSender(const TPeerAddress& from) const;
    bool IsPeer(const TPeerAddress& from) const;
    void SetPeer(std::uint32_t address, std::uint16_t port);
    void BecomeConnected();
    void SendTypeTo(std::uint8_t type, std::uint32_t address, std::uint16_t port);
    void FlushOutbox();
    void KeepAliveFired();
    void ReplyFired(TTimerItem& item);

    QString identifier_;
    std::atomic<std::uint64_t> peer_{0};     // address << 16 | port
    std::atomic<std::uint64_t> expected_{0}; // flags, address and port of the only sender accepted
    std::atomic<bool> connected_{false};
    std::atomic<bool> silent_{false};        // destroying: no more callbacks
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<int> grantedReceiveBuffer_{0};
    std::mutex channelMutex_;
    TDatagramOutbox outbox_;
    TDatagramInbox inbox_;
    TPacketPool pool_;
    TMultiTimer timers_;
    TTimerItem* keepAliveTimer_;
    TTimerItem* replyTimer_;
};
