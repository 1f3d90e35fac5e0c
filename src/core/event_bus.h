#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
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
    // A received chat message is stored before its event is posted: its history handle and
    // whether it was stored as read (its chat was open when it arrived).
    std::uint32_t MessageHandle = 0;
    bool MessageRead = false;
};

using TEventHandler = std::function<void(const TEventData& data)>;

struct TEventSubscription {
    std::uint8_t TargetClass = 0;
    bool Removed = false;
    QString Key;
    TEventHandler Handler;
};
using TSubscriptionHandle = std::shared_ptr<TEventSubscription>;

// The event bus: any thread posts, the user-interface thread (the thread that created the
// bus) delivers. A post schedules delivery with a queued invocation; delivery handles pending
// events for about 8 ms and then yields to input and painting, going on at the next turn of
// the event loop. No lock is held while a handler runs.
//
// Events that only ask for a refresh (a contact changed, found, recently active) coalesce:
// while one of the same class, code and key is pending, another is not queued. Every other
// event carries data and is never dropped; when too many of them are pending, a poster on
// another thread waits for room (the analyzer then slows down instead of losing anything),
// until the bus is closed.
class TEvent : public QObject {
    Q_OBJECT
public:
    static constexpr int KeyLength = 32;
    static constexpr auto DeliverySlice = std::chrono::milliseconds(8);
    static constexpr std::size_t DataEventLimit = 50000;

    explicit TEvent(QObject* parent = nullptr);
    ~TEvent() override;

    // Delivery happens only while on; posting works in both states.
    void SetStatus(bool on);
    bool Status() const { return status_; }
    // From now on no poster waits for room (shutdown: the analyzer must be able to end).
    void Close();

    // User-interface thread only.
    TSubscriptionHandle Subscribe(std::uint8_t targetClass, const QString& key, TEventHandler handler);
    void Unsubscribe(const TSubscriptionHandle& subscription);

    void Post(TEventData event);
    void Post(std::uint8_t targetClass, std::int32_t code, const QString& key = {}, const QString& text = {});
    void PostToAll(std::int32_t code, const QString& key = {}, const QString& text = {}) { Post(tcAll, code, key, text); }
    void PostToMain(std::int32_t code, const QString& key = {}, const QString& text = {}) { Post(tcMain, code, key, text); }
    void PostToCore(std::int32_t code, const QString& key = {}, const QString& text = {}) { Post(tcCore, code, key, text); }
    void PostToChat(std::int32_t code, const QString& key = {}, const QString& text = {}) { Post(tcChat, code, key, text); }

    std::size_t PendingCount() const;
    // Delivers everything pending now, whatever the time it takes (shutdown and tests).
    // User-interface thread only; nothing happens while switched off.
    void DeliverAll();

    // Refresh events that coalesce; every other code carries data.
    static bool Coalesces(std::int32_t code);

private:
    using TCoalesceKey = std::tuple<std::uint8_t, std::int32_t, QString>;

    void DeliverPending();
    bool TakeNext(TEventData& event);
    void ScheduleLocked();
    void Deliver(const TEventData& event);
    bool OnOwnThread() const;

    std::atomic<bool> status_{false};
    std::atomic<bool> closed_{false};
    mutable std::mutex queueLock_;
    std::condition_variable room_;
    std::deque<TEventData> queue_;
    std::set<TCoalesceKey> pendingRefreshes_;
    std::size_t pendingData_ = 0;
    bool scheduled_ = false;

    // Touched on the user-interface thread only.
    std::vector<TSubscriptionHandle> subscriptions_;
    int deliveryDepth_ = 0; // a handler may run a nested event loop (a modal box)
};
