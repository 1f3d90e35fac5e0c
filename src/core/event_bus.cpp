#include "event_bus.h"

TEventThread::TEventThread()
{
    worker_ = std::make_unique<TCustomThread>(
        [this] { DeliverStep(); }, true,
        [this] {
            std::lock_guard lock(queueLock_);
            return status_ && !queue_.empty();
        });
}

TEventThread::~TEventThread()
{
    status_ = false;
    worker_.reset(); // stops the worker; a step that has not started is given up
}

void TEventThread::SetStatus(bool on)
{
    status_ = on;
    worker_->Wake();
}

TSubscriptionHandle TEventThread::Subscribe(std::uint8_t targetClass, const QString& key, TEventHandler handler)
{
    auto subscription = std::make_shared<TEventSubscription>();
    subscription->TargetClass = targetClass;
    subscription->Key = key.left(KeyLength);
    subscription->Handler = std::move(handler);
    std::lock_guard lock(subscriptionsLock_);
    subscriptions_.push_back(subscription);
    return subscription;
}

void TEventThread::Unsubscribe(const TSubscriptionHandle& subscription)
{
    if (!subscription)
        return;
    std::lock_guard lock(subscriptionsLock_);
    subscription->Removed = true;
    subscription->Handler = nullptr;
}

void TEventThread::Post(std::uint8_t targetClass, std::int32_t code, const QString& key, const QString& text)
{
    {
        std::lock_guard lock(queueLock_);
        if (queue_.size() > QueueLimit)
            queue_.pop_front();
        queue_.push_back(TEventData{code, targetClass, key.left(KeyLength), text});
    }
    worker_->Wake();
}

std::size_t TEventThread::PendingCount() const
{
    std::lock_guard lock(queueLock_);
    return queue_.size();
}

void TEventThread::DeliverStep()
{
    TEventData event;
    {
        std::lock_guard lock(queueLock_);
        if (!status_ || queue_.empty())
            return;
        event = std::move(queue_.front());
        queue_.pop_front();
    }
    Deliver(event);
}

namespace {

// A handler may unsubscribe itself, which clears the stored function while it runs: call a copy.
void Call(const TEventSubscription& subscription, const TEventData& event)
{
    if (const TEventHandler handler = subscription.Handler)
        handler(event);
}

} // namespace

void TEventThread::Deliver(const TEventData& event)
{
    std::lock_guard lock(subscriptionsLock_);
    // Newest first; subscriptions added by a handler land behind the walk.
    for (std::size_t index = subscriptions_.size(); index-- > 0 && status_;) {
        const TSubscriptionHandle subscription = subscriptions_[index];
        if (subscription->Removed) {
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
        return;
    }
}
