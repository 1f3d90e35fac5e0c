/*
 * Takes datagrams from the caller's thread, queues copies of them under a count and byte limit,
 * and has a worker thread parse each one as a MessageRecord. The worker stamps the sender's IP
 * into the record and passes it to the handler registered for its function. The queue and its byte
 * total are guarded by queueLock_, and recycled items by freeLock_; the two locks are never held
 * at the same time. status_ gates both the worker's wake condition and the analysis of each item.
 */
#include "analyzer.h"

#include "codec/message_record.h"

#include <exception>

namespace telmir {

Analyzer::Analyzer()
{
    // The wake condition locks the queue, so it sees pushes and pops consistently with postItem
    // and analyzeStep.
    worker_ = std::make_unique<WorkerThread>([this] { analyzeStep(); },
                                             [this] {
                                                 std::lock_guard lock(queueLock_);
                                                 return status_ && !queue_.empty();
                                             });
}

Analyzer::~Analyzer()
{
    // status_ is cleared first, so a step that is already running skips analysis and the wake
    // condition stays false.
    status_ = false;
    worker_.reset(); // waits for the current step; queued datagrams are lost
}

void Analyzer::setStatus(bool on)
{
    status_ = on;
    worker_->wake();
}

void Analyzer::registerHandler(telmir::Function function, std::unique_ptr<ProtocolHandler> model)
{
    // Handler errors are routed to the analyzer's own log. Registering a second handler for the
    // same function replaces the first.
    model->onError = [this](int, const QString& message) { writeLog(message); };
    models_[telmir::number(function)] = std::move(model);
}

ProtocolHandler* Analyzer::handlerFor(int function) const
{
    const auto found = models_.find(function);
    return found == models_.end() ? nullptr : found->second.get();
}

std::unique_ptr<DatagramItem> Analyzer::getFreeItem()
{
    {
        // The free-list lock is released before allocating, and itemCount_ counts every item that
        // is alive, whether queued, in use or free.
        std::lock_guard lock(freeLock_);
        if (!free_.empty()) {
            auto item = std::move(free_.back());
            free_.pop_back();
            return item;
        }
    }
    ++itemCount_;
    return std::make_unique<DatagramItem>();
}

void Analyzer::recycleItem(std::unique_ptr<DatagramItem> item)
{
    std::lock_guard lock(freeLock_);
    if (free_.size() >= FreeListLimit) {
        --itemCount_;
        return; // freed here
    }
    free_.push_back(std::move(item));
}

void Analyzer::postItem(std::unique_ptr<DatagramItem> item)
{
    std::vector<std::unique_ptr<DatagramItem>> dropped;
    {
        std::lock_guard lock(queueLock_);
        queuedBytes_ += item->length;
        queue_.push_back(std::move(item));
        // The oldest items are dropped until both the count limit and the byte limit hold. When a
        // new item's length alone exceeds the byte limit, the new item is dropped too.
        while (queue_.size() > QueueLimit || queuedBytes_ > QueueByteLimit) {
            queuedBytes_ -= queue_.front()->length;
            dropped.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
    }
    // Dropped items are recycled only after queueLock_ is released, so freeLock_ is never taken
    // while queueLock_ is held.
    for (auto& old : dropped)
        recycleItem(std::move(old));
    worker_->wake();
}

void Analyzer::postDatagram(const char* buffer, std::uint16_t length, const PeerAddress& peer)
{
    auto item = getFreeItem();
    item->length = length;
    // The bytes are copied, so the caller may reuse its buffer at once; a uint16 length caps each
    // datagram at 65535 bytes.
    item->bytes.assign(buffer, buffer + length);
    std::copy(std::begin(peer.ip), std::end(peer.ip), std::begin(item->senderIp));
    item->senderPort = peer.port;
    postItem(std::move(item));
}

std::size_t Analyzer::queuedCount() const
{
    std::lock_guard lock(queueLock_);
    return queue_.size();
}

void Analyzer::analyzeStep()
{
    std::unique_ptr<DatagramItem> item;
    {
        std::lock_guard lock(queueLock_);
        // status_ is tested again under the lock, because it may have changed since the wake
        // condition ran.
        if (!status_ || queue_.empty())
            return;
        item = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= item->length;
    }
    // The item is analysed outside the lock, so postDatagram can keep queueing while a handler
    // runs.
    analyzeItem(*item);
    recycleItem(std::move(item));
}

void Analyzer::analyzeItem(const DatagramItem& item)
{
    if (!status_)
        return;
    try {
        telmir::MessageRecord record = telmir::MessageRecord::fromWire(item.bytes.data(), item.length);
        if (!record.isValid())
            return;
        // The address as this machine saw it; whatever the peer wrote there is replaced.
        if (!record.setText(u"Lanip", QString::fromLatin1(item.senderIp))) {
            writeLog(telmir::MessageRecord::holdsElementsMessage(u"Lanip"));
            return;
        }
        // A record without a Function element is dropped silently, with nothing logged.
        if (!record.exists(u"Function"))
            return;
        if (record.holdsElements(u"Function")) {
            writeLog(telmir::MessageRecord::holdsElementsMessage(u"Function"));
            return;
        }
        if (ProtocolHandler* model = handlerFor(record.function()))
            model->analyze(record);
        else
            writeLog(QStringLiteral("错误"));
    } catch (const std::exception& error) {
        writeLog(QString::fromUtf8(error.what()));
    } catch (...) {
        writeLog(QStringLiteral("错误"));
    }
}

void Analyzer::writeLog(const QString& message)
{
    // Without a callback, log messages are discarded. When one is set, it is called on whichever
    // thread logs, which for analysis is the worker thread.
    if (writeLogEvent)
        writeLogEvent(message);
}

} // namespace telmir
