/*
 * Runs save_ on one background thread after a delay, merging every schedule call made before the
 * write starts into one write. The thread sleeps until due_ is set, waits until the later of now
 * plus delay_ and the last run plus minInterval_, then calls save_ without holding the lock. The
 * destructor stops the thread after running any save still due.
 */
#include "store/delayed_saver.h"

#include <algorithm>

namespace telmir {

DelayedSaver::DelayedSaver(std::function<void()> save, std::chrono::milliseconds delay,
                           std::chrono::milliseconds minInterval)
    : save_(std::move(save)), delay_(delay), minInterval_(minInterval), thread_([this] { run(); })
{ }

DelayedSaver::~DelayedSaver()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DelayedSaver::schedule()
{
    {
        std::lock_guard lock(mutex_);
        // Already due: this request is merged into the pending write.
        if (due_)
            return;
        due_ = true;
    }
    wake_.notify_all();
}

void DelayedSaver::cancel()
{
    std::lock_guard lock(mutex_);
    due_ = false;
}

void DelayedSaver::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return due_ || stopping_; });
        if (!stopping_) {
            // With a 400 ms delay and a 1000 ms interval, a schedule 500 ms after a run waits
            // until 1000 ms after that run.
            const auto deadline = std::max(std::chrono::steady_clock::now() + delay_, lastRun_ + minInterval_);
            // cancel clears due_ without notifying, so the wait lasts until the deadline and then
            // saves nothing.
            wake_.wait_until(lock, deadline, [this] { return stopping_ || !due_; });
        }
        if (due_) {
            due_ = false;
            lastRun_ = std::chrono::steady_clock::now();
            // save_ runs unlocked, so a schedule during a save sets due_ again and gets its own
            // later write.
            lock.unlock();
            save_();
            lock.lock();
        }
        if (stopping_)
            return;
    }
}

} // namespace telmir
