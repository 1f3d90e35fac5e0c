#pragma once
#include "transport/datagram_inbox.h"
#include "transport/datagram_outbox.h"
#include "transport/timer_list.h"
#include "transport/packet_format.h"
#include "transport/packet_pool.h"
#include "transport/udp_endpoint.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace telmir {

// A point-to-point channel over one UDP socket: a three-datagram handshake binds it to one
// peer, keep-alive pings notice a peer that has gone, and small typed packets carry the
// traffic. Sessions open it on "0.0.0.0" with port 0, announce localPort, and the side that
// learns the other's port calls Connect.
//
// Threads: packets are handled on the channel's receive thread and the keep-alive runs on
// the channel's timer thread, so onData runs on the receive thread and onDisconnected on the
// timer thread (or on the thread that calls disconnect). Connect, sendData, Close and
// disconnect may be called from any thread, usually the user-interface thread. Callbacks are
// called without any lock of the channel held; they must not destroy the channel. Destroying
// the channel stops both threads first and calls no callback.
//
// Safety: once connected, or after Connect or expectPeer, datagrams from any other address
// are dropped, connect packets included (the first few refused connects are logged); short or
// inconsistent packets are dropped. A session calls expectPeer before Open, so that no
// stranger can ever be the first to connect.
class DatagramChannel : public UdpEndpoint {
public:
    using DisconnectedCallback = std::function<void(DatagramChannel& sender)>;
    using DataCallback = std::function<void(const char* payload, std::uint16_t length, const PeerAddress& peer)>;
    using ConnectedCallback = std::function<void(DatagramChannel& sender)>;

    static constexpr std::uint16_t KeepAliveInterval = 5000; // ms of silence before a ping
    static constexpr std::uint16_t ReplyInterval = 1500;     // ms to wait for each pong
    static constexpr std::uint16_t MaxDataBytes = 65504;     // sendData payload limit
    // A connect packet nobody answers goes again ConnectRetryMs later, then after twice that,
    // and so on; after ConnectTries packets and a last wait as long as all of them together
    // (7.75 s in all) the attempt fails.
    static constexpr std::uint16_t ConnectRetryMs = 250;
    static constexpr int ConnectTries = 5;

    // A new identifier is made unless one is given (a session that named its channel before
    // it needed it).
    explicit DatagramChannel(TimerClock& clock = TimerClock::system(), const QString& identifier = {});
    // 32 upper-case hexadecimal digits, as every channel is named.
    static QString newIdentifier();
    // Refused connects logged per channel; further ones are only counted.
    static constexpr int LoggedRefusals = 8;
    ~DatagramChannel() override;

    // Only when open and not connected: the peer becomes address:port (only datagrams from
    // there are accepted from now on) and a connect packet goes there, again with backoff
    // until the handshake completes: onConnected, or onConnectFailed when nobody answers.
    // A side that answered a connect and then gets a ping or a stream packet from that peer
    // takes it as the confirmation, which was lost.
    void connect(const QString& address, std::uint16_t port);
    // Accept datagrams only from this IPv4 address (any port until connected). A connected
    // channel already accepts only its peer, and keeps doing so. May be called before Open.
    void expectPeer(const QString& address);
    // Local only: the peer is not told. Calls onDisconnected if the channel was connected.
    virtual void disconnect();
    // disconnect, then close the socket.
    void close();
    // One data packet to the peer (needs an open socket, not a connection); at most
    // MaxDataBytes, longer buffers are not sent.
    void sendData(const void* buffer, std::uint16_t length);

    // 32 upper-case hexadecimal digits, made at creation, never changed.
    const QString& identifier() const { return identifier_; }
    QString peerIP() const;
    std::uint16_t peerPort() const;
    bool connected() const { return connected_; }
    // Datagrams dropped as malformed, inconsistent or from a stranger.
    std::uint64_t droppedDatagrams() const { return dropped_; }
    // The socket receive buffer the kernel granted (0 before Open).
    int grantedReceiveBuffer() const { return grantedReceiveBuffer_; }

