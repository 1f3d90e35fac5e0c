#pragma once
#include <QList>
#include <mutex>
#include <vector>

// Fixed-size records in memory under one lock, with the shared walking cursor both stores
// offer. Every operation holds the lock for its duration and hands out copies.
template <class Record>
class TRecordList {
public:
    // Walk with the shared cursor (1-based); for the user-interface thread only.
    void First()
    {
        std::lock_guard lock(mutex_);
        cursor_ = 1;
    }
    void Next()
    {
        std::lock_guard lock(mutex_);
        ++cursor_;
    }
    bool Eof() const
    {
        std::lock_guard lock(mutex_);
        return cursor_ > int(records_.size());
    }
    bool Current(Record& copy) const
    {
        std::lock_guard lock(mutex_);
        if (cursor_ < 1 || cursor_ > int(records_.size()))
            return false;
        copy = records_[cursor_ - 1];
        return true;
    }

    int Count() const
    {
        std::lock_guard lock(mutex_);
        return int(records_.size());
    }
    QList<Record> AllRecords() const // a snapshot in store order
    {
        std::lock_guard lock(mutex_);
        return QList<Record>(records_.begin(), records_.end());
    }

protected:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
    int cursor_ = 0;
};
