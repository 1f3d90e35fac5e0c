#include "single_instance.h"

#include "codec/md5.h"

#include <QDir>

namespace telmir {

SingleInstance::SingleInstance(const QString& programFolder, const QString& address)
{
    const QString key = QDir(programFolder).canonicalPath() + QLatin1Char('|') + address;
    const QByteArray utf8 = key.toUtf8();
    path_ = QDir::temp().filePath(
        QStringLiteral("telmir-%1.lock").arg(digestHex(md5Of(utf8.constData(), utf8.size()))));
    lock_ = std::make_unique<QLockFile>(path_);
    lock_->setStaleLockTime(0); // only a dead owner makes a lock stale, never its age
}

bool SingleInstance::tryLock() { return lock_->tryLock(0); }

} // namespace telmir
