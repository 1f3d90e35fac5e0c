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

    // Calls `visit` with each record in store order, under the lock: `visit` must not call
    // back into the list.
    template <class Visit> void forEachRecord(Visit&& visit) const
    {
        std::lock_guard lock(mutex_);
        for (const Record& record : records_)
            visit(record);
    }

protected:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

} // namespace telmir
