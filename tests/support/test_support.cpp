/*
 * Helpers for tests: waiting on a condition while the Qt event loop runs, and reading kernel state
 * from /proc (the UDP receive-buffer error counter, a process's threads, descriptors and memory,
 * and the UDP ports bound to an address). waitFor delivers pending events for the calling thread
 * between checks. freeUdpPort has the kernel pick an ephemeral loopback port and releases it at
 * once. The /proc readers return -1 or an empty list when a file cannot be opened or the wanted
 * field is not found.
 */
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telmir {

namespace testsupport {

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    QElapsedTimer clock;
    clock.start();
    // Each turn handles pending events for up to 10 ms, then sleeps 5 ms before checking again.
    while (!condition()) {
        // The condition is tested once more after the deadline, so one that became true during the
        // last sleep still counts as met.
        if (clock.elapsed() > deadline.count())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

quint16 freeUdpPort()
{
    // Binding to port 0 has the kernel choose a free port, which getsockname reads back. Closing
    // the socket frees the port again, so another socket may take it before the test binds it.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

long long kernelReceiveDrops()
{
    QFile snmp("/proc/net/snmp");
    if (!snmp.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = snmp.readAll().split('\n');
    // /proc/net/snmp holds pairs of lines: a line of field names and a line of values, both
    // starting with "Udp:". The counter is looked up by column. For example, if "RcvbufErrors" is
    // the sixth name, at is 5 and values[5] is read. Only the first such pair is used.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("Udp:") || !lines[i + 1].startsWith("Udp:"))
            continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        const qsizetype at = names.indexOf("RcvbufErrors");
        return at >= 0 && at < values.size() ? values[at].toLongLong() : -1;
    }
    return -1;
}

ProcessUsage processUsage(qint64 pid)
{
    ProcessUsage usage;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    QFile status(base + QStringLiteral("/status"));
    // A pid of zero or below, or a vanished process, leaves every field at -1.
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return usage;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        // Each status line is "Name: value [kB]", so after simplified() the number is always
        // parts[1].
        if (parts[0] == "Threads:")
            usage.threads = parts[1].toInt();
        else if (parts[0] == "VmRSS:")
            usage.residentKiB = parts[1].toLongLong();
        else if (parts[0] == "VmHWM:")
            usage.peakResidentKiB = parts[1].toLongLong();
    }
    // Descriptors are counted as the entries of /proc/<pid>/fd. System is included so that links
    // to sockets, pipes and devices are counted too.
    usage.descriptors = int(
        QDir(base + QStringLiteral("/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    return usage;
}

QList<quint16> boundUdpPorts(const QString& address)
{
    QList<quint16> ports;
    in_addr wanted {};
    QFile table(QStringLiteral("/proc/net/udp"));
    // An address that is not dotted IPv4 gives an empty list.
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &wanted) != 1 || !table.open(QIODevice::ReadOnly))
        return ports;
    // "  sl  local_address rem_address ...": the local address is hexadecimal, in the byte
    // order of memory, then a colon and the port.
    const QByteArray hex = QByteArray::number(wanted.s_addr, 16).rightJustified(8, '0').toUpper();
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The header line's second field, "local_address", has no colon, so the header is skipped
        // here.
        if (fields.size() < 2 || !fields[1].contains(':'))
            continue;
        const QList<QByteArray> local = fields[1].split(':');
        bool ok = false;
        // Each socket is its own line, so a port bound by two sockets on the address is listed
        // twice.
        const uint port = local.value(1).toUInt(&ok, 16);
        if (local.value(0).toUpper() == hex && ok)
            ports.append(quint16(port));
    }
    return ports;
}

} // namespace testsupport

} // namespace telmir
