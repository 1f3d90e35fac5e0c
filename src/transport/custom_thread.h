#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// A worker that repeats one step until it is stopped. It never spins: before each step it
// sleeps until its readiness test holds (re-checked on every Wake), so an idle worker costs
// nothing. Work for the user-interface thread is handed there with a queued invocation,
// never by a worker waiting on it.
class TCustomThread {
public:
    using Step = std::function<void()>;
    using Readiness = std::function<bool()>;

    explicit TCustomThread(Step onExecute = {}, Readiness ready = {});
    ~TCustomThread(); // stops and joins; the current step is allowed to end
    TCustomThread(const TCustomThread&) = delete;
    TCustomThread& operator=(const TCustomThread&) = delete;

    void SetOnExecute(Step onExecute);
    // The readiness test (constructor): the worker waits until it returns true before each
    // step; without one it steps whenever it has a step. It runs on the worker under the
    // worker's own lock.

    // Re-evaluates the readiness test and ends a Nap; call after changing what either looks at.
    void Wake();
    // Counts the Wake calls; take it before looking at shared state, then Nap with it, so that
    // a Wake in between is never missed.
    std::uint64_t WakeGeneration() const { return wakeGeneration_; }
    // On the worker: sleeps until Wake was called after `generation` was taken, until a stop
    // is requested, or until `timeout` passes (none: no time limit).
    void Nap(std::uint64_t generation, std::optional<std::chrono::milliseconds> timeout);
    // Asks the worker to end after its current step; Stop does not wait, the destructor does.
    void Stop();
    bool StopRequested() const { return stop_; }
    bool IsWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Sleeps up to `duration` on the worker, returning early when a stop is requested.
    // Returns false when stopping.
    bool SleepFor(std::chrono::milliseconds duration);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    Step onExecute_;
    Readiness ready_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> wakeGeneration_{0};
    std::thread thread_;
};
