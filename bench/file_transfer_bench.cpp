// A file sent between two real programs (console front ends) on loopback, from /accept until
// the receiver reports the file complete, side by side with a TCP copy of the same file in
// this process. Usage: file_transfer_bench [megabytes, default 512]
#include "support/peer.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace telmir;

namespace {

bool makeFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, 0);
    quint32 seed = 7;
    for (qint64 done = 0; done < bytes; done += block.size()) {
        for (int i = 0; i < block.size(); i += 4) {
            seed = seed * 1664525u + 1013904223u;
            std::memcpy(block.data() + i, &seed, 4);
        }
        file.write(block.constData(), std::min<qint64>(block.size(), bytes - done));
    }
    return true;
}

// File to file over a TCP connection on 127.0.0.1: seconds, or -1.
double tcpCopy(const QString& from, const QString& to)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    QElapsedTimer clock;
    clock.start();
    std::thread receiver([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        QFile out(to);
        out.open(QIODevice::WriteOnly);
        std::vector<char> buffer(1 << 20);
        ssize_t count;
        while ((count = ::read(connection, buffer.data(), buffer.size())) > 0)
            out.write(buffer.data(), count);
        out.close();
        ::close(connection);
    });
    const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address);
    QFile in(from);
    in.open(QIODevice::ReadOnly);
    std::vector<char> buffer(1 << 20);
    qint64 count;
    while ((count = in.read(buffer.data(), qint64(buffer.size()))) > 0)
        for (qint64 done = 0; done < count;) {
            const ssize_t sent = ::write(sender, buffer.data() + done, size_t(count - done));
            if (sent <= 0)
                break;
            done += sent;
        }
    ::close(sender);
    receiver.join();
    ::close(listener);
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 512;
    const qint64 bytes = megabytes << 20;
    QTemporaryDir work;
    const QString source = work.path() + "/payload.bin";
    if (!makeFile(source, bytes)) {
        std::printf("cannot write %s\n", qPrintable(source));
        return 1;
    }
    const quint16 port = testsupport::freeUdpPort();
    Peer a("127.0.0.70", port, work.path() + "/a"), b("127.0.0.71", port, work.path() + "/b");
    if (!a.start() || !b.start() || a.waitForOutput("Type /help") < 0 || b.waitForOutput("Type /help") < 0) {
        std::printf("peers did not start\n");
        return 1;
    }
    a.send("/sweep");
    if (a.waitForOutput("Sweep finished: 1") < 0) {
        std::printf("the peers did not meet\n");
        return 1;
    }
    QDir().mkpath(work.path() + "/inbox");
    const qsizetype from = b.output().size();
    a.send("/send " + b.signOf().left(8) + " " + source);
    const qsizetype offered = b.waitForOutput("/accept ", from);
    if (offered < 0) {
        std::printf("no offer arrived\n");
        return 1;
    }
    const QString out = b.output();
    const qsizetype open = out.lastIndexOf("* [", offered);
    const QString number = out.mid(open + 3, out.indexOf(']', open) - open - 3);
    QElapsedTimer clock;
    clock.start();
    b.send("/accept " + number + " " + work.path() + "/inbox");
    if (b.waitForOutput(" 成功接收", from, 600000) < 0) {
        std::printf("the transfer did not complete\n%s\n", qPrintable(b.output()));
        return 1;
    }
    const double channelSeconds = clock.nsecsElapsed() / 1e9;
    const bool same = QFileInfo(work.path() + "/inbox/payload.bin").size() == bytes;
    a.quit();
    b.quit();

    const double tcpSeconds = tcpCopy(source, work.path() + "/tcp.bin");
    const double channelRate = double(bytes) / (1 << 20) / channelSeconds;
    const double tcpRate = double(bytes) / (1 << 20) / tcpSeconds;
    std::printf("file transfer, %lld MB over loopback (size %s)\n", static_cast<long long>(megabytes),
                same ? "matches" : "DIFFERS");
    std::printf("  two peers, stream channel: %8.1f MB/s (%.2f s from /accept to complete)\n", channelRate,
                channelSeconds);
    std::printf("  TCP copy, same file:       %8.1f MB/s (%.2f s)\n", tcpRate, tcpSeconds);
    std::printf("  ratio:                     %8.2f x TCP\n", channelRate / tcpRate);
    return 0;
}
