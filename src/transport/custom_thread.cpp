#include "custom_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Workers run just below normal priority so the user interface stays responsive.
void LowerThreadPriority()
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 2);
}

// The state of one step handed to the user-interface thread; shared so that a step that was
// given up (stop requested before it started) can still be run or skipped safely later.
struct SyncCall {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    bool cancelled = false;
};

} // namespace

TCustomThread::TCustomThread(Step onExecute, bool synchronized, Readiness ready)
    : onExecute_(std::move(onExecute)), ready_(std::move(ready)), synchronized_(synchronized)
{
    thread_ = std::thread([this] { Run(); });
}

TCustomThread::~TCustomThread()
{
    Stop();
    if (thread_.joinable()) {
        if (IsWorkerThread())
            thread_.detach(); // destroyed from its own step: nothing left to wait for
        else
            thread_.join();
    }
}

void TCustomThread::SetOnExecute(Step onExecute)
{
    {
        std::lock_guard lock(mutex_);
        onExecute_ = std::move(onExecute);
    }
    wake_.notify_all();
}

void TCustomThread::SetReadiness(Readiness ready)
{
    {
        std::lock_guard lock(mutex_);
        ready_ = std::move(ready);
    }
    wake_.notify_all();
}

void TCustomThread::SetSynchronized(bool synchronized) { synchronized_ = synchronized; }

void TCustomThread::Wake()
{
    std::lock_guard lock(mutex_); // orders the notification after the waiter's test
    ++wakeGeneration_;
    wake_.notify_all();
}

void TCustomThread::Nap(std::uint64_t generation, std::optional<std::chrono::milliseconds> timeout)
{
    std::unique_lock lock(mutex_);
    const auto woken = [&] { return stop_.load() || wakeGeneration_ != generation; };
    if (timeout)
        wake_.wait_for(lock, *timeout, woken);
    else
        wake_.wait(lock, woken);
}

void TCustomThread::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

bool TCustomThread::SleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, duration, [this] { return stop_.load(); });
    return !stop_;
}

void TCustomThread::Run()
{
    LowerThreadPriority();
    while (!stop_) {
        Step step;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || (onExecute_ && (!ready_ || ready_())); });
            if (stop_)
                break;
            step = onExecute_;
        }
        if (synchronized_ && QCoreApplication::instance()) {
            RunSynchronizedStep(step);
            if (stop_)
                break;
            SleepFor(std::chrono::milliseconds(100));
        } else {
            try {
                step();
            } catch (...) {
                // a worker never dies of an error in its step
            }
        }
    }
    std::lock_guard lock(mutex_);
    onExecute_ = nullptr;
    ready_ = nullptr;
}

void TCustomThread::RunSynchronizedStep(const Step& step)
{
    auto call = std::make_shared<SyncCall>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call, step] {
            {
                std::lock_guard lock(call->mutex);
                if (call->cancelled)
                    return;
                call->started = true;
            }
            try {
                step();
            } catch (...) {
            }
            {
                std::lock_guard lock(call->mutex);
                call->done = true;
            }
            call->changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(call->mutex);
    while (!call->done) {
        if (stop_ && !call->started) {
            call->cancelled = true; // it will never run
            return;
        }
        // Stop() notifies wake_, not this variable, so look at the stop flag now and then.
        call->changed.wait_for(lock, std::chrono::milliseconds(20));
    }
}
