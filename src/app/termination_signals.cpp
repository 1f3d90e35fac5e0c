/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop through a socket pair. The
 * handler writes one byte into one end, and a socket notifier on the other end wakes the loop.
 * received then puts back the earlier handlers before running the callback. The sockets and the
 * saved handlers are file-level state.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace telmir {

namespace {

constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};
int signalSockets[2] = {-1, -1}; // written by the handler, read by the event loop
struct sigaction previous[std::size(Handled)];

void restorePrevious()
{
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        ::sigaction(Handled[i], &previous[i], nullptr);
}

extern "C" void onTerminationSignal(int)
{
    // Only write is called here, because a handler may interrupt any code. A full or failed write
    // is ignored, since one pending byte already wakes the loop.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> end, QObject* parent)
    : QObject(parent), end_(std::move(end))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return; // the signals keep their default effect
    notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::received);
    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Handled); ++i) {
        ::sigaction(Handled[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) // started with nohup: a hang-up stays ignored
            ::sigaction(Handled[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    restorePrevious();
    delete notifier_;
    for (int& end : signalSockets) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TerminationSignals::received()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(signalSockets[1], &byte, 1);
    // Disabled so that further bytes cannot call end_ a second time.
    notifier_->setEnabled(false);
    restorePrevious(); // a second signal has its usual effect
    if (end_)
        end_();
}

} // namespace telmir
