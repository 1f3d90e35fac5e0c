/*
 * Datagrams wait in a mutex-guarded queue, and a worker thread takes them in order: one per step,
 * or a run of HurriedRun once hurried. It sleeps the pause after each step. sending_ covers a
 * taken run until its pause ends, so flush and pending still count it; drained_ wakes flush
 * whenever the queue is empty and nothing is being sent.
 */
#include "paced_sender.h"

#include "codec/share.h"

#include <algorithm>
#include <vector>

namespace telmir {

PacedSender::PacedSender(UdpEndpoint& endpoint) : endpoint_(endpoint)
{
    worker_ = std::make_unique<WorkerThread>([this] { sendStep(); },
                                             [this] {
                                                 std::lock_guard lock(lock_);
                                                 return !queue_.empty();
                                             });
}

// Ends the worker first, while the queue and lock its callbacks use still exist.
PacedSender::~PacedSender() { worker_.reset(); }

bool PacedSender::queue(const QByteArray& datagram, std::uint32_t address, std::uint16_t port,
                        std::chrono::milliseconds extraPause, bool sweep)
{
    {
        std::lock_guard lock(lock_);
        if (queue_.size() >= QueueLimit) {
            // Logs only on the first refusal; the next accepted datagram clears full_, so each
            // full episode logs once.
            if (!full_)
                writeLog(QStringLiteral("Too many datagrams wait to be sent; new ones are dropped."));
            full_ = true;
            return false;
        }
        full_ = false;
        queue_.push_back(Outgoing {datagram, address, port, extraPause, sweep});
    }
    worker_->wake();
    return true;
}

void PacedSender::hurry()
{
    {
        std::lock_guard lock(lock_);
        hurry_ = true;
    }
    worker_->wake();
}

void PacedSender::dropSweeps()
{
    std::lock_guard lock(lock_);
    std::erase_if(queue_, [](const Outgoing& outgoing) { return outgoing.sweep; });
    // A flush may be waiting for exactly this emptiness, so it is woken here too.
    if (queue_.empty() && !sending_)
        drained_.notify_all();
}

bool PacedSender::flush(std::chrono::milliseconds deadline)
{
    std::unique_lock lock(lock_);
    return drained_.wait_for(lock, deadline, [this] { return queue_.empty() && !sending_; });
}

std::size_t PacedSender::pending() const
{
    std::lock_guard lock(lock_);
    return queue_.size() + (sending_ ? 1 : 0);
}

void PacedSender::sendStep()
{
    std::vector<Outgoing> run;
    bool hurry = false;
    {
        std::lock_guard lock(lock_);
        hurry = hurry_;
        // Hurried, up to HurriedRun leave per step: 100 waiting datagrams go as 32, 32, 32 and 4
        // with 1 ms sleeps, instead of 100 steps of at least 10 ms each.
        const std::size_t count = std::min(queue_.size(), std::size_t(hurry ? HurriedRun : 1));
        for (std::size_t i = 0; i < count; ++i) {
            run.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        if (run.empty())
            return;
        sending_ = true;
    }
    for (const Outgoing& outgoing : run)
        endpoint_.sendBuf(outgoing.address, outgoing.port, outgoing.datagram.constData(),
                          static_cast<std::uint16_t>(outgoing.datagram.size()));
    worker_->sleepFor(hurry ? std::chrono::milliseconds(1) : SendPause + run.front().extraPause);
    std::lock_guard lock(lock_);
    sending_ = false;
    if (queue_.empty())
        drained_.notify_all();
}

} // namespace telmir
