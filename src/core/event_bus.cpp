/*
 * Queues events from any thread and delivers them on the thread that owns the bus. post() trims
 * the key to KeyLength. It drops a refresh already pending under the same class, code and
 * lower-cased key; any other event is counted as data, and a poster on another thread waits for
 * room. Each post then calls scheduleLocked, which queues one deliverPending call while the bus is
 * on. deliverPending and deliverAll pull events through takeNext, which releases the coalesce key
 * or the data count and wakes waiting posters, and hand each event to deliver, which walks the
 * subscriptions.
 */
#include "event_bus.h"

#include "codec/share.h"
#include "core/event_codes.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <exception>

namespace telmir {

EventBus::EventBus(QObject* parent) : QObject(parent) { }

EventBus::~EventBus() { close(); }

bool EventBus::coalesces(std::int32_t code)
{
    return code == evContactChanged || code == evRecentContact || code == evContactFound || code == evContactAnnounced
        || code == evContactHeard;
}

bool EventBus::onOwnThread() const { return QThread::currentThread() == thread(); }

// Switching on reschedules whatever was posted while off, because scheduleLocked does nothing
// while status is off.
void EventBus::setStatus(bool on)
{
    status_ = on;
    if (on) {
        std::lock_guard lock(queueLock_);
        scheduleLocked();
    }
}

void EventBus::close()
{
    {
        std::lock_guard lock(queueLock_);
        closed_ = true;
    }
    // Notified after the lock is released; each waiting poster sees closed_ in its predicate and
    // queues its event even past the limit.
    room_.notify_all();
}

SubscriptionHandle EventBus::subscribe(std::uint8_t targetClass, const QString& key, EventHandler handler)
{
    Q_ASSERT(onOwnThread());
    auto subscription = std::make_shared<EventSubscription>();
    subscription->targetClass = targetClass;
    // Cut to KeyLength like posted keys, so the two can compare equal.
    subscription->key = key.left(KeyLength);
    subscription->handler = std::move(handler);
    subscriptions_.push_back(subscription);
    return subscription;
}

void EventBus::unsubscribe(const SubscriptionHandle& subscription)
{
    if (!subscription)
        return;
    Q_ASSERT(onOwnThread());
    // Only marked here: the entry stays in subscriptions_ until the outermost deliver walk erases
    // it, so unsubscribing inside a handler never shifts the indices of a running walk.
    subscription->removed = true;
    subscription->handler = nullptr;
}

void EventBus::post(std::uint8_t targetClass, std::int32_t code, const QString& key, const QString& text)
{
    Event event;
    event.code = code;
    event.targetClass = targetClass;
    event.key = key;
    event.text = text;
    post(std::move(event));
}

void EventBus::post(Event event)
{
    event.key.truncate(KeyLength);
    std::unique_lock lock(queueLock_);
    if (coalesces(event.code)) {
        // The lower-cased key makes "Ab" and "ab" the same refresh, matching the case-insensitive
        // compare in deliver.
        if (!pendingRefreshes_.emplace(event.targetClass, event.code, event.key.toLower()).second)
            return; // the same refresh is pending already
    } else {
        // The user-interface thread never waits: it is the one that makes room.
        if (!onOwnThread())
            room_.wait(lock, [this] { return closed_ || pendingData_ < DataEventLimit; });
        // The owner thread skips the wait, so pendingData_ may pass DataEventLimit.
        ++pendingData_;
    }
    queue_.push_back(std::move(event));
    scheduleLocked();
}

void EventBus::scheduleLocked()
{
    // scheduled_ keeps at most one deliverPending invocation queued at a time.
    if (scheduled_ || !status_ || queue_.empty())
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &EventBus::deliverPending, Qt::QueuedConnection);
}

std::size_t EventBus::pendingCount() const
{
    std::lock_guard lock(queueLock_);
    return queue_.size();
}

bool EventBus::takeNext(Event& event)
{
    {
        std::lock_guard lock(queueLock_);
        if (!status_ || queue_.empty())
            return false;
        event = std::move(queue_.front());
        queue_.pop_front();
        if (coalesces(event.code))
            pendingRefreshes_.erase(CoalesceKey(event.targetClass, event.code, event.key.toLower()));
        else
            --pendingData_;
    }
    room_.notify_all();
    return true;
}

void EventBus::deliverPending()
{
    {
        std::lock_guard lock(queueLock_);
        // Cleared before delivering, so a post made meanwhile, by a handler or another thread, can
        // queue the next invocation.
        scheduled_ = false;
    }
    QElapsedTimer slice;
    slice.start();
    Event event;
    // The time is checked before each event, so at least one pending event is delivered per call;
    // a handler taking 20 ms ends the slice after its own event.
    while (slice.elapsed() < DeliverySlice.count() && takeNext(event))
        deliver(event);
    std::lock_guard lock(queueLock_);
    scheduleLocked(); // the rest at the next turn of the event loop
}

void EventBus::deliverAll()
{
    Q_ASSERT(onOwnThread());
    Event event;
    while (takeNext(event))
        deliver(event);
}

namespace {

// A handler may unsubscribe itself, which clears the stored function while it runs: call a copy.
void call(const EventSubscription& subscription, const Event& event)
{
    const EventHandler handler = subscription.handler;
    if (!handler)
        return;
    try {
        handler(event);
    } catch (const std::exception& error) {
        writeLog(
            QStringLiteral("The handler of event %1 failed: %2").arg(event.code).arg(QString::fromUtf8(error.what())));
    } catch (...) {
        writeLog(QStringLiteral("The handler of event %1 failed").arg(event.code));
    }
}

} // namespace

void EventBus::deliver(const Event& event)
{
    ++deliveryDepth_;
    // Newest first; subscriptions added by a handler land behind the walk. removed ones are
    // dropped only by the outermost walk, so a nested delivery never moves the list under it.
    for (std::size_t index = subscriptions_.size(); index-- > 0 && status_;) {
        if (index >= subscriptions_.size())
            continue;
        const SubscriptionHandle subscription = subscriptions_[index];
        if (subscription->removed) {
            if (deliveryDepth_ == 1)
                subscriptions_.erase(subscriptions_.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        // A broadcast reaches every live subscription whatever its class or key, and the walk goes
        // on.
        if (event.targetClass == tcAll) {
            call(*subscription, event);
            continue;
        }
        if (subscription->targetClass != event.targetClass)
            continue;
        // Classes from tcChat up are keyed: a tcChat event keyed "Ab" reaches a tcChat
        // subscription keyed "ab". tcMain and tcCore ignore the key.
        const bool keyed = event.targetClass >= tcChat;
        if (keyed && subscription->key.compare(event.key, Qt::CaseInsensitive) != 0)
            continue;
        call(*subscription, event);
        // A targeted event reaches only the newest matching subscription.
        break;
    }
    --deliveryDepth_;
}

} // namespace telmir
