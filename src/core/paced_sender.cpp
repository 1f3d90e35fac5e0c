#include "paced_sender.h"

TPacedSender::TPacedSender(TUDPBase& endpoint) : endpoint_(endpoint)
{
    worker_ = std::make_unique<TCustomThread>([this] { SendStep(); }, false, [this] {
        std::lock_guard lock(lock_);
        return !queue_.empty();
    });
}

TPacedSender::~TPacedSender() { worker_.reset(); }

void TPacedSender::Queue(const QByteArray& datagram, std::uint32_t address, std::uint16_t port,
                         std::chrono::milliseconds extraPause, bool sweep)
{
    {
        std::lock_guard lock(lock_);
        queue_.push_back(TOutgoing{datagram, address, port, extraPause, sweep});
    }
    worker_->Wake();
}

void TPacedSender::DropSweeps()
{
    std::lock_guard lock(lock_);
    std::erase_if(queue_, [](const TOutgoing& outgoing) { return outgoing.Sweep; });
    if (queue_.empty() && !sending_)
        drained_.notify_all();
}

bool TPacedSender::Flush(std::chrono::milliseconds deadline)
{
    std::unique_lock lock(lock_);
    return drained_.wait_for(lock, deadline, [this] { return queue_.empty() && !sending_; });
}

std::size_t TPacedSender::Pending() const
{
    std::lock_guard lock(lock_);
    return queue_.size() + (sending_ ? 1 : 0);
}

void TPacedSender::SendStep()
{
    TOutgoing outgoing;
    {
        std::lock_guard lock(lock_);
        if (queue_.empty())
            return;
        outgoing = std::move(queue_.front());
        queue_.pop_front();
        sending_ = true;
    }
    endpoint_.SendBuf(outgoing.Address, outgoing.Port, outgoing.Datagram.constData(),
                      static_cast<std::uint16_t>(outgoing.Datagram.size()));
    worker_->SleepFor(SendPause + outgoing.ExtraPause);
    std::lock_guard lock(lock_);
    sending_ = false;
    if (queue_.empty())
        drained_.notify_all();
}
