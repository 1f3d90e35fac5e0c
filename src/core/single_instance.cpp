/*
 * Derives a lock file name from the canonical program folder and the address, then tries the given
 * folders in order. In each, the file is opened without following links, checked to be a regular
 * file of this user, locked with a non-blocking flock and checked to still be the file at its
 * path. The copy that wins writes its process id and keeps the descriptor until destruction
 * unlinks the file.
 */
#include "single_instance.h"

#include "codec/md5.h"
#include "codec/share.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telmir {

SingleInstance::SingleInstance(const QString& program, const QString& address)
{
    // canonicalPath resolves links, so two paths to the same folder give the same key; it is empty
    // for a folder that does not exist.
    const QString key = QDir(program).canonicalPath() + QLatin1Char('|') + address;
    const QByteArray utf8 = key.toUtf8();
    name_ = QStringLiteral("telmir-%1.lock").arg(digestHex(md5Of(utf8.constData(), utf8.size())));
}

SingleInstance::~SingleInstance()
{
    if (fd_ < 0)
        return;
    // Removed while still locked: a copy that opened it meanwhile finds it no longer linked and
    // tries again (lockIn), so two copies never both hold a lock.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

SingleInstance::Result SingleInstance::tryLock(const QStringList& folders)
{
    QStringList errors;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const Result result = lockIn(folder);
        // Busy ends the search too: another copy holds the lock in this folder, so later folders
        // are not tried.
        if (result != Result::Failed)
            return result;
        errors.append(error_);
    }
    // The errors of every folder tried, joined with semicolons, replace the last single error.
    error_ = errors.join(QStringLiteral("; "));
    return Result::Failed;
}

SingleInstance::Result SingleInstance::lockIn(const QString& folder)
{
    ensureFolder(folder);
    const QString path = QDir(folder).filePath(name_);
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            error_ = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return Result::Failed;
        }
        struct stat opened { };
        // Refuses anything but a regular file owned by the effective user.
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
            ::close(fd);
            error_ = QStringLiteral("%1 is not a file of this user").arg(path);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            // The only error that means another copy holds the lock; any other flock failure makes
            // this folder fail.
            if (error == EWOULDBLOCK)
                return Result::Busy;
            error_ = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
            return Result::Failed;
        }
        struct stat linked { };
        if (::stat(name.constData(), &linked) != 0 || linked.st_ino != opened.st_ino
            || linked.st_dev != opened.st_dev) {
            ::close(fd); // its holder removed it as we opened it: take the new one
            continue;
        }
        // Who holds it, for people who look.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) == 0) {
            const ssize_t written = ::write(fd, pid.constData(), size_t(pid.size()));
            Q_UNUSED(written); // only informative
        }
        fd_ = fd;
        path_ = path;
        return Result::Locked;
    }
    error_ = QStringLiteral("%1 keeps changing").arg(path);
    return Result::Failed;
}

} // namespace telmir
