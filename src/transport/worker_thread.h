#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace telmir {

// A worker that repeats one step until it is stopped. It never spins: before each step it
// sleeps until its readiness test holds (re-checked on every wake), so an idle worker costs
// nothing. Work for the user-interface thread is handed there with a queued invocation,
// never by a worker waiting on it.
class WorkerThread {
public:
    using Step = std::function<void()>;
    using Readiness = std::function<bool()>;

    explicit WorkerThread(Step onExecute = {}, Readiness ready = {});
    ~WorkerThread(); // stops and joins; the current step is allowed to end
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void setOnExecute(Step onExecute);
    // The readiness test (constructor): the worker waits until it returns true before each
    // step; without one it steps whenever it has a step. It runs on the worker under the
    // worker's own lock.

    // Re-evaluates the readiness test and ends a nap; call after changing what either looks at.
    void wake();
    // Counts the wake calls; take it before looking at shared state, then nap with it, so that
    // a wake in between is never missed.
    std::uint64_t wakeGeneration() const { return wakeGeneration_; }
    // On the worker: sleeps until wake was called after `generation` was taken, until a stop
    // is requested, or until `timeout` passes (none: no time limit).
    void nap(std::uint64_t generation, std::optional<std::chrono::milliseconds> timeout);
    // Asks the worker to end after its current step; stop does not wait, the destructor does.
    void stop();
    bool stopRequested() const { return stop_; }
    bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Sleeps up to `duration` on the worker, returning early when a stop is requested.
    // Returns false when stopping.
    bool sleepFor(std::chrono::milliseconds duration);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    Step onExecute_;
    Readiness ready_;
    std::atomic<bool> stop_ {false};
    std::atomic<std::uint64_t> wakeGeneration_ {0};
    std::thread thread_;
};

} // namespace telmir
