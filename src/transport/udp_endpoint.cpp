#include "udp_endpoint.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telmir {

void formatIPv4(std::uint32_t address, char text[16])
{
    in_addr value {};
    value.s_addr = address;
    if (!::inet_ntop(AF_INET, &value, text, 16))
        text[0] = 0;
}

bool parseIPv4(const QString& text, std::uint32_t& address)
{
    if (text.size() > 15)
        return false;
    const QByteArray latin = text.toLatin1();
    in_addr value {};
    if (::inet_pton(AF_INET, latin.constData(), &value) != 1)
        return false;
    address = value.s_addr;
    return true;
}

UdpEndpoint::UdpEndpoint() = default;

UdpEndpoint::~UdpEndpoint()
{
    close();
    stopWorker();
}

void UdpEndpoint::stopWorker()
{
    if (!worker_)
        return;
    worker_->stop();
    worker_.reset();
    if (pendingClose_ >= 0) {
        ::close(pendingClose_);
        pendingClose_ = -1;
    }
}

bool UdpEndpoint::open(const QString& address, std::uint16_t port)
{
    if (active_)
        return false;
    std::uint32_t bindAddress = htonl(INADDR_ANY);
    if (address.compare(QLatin1String("0.0.0.0"), Qt::CaseInsensitive) != 0 && !parseIPv4(address, bindAddress))
        return false;

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = bindAddress;
    socklen_t length = sizeof local;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        ::close(fd);
        return false;
    }
    int size = ReceiveBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size); // a refusal is not a failure
    formatIPv4(local.sin_addr.s_addr, localIP_);
    localPort_ = ntohs(local.sin_port);
    {
        std::lock_guard lock(sendLock_);
        socket_ = fd;
    }
    opened(fd);
    // The receive worker starts with the first socket: an endpoint that is never opened (or a
    // channel fed by hand) costs no thread. It is made before the endpoint counts as active, so
    // it waits for the wake below, which orders its first step (and a close from inside it,
    // which reads worker_) after the assignment.
    if (!worker_)
        worker_ = std::make_unique<WorkerThread>([this] { receiveStep(); }, [this] { return active_.load(); });
    active_ = true;
    worker_->wake();
    return true;
}

void UdpEndpoint::close()
{
    if (!active_.exchange(false))
        return;
    const int fd = socket_;
    ::shutdown(fd, SHUT_RDWR); // ends a receive call that is waiting
    if (worker_ && worker_->isWorkerThread()) {
        std::lock_guard lock(sendLock_);
        socket_ = -1;
        pendingClose_ = fd; // the receive step still uses it; released when the step ends
        return;
    }
    std::lock_guard receive(receiveLock_);
    std::lock_guard send(sendLock_);
    socket_ = -1;
    ::close(fd);
}

QString UdpEndpoint::localIP() const { return QString::fromLatin1(localIP_); }

namespace {

// Asks for a socket buffer size and returns what the kernel granted (0 without a socket).
int setSocketBuffer(int fd, int option, int bytes)
{
    if (fd < 0)
        return 0;
    ::setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes);
    int granted = 0;
    socklen_t length = sizeof granted;
    ::getsockopt(fd, SOL_SOCKET, option, &granted, &length);
    return granted;
}

} // namespace

int UdpEndpoint::setReceiveBufferSize(int bytes)
{
    // Beyond the system's limit only a privileged process gets what it asks for: try that
    // first, then the ordinary request (capped by the system).
    if (socket_ >= 0 && ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0) {
        int granted = 0;
        socklen_t length = sizeof granted;
        ::getsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &granted, &length);
        return granted;
    }
    return setSocketBuffer(socket_, SO_RCVBUF, bytes);
}

int UdpEndpoint::setSendBufferSize(int bytes) { return setSocketBuffer(socket_, SO_SNDBUF, bytes); }

void UdpEndpoint::sendBuf(const QString& address, std::uint16_t port, const void* buffer, std::uint16_t length)
{
    std::uint32_t destination = 0;
    if (!parseIPv4(address, destination))
        return; // an address that does not convert cannot be sent to
    sendBuf(destination, port, buffer, length);
}

void UdpEndpoint::sendBuf(std::uint32_t address, std::uint16_t port, const void* buffer, std::uint16_t length)
{
    std::lock_guard lock(sendLock_);
    if (!active_ || length == 0 || socket_ < 0)
        return;
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = address;
    // The result is deliberately ignored: sending never reports failure.
    (void)::sendto(socket_, buffer, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&destination),
                   sizeof destination);
}

int UdpEndpoint::sendMessages(mmsghdr* messages, unsigned count)
{
    std::lock_guard lock(sendLock_);
    if (!active_ || socket_ < 0) {
        errno = EBADF;
        return -1;
    }
    return ::sendmmsg(socket_, messages, count, MSG_NOSIGNAL);
}

void UdpEndpoint::receiveStep()
{
    std::lock_guard lock(receiveLock_);
    const int fd = socket_;
    if (active_ && fd >= 0)
        receiveFrom(fd);
    if (pendingClose_ >= 0) {
        ::close(pendingClose_);
        pendingClose_ = -1;
    }
}

void UdpEndpoint::receiveFrom(int socket)
{
    if (!buffer_)
        buffer_.reset(new char[ReceiveBufferBytes]);
    sockaddr_in from {};
    socklen_t fromLength = sizeof from;
    const ssize_t count = ::recvfrom(socket, buffer_.get(), ReceiveBufferBytes, 0, reinterpret_cast<sockaddr*>(&from),
                                     &fromLength);
    if (count <= 0 || !active_)
        return;
    PeerAddress peer;
    peer.address = from.sin_addr.s_addr;
    peer.port = ntohs(from.sin_port);
    formatIPv4(peer.address, peer.ip);
    handOver(buffer_.get(), static_cast<std::uint16_t>(count), peer);
}

void UdpEndpoint::handOver(const char* buffer, std::uint16_t length, const PeerAddress& peer)
{
    try {
        doReceive(buffer, length, peer);
    } catch (const std::exception& error) {
        reportError(2, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        reportError(2, QStringLiteral("unknown error"));
    }
}

void UdpEndpoint::doReceive(const char* buffer, std::uint16_t length, const PeerAddress& peer)
{
    if (onReceive)
        onReceive(buffer, length, peer);
}

void UdpEndpoint::reportError(int kind, const QString& message)
{
    if (onError)
        onError(kind, message);
}

} // namespace telmir