    DisconnectedCallback onDisconnected;
    DataCallback onData;
    // The handshake completed, on either side (receive thread); also when the confirmation
    // was lost and the peer's first ping or stream packet stood in for it.
    ConnectedCallback onConnected;
    // Connect got no answer after every try (timer thread).
    ConnectedCallback onConnectFailed;
    // Socket buffers asked for at Open: room for the chunks in flight. The kernel may grant
    // less (net.core.rmem_max); the stream channel sizes its flight to what it granted.
    int socketBufferBytes = 8 * 1024 * 1024;

protected:
    // The channel lock, one per channel, held around packet handling, timer callbacks and
    // the sending operations. Packets queued while holding it leave when it is released.
    class ChannelLock {
    public:
        explicit ChannelLock(DatagramChannel& channel) : channel_(channel), lock_(channel.channelMutex_) { }
        ~ChannelLock() { channel_.flushOutbox(); }
        ChannelLock(const ChannelLock&) = delete;
        ChannelLock& operator=(const ChannelLock&) = delete;

        // Sends what is queued, releases the lock for `call` (a callback of the owner) and
        // takes it again; the caller must expect the channel's state to have moved meanwhile.
        // Nothing is called once the channel is being destroyed.
        template <class Call> void callOut(Call&& call)
        {
            if (channel_.silent_)
                return;
            channel_.flushOutbox();
            lock_.unlock();
            struct Relock {
                std::unique_lock<std::mutex>& lock;
                ~Relock() { lock.lock(); }
            } relock {lock_};
            call();
        }

    private:
        DatagramChannel& channel_;
        std::unique_lock<std::mutex> lock_;
    };

    // Stream packets (types 6 to 11) and unknown types, under the channel lock.
    virtual void handleStreamPacket(const packet::Packet& packet, ChannelLock& lock) { }

    // Queues a packet to the peer while the channel is connected: the head (at most
    // DatagramOutbox::HeadBytes) is copied, `data` must stay valid while the lock is held.
    void queuePacket(ChannelLock& lock, const char* head, unsigned headLength, const void* data = nullptr,
                     unsigned dataLength = 0);
    void queueType(ChannelLock& lock, std::uint8_t type);
    // Queues an empty packet to an explicit address, connected or not.
    void queueTypeTo(ChannelLock& lock, std::uint8_t type, std::uint32_t address, std::uint16_t port);
    // Sends a built packet to the peer now, while connected (any thread, no lock needed).
    void sendPacket(const char* packet, unsigned length);
    void sendType(std::uint8_t type);
    // Reports an error from under the channel lock, with the lock released.
    void reportErrorUnlocked(ChannelLock& lock, int kind, const QString& message);
    void countDropped() { ++dropped_; }
    // Sends what is queued under the lock now (before reusing memory that queued packets use).
    void flushQueued(ChannelLock&) { flushOutbox(); }

    TimerList& timers() { return timers_; }
    PacketPool& pool() { return pool_; }
    // Closes the socket without callbacks and stops the receive and timer threads. Every
    // derived destructor calls it first; calling it again does nothing.
    void stopThreads();

    void doReceive(const char* buffer, std::uint16_t length, const PeerAddress& peer) override;
    void receiveFrom(int socket) override;
    void opened(int socket) override;

private:
    void handleDatagram(const char* data, std::uint16_t size, const PeerAddress& from, ChannelLock& lock);
    void refuseStranger(const packet::Packet& packet, const PeerAddress& from);
    bool acceptsSender(const PeerAddress& from) const;
    bool isPeer(const PeerAddress& from) const;
    void setPeer(std::uint32_t address, std::uint16_t port);
    void becomeConnected();
    void sendTypeTo(std::uint8_t type, std::uint32_t address, std::uint16_t port);
    void flushOutbox();
    void keepAliveFired();
    void replyFired(TimerItem& item);
    void connectFired(TimerItem& item);

    QString identifier_;
    std::atomic<std::uint64_t> peer_ {0};     // address << 16 | port
    std::atomic<std::uint64_t> expected_ {0}; // flags, address and port of the only sender accepted
    std::atomic<bool> connected_ {false};
    std::atomic<bool> silent_ {false}; // destroying: no more callbacks
    std::atomic<std::uint64_t> dropped_ {0};
    int refusedConnects_ = 0; // under the channel lock
    std::atomic<int> grantedReceiveBuffer_ {0};
    std::mutex channelMutex_;
    DatagramOutbox outbox_;
    DatagramInbox inbox_;
    PacketPool pool_;
    TimerList timers_;
    TimerItem* keepAliveTimer_;
    TimerItem* replyTimer_;
    TimerItem* connectTimer_;
    std::atomic<bool> answered_ {false}; // we answered a connect and wait for its confirmation
};

} // namespace telmir
