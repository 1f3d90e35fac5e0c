#include "analyzer.h"

#include "codec/message_record.h"

#include <exception>

TanalyzerThread::TanalyzerThread()
{
    worker_ = std::make_unique<TCustomThread>([this] { AnalyzeStep(); }, [this] {
        std::lock_guard lock(queueLock_);
        return status_ && !queue_.empty();
    });
}

TanalyzerThread::~TanalyzerThread()
{
    status_ = false;
    worker_.reset(); // waits for the current step; queued datagrams are lost
}

void TanalyzerThread::SetStatus(bool on)
{
    status_ = on;
    worker_->Wake();
}

void TanalyzerThread::RegisterModel(telmir::Function function, std::unique_ptr<Tmodel> model)
{
    model->OnError = [this](int, const QString& message) { WriteLog(message); };
    models_[telmir::number(function)] = std::move(model);
}

Tmodel* TanalyzerThread::Model(int function) const
{
    const auto found = models_.find(function);
    return found == models_.end() ? nullptr : found->second.get();
}

std::unique_ptr<TDatagramItem> TanalyzerThread::GetFreeItem()
{
    {
        std::lock_guard lock(freeLock_);
        if (!free_.empty()) {
            auto item = std::move(free_.back());
            free_.pop_back();
            return item;
        }
    }
    ++itemCount_;
    return std::make_unique<TDatagramItem>();
}

void TanalyzerThread::RecycleItem(std::unique_ptr<TDatagramItem> item)
{
    std::lock_guard lock(freeLock_);
    if (free_.size() >= FreeListLimit) {
        --itemCount_;
        return; // freed here
    }
    free_.push_back(std::move(item));
}

void TanalyzerThread::PostItem(std::unique_ptr<TDatagramItem> item)
{
    std::vector<std::unique_ptr<TDatagramItem>> dropped;
    {
        std::lock_guard lock(queueLock_);
        queuedBytes_ += item->Length;
        queue_.push_back(std::move(item));
        while (queue_.size() > QueueLimit || queuedBytes_ > QueueByteLimit) {
            queuedBytes_ -= queue_.front()->Length;
            dropped.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
    }
    for (auto& old : dropped)
        RecycleItem(std::move(old));
    worker_->Wake();
}

void TanalyzerThread::PostDatagram(const char* buffer, std::uint16_t length, const TPeerAddress& peer)
{
    auto item = GetFreeItem();
    item->Length = length;
    item->Data.assign(buffer, buffer + length);
    std::copy(std::begin(peer.IP), std::end(peer.IP), std::begin(item->SenderIP));
    item->SenderPort = peer.Port;
    PostItem(std::move(item));
}

std::size_t TanalyzerThread::QueuedCount() const
{
    std::lock_guard lock(queueLock_);
    return queue_.size();
}

void TanalyzerThread::AnalyzeStep()
{
    std::unique_ptr<TDatagramItem> item;
    {
        std::lock_guard lock(queueLock_);
        if (!status_ || queue_.empty())
            return;
        item = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= item->Length;
    }
    AnalyzeItem(*item);
    RecycleItem(std::move(item));
}

void TanalyzerThread::AnalyzeItem(const TDatagramItem& item)
{
    if (!status_)
        return;
    try {
        telmir::MessageRecord record = telmir::MessageRecord::fromWire(item.Data.data(), item.Length);
        if (!record.isValid())
            return;
        // The address as this machine saw it; whatever the peer wrote there is replaced.
        if (!record.setText(u"Lanip", QString::fromLatin1(item.SenderIP))) {
            WriteLog(telmir::MessageRecord::holdsElementsMessage(u"Lanip"));
            return;
        }
        if (!record.exists(u"Function"))
            return;
        if (record.holdsElements(u"Function")) {
            WriteLog(telmir::MessageRecord::holdsElementsMessage(u"Function"));
            return;
        }
        if (Tmodel* model = Model(record.function()))
            model->Analyze(record);
        else
            WriteLog(QStringLiteral("错误"));
    } catch (const std::exception& error) {
        WriteLog(QString::fromUtf8(error.what()));
    } catch (...) {
        WriteLog(QStringLiteral("错误"));
    }
}

void TanalyzerThread::WriteLog(const QString& message)
{
    if (WriteLogEvent)
        WriteLogEvent(message);
}
