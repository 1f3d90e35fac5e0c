#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

namespace telmir {

// One running copy per program folder and local address: a lock file taken before the core
// port is touched. A lock left by a copy that died is taken over.
class SingleInstance {
public:
    SingleInstance(const QString& programFolder, const QString& address);
    bool tryLock();
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace telmir
