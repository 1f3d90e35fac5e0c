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
// nothing. A synchronized worker runs each step on the user-interface thread (the thread of
// the Qt application) and waits for it, then pauses about 100 ms; a stop request ends that
// wait, so destroying a synchronized worker from the user-interface thread never deadlocks.
class TCustomThread {
public:
    using Step = std::function<void()>;
    using Readiness = std::function<bool()>;

    explicit TCustomThread(Step onExecute = {}, bool synchronized = false, Readiness ready = {});
    ~TCustomThread(); // stops and joins; the current step is allowed to end
    TCustomThread(const TCustomThread&) = delete;
    TCustomThread& operator=(const TCustomThread&) = delete;

    void SetOnExecute(Step onExecute);
    // The worker waits until this returns true before each step. Without one it steps whenever
    // it has a step callback. The test runs on the worker thread under the worker's own lock.
    void SetReadiness(Readiness ready);
    void SetSynchronized(bool synchronized);
    bool Synchronized() const { return synchronized_; }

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
    void RunSynchronizedStep(const Step& step);

    std::mutex mutex_;
    std::condition_variable wake_;
    Step onExecute_;
    Readiness ready_;
    std::atomic<bool> synchronized_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> wakeGeneration_{0};
    std::thread thread_;
};
