/*
 * Watches the kernel's routing notices for link, IPv4 address and IPv4 route changes and emits
 * changed once they settle. The constructor binds a netlink socket and arms a socket notifier.
 * Each readable burst is drained and restarts a single-shot timer, so a flurry of notices yields
 * one changed after SettleMilliseconds of quiet.
 */
#include "own_address_watcher.h"

#include <QSocketNotifier>
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telmir {

OwnAddressWatcher::OwnAddressWatcher(QObject* parent) : QObject(parent)
{
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &OwnAddressWatcher::changed);

    fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    // When the socket cannot be opened or bound, no notifier exists and changed is never emitted.
    if (fd_ < 0)
        return;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &OwnAddressWatcher::drain);
}

OwnAddressWatcher::~OwnAddressWatcher()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void OwnAddressWatcher::drain()
{
    // What the messages say does not matter: the choice is made again from the whole picture.
    char buffer[8192];
    bool any = false;
    for (;;) {
        // The socket is non-blocking, so once the queue is empty recv fails with a code other than
        // ENOBUFS and the loop ends.
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got > 0) {
            any = true;
            continue;
        }
        if (got < 0 && errno == ENOBUFS) {
            any = true; // some were lost: something changed all the same
            continue;
        }
        break;
    }
    if (any)
        settle_.start();
}

} // namespace telmir
