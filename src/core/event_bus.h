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

namespace telmir {

// Target classes of events: who receives them.
enum TargetClass : std::uint8_t {
    tcAll = 0,          // every live subscription
    tcMain = 1,         // the main window (newest subscription only)
    tcCore = 2,         // the core engine (newest subscription only)
    tcChat = 3,         // the chat window of a sign
    tcMedia = 4,        // the audio/video pane of a sign
    tcRemote = 5,       // the remote-assistance pane of a sign
    tcFileTransfer = 6, // the file-transfer pane of a channel identifier
};

struct Event {
    std::int32_t code = 0;
    std::uint8_t targetClass = 0;
    QString key;  // at most 32 characters
    QString text; // payload: a record, a notice line, or empty
    // A received chat message is stored before its event is posted: its history handle and
    // whether it was stored as read (its chat was open when it arrived).
    std::uint32_t messageHandle = 0;
    bool messageRead = false;
};

using EventHandler = std::function<void(const Event& data)>;

struct EventSubscription {
    std::uint8_t targetClass = 0;
    bool removed = false;
    QString key;
    EventHandler handler;
};
using SubscriptionHandle = std::shared_ptr<EventSubscription>;

// The event bus: any thread posts, the user-interface thread (the thread that created the
// bus) delivers. A post schedules delivery with a queued invocation; delivery handles pending
// events for about 8 ms and then yields to input and painting, going on at the next turn of
// the event loop. No lock is held while a handler runs.
//
// events that only ask for a refresh (a contact changed, found, recently active) coalesce:
// while one of the same class, code and key is pending, another is not queued. Every other
// event carries data and is never dropped; when too many of them are pending, a poster on
// another thread waits for room (the analyzer then slows down instead of losing anything),
// until the bus is closed.
class EventBus : public QObject {
    Q_OBJECT
public:
    static constexpr int KeyLength = 32;
    static constexpr auto DeliverySlice = std::chrono::milliseconds(8);
    static constexpr std::size_t DataEventLimit = 50000;

    explicit EventBus(QObject* parent = nullptr);
    ~EventBus() override;

    // Delivery happens only while on; posting works in both states.
    void setStatus(bool on);
    bool status() const { return status_; }
    // From now on no poster waits for room (shutdown: the analyzer must be able to end).
    void close();

    // User-interface thread only.
    SubscriptionHandle subscribe(std::uint8_t targetClass, const QString& key, EventHandler handler);
    void unsubscribe(const SubscriptionHandle& subscription);

    void post(Event event);
    void post(std::uint8_t targetClass, std::int32_t code, const QString& key = {}, const QString& text = {});
    void postToAll(std::int32_t code, const QString& key = {}, const QString& text = {})
    {
        post(tcAll, code, key, text);
    }
    void postToMain(std::int32_t code, const QString& key = {}, const QString& text = {})
    {
        post(tcMain, code, key, text);
    }
    void postToCore(std::int32_t code, const QString& key = {}, const QString& text = {})
    {
        post(tcCore, code, key, text);
    }
    void postToChat(std::int32_t code, const QString& key = {}, const QString& text = {})
    {
        post(tcChat, code, key, text);
    }

    std::size_t pendingCount() const;
    // Delivers everything pending now, whatever the time it takes (shutdown and tests).
    // User-interface thread only; nothing happens while switched off.
    void deliverAll();

    // Refresh events that coalesce; every other code carries data.
    static bool coalesces(std::int32_t code);

private:
    using CoalesceKey = std::tuple<std::uint8_t, std::int32_t, QString>;

    void deliverPending();
    bool takeNext(Event& event);
    void scheduleLocked();
    void deliver(const Event& event);
    bool onOwnThread() const;

    std::atomic<bool> status_ {false};
    std::atomic<bool> closed_ {false};
    mutable std::mutex queueLock_;
    std::condition_variable room_;
    std::deque<Event> queue_;
    std::set<CoalesceKey> pendingRefreshes_;
    std::size_t pendingData_ = 0;
    bool scheduled_ = false;

    // Touched on the user-interface thread only.
    std::vector<SubscriptionHandle> subscriptions_;
    int deliveryDepth_ = 0; // a handler may run a nested event loop (a modal box)
};

} // namespace telmir
