#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace telmir {

// Runs a save function on its own thread shortly after changes: the first schedule() after a
// run starts the delay, later ones within it share the same run, and two runs are at least
// `minInterval` apart however many changes arrive. Sleeps while nothing is due.
class DelayedSaver {
public:
    DelayedSaver(std::function<void()> save, std::chrono::milliseconds delay,
                 std::chrono::milliseconds minInterval = std::chrono::milliseconds(0));
    ~DelayedSaver(); // a save that is still due runs before this returns

    void schedule();
    void cancel(); // forget a due save (the caller has just saved)

    DelayedSaver(const DelayedSaver&) = delete;
    DelayedSaver& operator=(const DelayedSaver&) = delete;

private:
    void run();

    std::function<void()> save_;
    std::chrono::milliseconds delay_;
    std::chrono::milliseconds minInterval_;
    std::chrono::steady_clock::time_point lastRun_ {};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace telmir
