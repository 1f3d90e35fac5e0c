#include "event_bus.h"

#include "codec/share.h"
#include "core/event_codes.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <exception>

TEvent::TEvent(QObject* parent) : QObject(parent) {}

TEvent::~TEvent() { Close(); }

bool TEvent::Coalesces(std::int32_t code)
{
    return code == evContactChanged || code == evRecentContact || code == evContactFound;
}

bool TEvent::OnOwnThread() const { return QThread::currentThread() == thread(); }

void TEvent::SetStatus(bool on)
{
    status_ = on;
    if (on) {
        std::lock_guard lock(queueLock_);
        ScheduleLocked();
    }
}

void TEvent::Close()
{
    {
        std::lock_guard lock(queueLock_);
        closed_ = true;
    }
    room_.notify_all();
}

TSubscriptionHandle TEvent::Subscribe(std::uint8_t targetClass, const QString& key, TEventHandler handler)
{
    Q_ASSERT(OnOwnThread());
    auto subscription = std::make_shared<TEventSubscription>();
    subscription->TargetClass = targetClass;
    subscription->Key = key.left(KeyLength);
    subscription->Handler = std::move(handler);
    subscriptions_.push_back(subscription);
    return subscription;
}

void TEvent::Unsubscribe(const TSubscriptionHandle& subscription)
{
    if (!subscription)
        return;
    Q_ASSERT(OnOwnThread());
    subscription->Removed = true;
    subscription->Handler = nullptr;
}

void TEvent::Post(std::uint8_t targetClass, std::int32_t code, const QString& key, const QString& text)
{
    TEventData event;
    event.Code = code;
    event.TargetClass = targetClass;
    event.Key = key;
    event.Text = text;
    Post(std::move(event));
}

void TEvent::Post(TEventData event)
{
    event.Key.truncate(KeyLength);
    std::unique_lock lock(queueLock_);
    if (Coalesces(event.Code)) {
        if (!pendingRefreshes_.emplace(event.TargetClass, event.Code, event.Key.toLower()).second)
            return; // the same refresh is pending already
    } else {
        // The user-interface thread never waits: it is the one that makes room.
        if (!OnOwnThread())
            room_.wait(lock, [this] { return closed_ || pendingData_ < DataEventLimit; });
        ++pendingData_;
    }
    queue_.push_back(std::move(event));
    ScheduleLocked();
}

void TEvent::ScheduleLocked()
{
    if (scheduled_ || !status_ || queue_.empty())
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &TEvent::DeliverPending, Qt::QueuedConnection);
}

std::size_t TEvent::PendingCount() const
{
    std::lock_guard lock(queueLock_);
    return queue_.size();
}

bool TEvent::TakeNext(TEventData& event)
{
    {
        std::lock_guard lock(queueLock_);
        if (!status_ || queue_.empty())
            return false;
        event = std::move(queue_.front());
        queue_.pop_front();
        if (Coalesces(event.Code))
            pendingRefreshes_.erase(TCoalesceKey(event.TargetClass, event.Code, event.Key.toLower()));
        else
            --pendingData_;
    }
    room_.notify_all();
    return true;
}

void TEvent::DeliverPending()
{
    {
        std::lock_guard lock(queueLock_);
        scheduled_ = false;
    }
    QElapsedTimer slice;
    slice.start();
    TEventData event;
    while (slice.elapsed() < DeliverySlice.count() && TakeNext(event))
        Deliver(event);
    std::lock_guard lock(queueLock_);
    ScheduleLocked(); // the rest at the next turn of the event loop
}

void TEvent::DeliverAll()
{
    Q_ASSERT(OnOwnThread());
    TEventData event;
    while (TakeNext(event))
        Deliver(event);
}

namespace {

// A handler may unsubscribe itself, which clears the stored function while it runs: call a copy.
void Call(const TEventSubscription& subscription, const TEventData& event)
{
    const TEventHandler handler = subscription.Handler;
    if (!handler)
        return;
    try {
        handler(event);
    } catch (const std::exception& error) {
        WriteLog(QStringLiteral("The handler of event %1 failed: %2").arg(event.Code).arg(QString::fromUtf8(error.what())));
    } catch (...) {
        WriteLog(QStringLiteral("The handler of event %1 failed").arg(event.Code));
    }
}

} // namespace

void TEvent::Deliver(const TEventData& event)
{
    ++deliveryDepth_;
    // Newest first; subscriptions added by a handler land behind the walk. Removed ones are
    // dropped only by the outermost walk, so a nested delivery never moves the list under it.
    for (std::size_t index = subscriptions_.size(); index-- > 0 && status_;) {
        if (index >= subscriptions_.size())
            continue;
        const TSubscriptionHandle subscription = subscriptions_[index];
        if (subscription->Removed) {
            if (deliveryDepth_ == 1)
                subscriptions_.erase(subscriptions_.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        if (event.TargetClass == tcAll) {
            Call(*subscription, event);
            continue;
        }
        if (subscription->TargetClass != event.TargetClass)
            continue;
        const bool keyed = event.TargetClass >= tcChat;
        if (keyed && subscription->Key.compare(event.Key, Qt::CaseInsensitive) != 0)
            continue;
        Call(*subscription, event);
        break;
    }
    --deliveryDepth_;
}
