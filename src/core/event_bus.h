#pragma once
#include "transport/custom_thread.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Target classes of events: who receives them.
enum TTargetClass : std::uint8_t {
    tcAll = 0,          // every live subscription
    tcMain = 1,         // the main window (newest subscription only)
    tcCore = 2,         // the core engine (newest subscription only)
    tcChat = 3,         // the chat window of a sign
    tcMedia = 4,        // the audio/video pane of a sign
    tcRemote = 5,       // the remote-assistance pane of a sign
    tcFileTransfer = 6, // the file-transfer pane of a channel identifier
};

struct TEventData {
    std::int32_t Code = 0;
    std::uint8_t TargetClass = 0;
    QString Key;  // at most 32 characters
    QString Text; // payload: a record, a notice line, or empty
};

using TEventHandler = std::function<void(const TEventData& data)>;

struct TEventSubscription {
    std::uint8_t TargetClass = 0;
    bool Removed = false;
    QString Key;
    TEventHandler Handler;
};
using TSubscriptionHandle = std::shared_ptr<TEventSubscription>;

// The queue, the subscriptions and the paced delivery worker. Posting works from any thread;
// delivery runs on the user-interface thread, one event per step, steps about 100 ms apart.
class TEventThread {
public:
    static constexpr std::size_t QueueLimit = 1024; // beyond it the oldest pending event goes
    static constexpr int KeyLength = 32;

    TEventThread();
    ~TEventThread();

    void SetStatus(bool on);
    bool Status() const { return status_; }

    TSubscriptionHandle Subscribe(std::uint8_t targetClass, const QString& key, TEventHandler handler);
    void Unsubscribe(const TSubscriptionHandle& subscription);
    void Post(std::uint8_t targetClass, std::int32_t code, const QString& key, const QString& text);

    std::size_t PendingCount() const;
    // Delivers one pending event now (the worker's step); exposed for tests and shutdown.
    void DeliverStep();

private:
    void Deliver(const TEventData& event);

    std::atomic<bool> status_{false};
    std::recursive_mutex subscriptionsLock_; // a handler may subscribe while a walk holds it
    std::vector<TSubscriptionHandle> subscriptions_;
    mutable std::mutex queueLock_;
    std::deque<TEventData> queue_;
    std::unique_ptr<TCustomThread> worker_;
};

// The event bus component.
class TEvent {
public:
    TEvent() = default;
    void SetStatus(bool on) { thread_.SetStatus(on); }

    TSubscriptionHandle Subscribe(std::uint8_t targetClass, const QString& key, TEventHandler handler)
    {
        return thread_.Subscribe(targetClass, key, std::move(handler));
    }
    void Unsubscribe(const TSubscriptionHandle& subscription) { thread_.Unsubscribe(subscription); }

    void Post(std::uint8_t targetClass, std::int32_t code, const QString& key = {}, const QString& text = {})
    {
        thread_.Post(targetClass, code, key, text);
    }
    void PostToAll(std::int32_t code, const QString& key = {}, const QString& text = {}) { Post(tcAll, code, key, text); }
    void PostToMain(std::int32_t code, const QString& key = {}, const QString& text = {}) { Post(tcMain, code, key, text); }
    void PostToCore(std::int32_t code, const QString& key = {}, const QString& text = {}) { Post(tcCore, code, key, text); }
    void PostToChat(std::int32_t code, const QString& key = {}, const QString& text = {}) { Post(tcChat, code, key, text); }
    void PostToMedia(std::int32_t code, const QString& key = {}, const QString& text = {}) { Post(tcMedia, code, key, text); }
    void PostToRemote(std::int32_t code, const QString& key = {}, const QString& text = {}) { Post(tcRemote, code, key, text); }
    void PostToFileTransfer(std::int32_t code, const QString& key = {}, const QString& text = {})
    {
        Post(tcFileTransfer, code, key, text);
    }

    TEventThread& Thread() { return thread_; }

private:
    TEventThread thread_;
};
