#pragma once
#include "e2e_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <cstring>
#include <map>

namespace telmir {

// Writes `size` bytes of a seeded sequence, every byte on disk (no holes).
inline void writeFile(const QString& path, qint64 size, quint32 seed)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block(1 << 16, 0);
    for (qint64 done = 0; done < size; done += block.size()) {
        for (int i = 0; i < block.size(); i += 4) {
            seed = seed * 1664525u + 1013904223u;
            std::memcpy(block.data() + i, &seed, 4);
        }
        file.write(block.constData(), std::min<qint64>(block.size(), size - done));
    }
}

// Every file under `folder` (relative name -> SHA-256).
inline std::map<QString, QByteArray> treeOf(const QString& folder)
{
    std::map<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        tree[QDir(folder).relativeFilePath(path)] = hash.result().toHex();
    }
    return tree;
}

class FileTransferEndToEnd : public EndToEnd {
protected:
    QTemporaryDir files;
    QTemporaryDir inbox;

    // Waits for `text` from `peer` (see Peer::waitForOutput) while reading what `other` prints:
    // a peer whose output nobody reads stops when its pipe is full.
    static qsizetype waitReadingBoth(Peer& peer, Peer& other, const QString& text, qsizetype from, int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (true) {
            const qsizetype found = peer.waitForOutput(text, from, 100);
            if (found >= 0 || clock.elapsed() > milliseconds)
                return found;
            other.process().waitForReadyRead(10);
            other.output();
        }
    }

    // The number the receiver gave the offer that arrived after `from`.
    static QString offerNumber(Peer& peer, qsizetype from)
    {
        const qsizetype at = peer.waitForOutput(" offers ", from);
        if (at < 0)
            return {};
        const QString out = peer.output();
        const qsizetype open = out.lastIndexOf("* [", at);
        return out.mid(open + 3, out.indexOf(']', open) - open - 3);
    }
};

} // namespace telmir
