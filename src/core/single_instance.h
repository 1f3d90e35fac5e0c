#pragma once
#include <QString>
#include <QStringList>

namespace telmir {

// One running copy per user, program folder and local address: a file locked with flock(2) in
// a folder only the user can write. The kernel releases the lock when the process ends however
// it ends, so a copy that died never blocks the next start, and one user's lock never blocks
// another user's copy.
class SingleInstance {
public:
    enum class Result { Locked, Busy, Failed };

    SingleInstance(const QString& program, const QString& address); // the program's folder
    ~SingleInstance();                                              // removes the file and releases the lock

    // Takes the lock in the first of the folders where its file can be opened (a missing folder
    // is made owner-only). Busy when another copy holds it; Failed, with error(), when no folder
    // could hold the file.
    Result tryLock(const QStringList& folders);
    QString lockPath() const { return path_; }
    QString error() const { return error_; }

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

private:
    Result lockIn(const QString& folder);

    QString name_; // telmir-<digest of folder and address>.lock
    QString path_;
    QString error_;
    int fd_ = -1;
};

} // namespace telmir
