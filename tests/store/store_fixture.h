/*
 * Provides `entry`, a fixed-time history message, and `StoreFixture`, which points the program's
 * process-wide folders, address, identity and settings at a temporary home for each test and
 * restores them afterwards. It also offers file helpers for reading, writing and finding files set
 * aside as unreadable.
 */
#pragma once
#include "codec/share.h"
#include "store/history_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

// A message as the history takes it, at 2024-03-05 14:07:09.
inline telmir::HistoryMessage entry(const QString& sign, const QString& text, bool outgoing, bool read)
{
    return telmir::HistoryMessage {sign, text, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), outgoing, read};
}

// A private home folder and a fixed identity for each test; the process-wide values it
// changes are put back afterwards.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        // The order here fixes the indices that TearDown uses to restore each value.
        saved_ = {homeFolder, programFolder, userFolderName, localAddress, localMac, localHostName, ownSign};
        savedSettings_ = settings;
        homeFolder = home_.path();
        programFolder = home_.filePath(QStringLiteral("program"));
        // The user folder name and the local address both become the loopback address.
        userFolderName = localAddress = QStringLiteral("127.0.0.1");
        localMac = QStringLiteral("00-11-22-33-44-55");
        localHostName = QStringLiteral("testpc");
        ownSign.clear();
        // Created up front so stores can write their files there without making the folder first.
        QDir().mkpath(userFolder());
    }

    void TearDown() override
    {
        homeFolder = saved_[0];
        programFolder = saved_[1];
        userFolderName = saved_[2];
        localAddress = saved_[3];
        localMac = saved_[4];
        localHostName = saved_[5];
        ownSign = saved_[6];
        settings = savedSettings_;
    }

    QString Home(const QString& relative) const { return home_.filePath(relative); }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool writeAll(const QString& path, const QByteArray& bytes)
    {
        // Makes missing parent folders, so tests can write into subfolders that don't exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // The files beside `path` whose names start with its name and ".unreadable-".
    static QStringList keptAside(const QString& path)
    {
        const QFileInfo info(path);
        return info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
    }

private:
    QTemporaryDir home_;
    QStringList saved_;
    Settings savedSettings_;
};

} // namespace telmir
