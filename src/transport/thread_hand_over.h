#pragma once
#include <QPointer>
#include <functional>
#include <memory>

class QObject;

namespace telmir {

// Hands closures from any thread to the thread of a receiving object, in the order they were
// posted. They wait in a queue under a lock of ours, and one queued invocation runs a burst of
// them: ThreadSanitizer follows the hand-over through that lock, as Qt's own queue is not
// instrumented. Closures not yet run are dropped (destroyed unrun) once the hand-over or the
// receiver is destroyed, and so is everything posted after that.
class ThreadHandOver {
    struct State;
    class Drain;

public:
    // Posts through this stay safe after the hand-over is gone: they are dropped then.
    class Poster {
    public:
        void post(std::function<void()> closure) const;

    private:
        friend class ThreadHandOver;
        explicit Poster(std::shared_ptr<State> state) : state_(std::move(state)) { }
        std::shared_ptr<State> state_;
    };

    // Made on the thread the closures run on, the receiver's; they run only while the receiver
    // lives. (A drain made on one thread and run on another would be ordered by Qt alone.)
    explicit ThreadHandOver(QObject* receiver = nullptr);
    // On the receiver's thread, possibly from one of the closures. A thread that may still
    // post at this point must post through a Poster.
    ~ThreadHandOver();
    ThreadHandOver(const ThreadHandOver&) = delete;
    ThreadHandOver& operator=(const ThreadHandOver&) = delete;

    // Any thread.
    void post(std::function<void()> closure) const;
    Poster poster() const { return Poster(state_); }

private:
    static void post(State& state, std::function<void()> closure);
    static void close(State& state);

    std::shared_ptr<State> state_;
    QPointer<Drain> drain_;
};

} // namespace telmir
