#include "worker_thread.h"

#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace telmir {

namespace {

// Workers run just below normal priority so the user interface stays responsive.
void lowerThreadPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 2); }

} // namespace

WorkerThread::WorkerThread(Step onExecute, Readiness ready) : onExecute_(std::move(onExecute)), ready_(std::move(ready))
{
    thread_ = std::thread([this] { run(); });
}

WorkerThread::~WorkerThread()
{
    stop();
    if (thread_.joinable()) {
        if (isWorkerThread())
            thread_.detach(); // destroyed from its own step: nothing left to wait for
        else
            thread_.join();
    }
}

void WorkerThread::setOnExecute(Step onExecute)
{
    {
        std::lock_guard lock(mutex_);
        onExecute_ = std::move(onExecute);
    }
    wake_.notify_all();
}

void WorkerThread::wake()
{
    std::lock_guard lock(mutex_); // orders the notification after the waiter's test
    ++wakeGeneration_;
    wake_.notify_all();
}

void WorkerThread::nap(std::uint64_t generation, std::optional<std::chrono::milliseconds> timeout)
{
    std::unique_lock lock(mutex_);
    const auto woken = [&] { return stop_.load() || wakeGeneration_ != generation; };
    if (timeout)
        wake_.wait_for(lock, *timeout, woken);
    else
        wake_.wait(lock, woken);
}

void WorkerThread::stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

bool WorkerThread::sleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, duration, [this] { return stop_.load(); });
    return !stop_;
}

void WorkerThread::run()
{
    lowerThreadPriority();
    while (!stop_) {
        Step step;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || (onExecute_ && (!ready_ || ready_())); });
            if (stop_)
                break;
            step = onExecute_;
        }
        try {
            step();
        } catch (...) {
            // a worker never dies of an error in its step
        }
    }
    std::lock_guard lock(mutex_);
    onExecute_ = nullptr;
    ready_ = nullptr;
}

} // namespace telmir
