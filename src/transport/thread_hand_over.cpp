#include "thread_hand_over.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <deque>
#include <mutex>

namespace telmir {

struct ThreadHandOver::State {
    std::mutex lock;
    std::deque<std::function<void()>> pending;
    Drain* drain = nullptr; // null once closed: nothing is queued to it any more
    bool scheduled = false;
    int running = 0; // closures on the stack (receiver's thread only)
};

// Lives on the receiver's thread; the queued invocations go to it.
class ThreadHandOver::Drain : public QObject {
public:
    explicit Drain(std::shared_ptr<State> state) : state_(std::move(state)) { }

    void run()
    {
        // A closure may destroy the hand-over and with it this object: only the state is used
        // after one has run.
        const std::shared_ptr<State> state = state_;
        std::size_t burst;
        {
            std::lock_guard guard(state->lock);
            // a post from here on schedules again, so a nested event loop (a modal box in a
            // closure) still runs what comes later
            state->scheduled = false;
            burst = state->pending.size();
        }
        for (; burst > 0; --burst) {
            std::function<void()> next;
            {
                std::lock_guard guard(state->lock);
                if (!state->drain || state->pending.empty())
                    return;
                next = std::move(state->pending.front());
                state->pending.pop_front();
            }
            ++state->running;
            next();
            --state->running;
        }
        // What came during the burst waits behind the input and painting queued meanwhile.
        std::lock_guard guard(state->lock);
        if (state->drain && !state->pending.empty() && !state->scheduled)
            schedule(*state);
    }

    static void schedule(State& state)
    {
        state.scheduled = true;
        QMetaObject::invokeMethod(state.drain, &Drain::run, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<State> state_;
};

ThreadHandOver::ThreadHandOver(QObject* receiver) : state_(std::make_shared<State>())
{
    Q_ASSERT(!receiver || receiver->thread() == QThread::currentThread());
    auto* drain = new Drain(state_);
    if (receiver)
        QObject::connect(receiver, &QObject::destroyed, drain, [state = state_] { close(*state); });
    state_->drain = drain;
    drain_ = drain;
}

ThreadHandOver::~ThreadHandOver()
{
    close(*state_);
    // Deleting the object whose invocation is on the stack would pull it from under Qt.
    if (state_->running > 0)
        drain_->deleteLater();
    else
        delete drain_;
}

void ThreadHandOver::post(std::function<void()> closure) const { post(*state_, std::move(closure)); }

void ThreadHandOver::Poster::post(std::function<void()> closure) const
{
    ThreadHandOver::post(*state_, std::move(closure));
}

void ThreadHandOver::post(State& state, std::function<void()> closure)
{
    std::lock_guard guard(state.lock);
    if (!state.drain)
        return; // closed: the closure is destroyed by the caller, outside the lock
    state.pending.push_back(std::move(closure));
    // The lock keeps the drain object alive while the invocation is queued to it.
    if (!state.scheduled)
        Drain::schedule(state);
}

void ThreadHandOver::close(State& state)
{
    std::deque<std::function<void()>> dropped;
    std::lock_guard guard(state.lock);
    state.drain = nullptr;
    dropped.swap(state.pending);
    // `dropped` goes after the lock: a closure's captures may take locks of their own
}

} // namespace telmir
