#pragma once
#include <QList>
#include <mutex>
#include <vector>

namespace telmir {

// Fixed-size records in memory under one lock. Every operation holds the lock for its
// duration and hands out copies.
template <class Record> class RecordList {
public:
    int count() const
    {
        std::lock_guard lock(mutex_);
        return int(records_.size());
    }
    QList<Record> allRecords() const // a snapshot in store order
    {
        std::lock_guard lock(mutex_);
        return QList<Record>(records_.begin(), records_.end());
    }

protected:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

} // namespace telmir
