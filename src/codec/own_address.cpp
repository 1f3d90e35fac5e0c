/*
 * Picks the IPv4 address this copy announces when none is given. currentOwnAddressChoice reads the
 * kernel route table and Qt's interface list and finds the default-route interface with
 * defaultRouteInterfaceFrom. It passes both to chooseOwnAddress, which uses kindOf to rank
 * candidates: the default-route interface, then any connected interface, the host name, a
 * link-local address and loopback. The result carries its source and interface, so ownAddressText
 * can explain it in one line.
 */
#include "own_address.h"

#include "identity.h"
#include "share.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <arpa/inet.h>
#include <limits>

namespace telmir {

namespace {

// Ranks used by chooseOwnAddress; an interface never supplies an Unusable address, because only
// Usable and LinkLocal are asked for.
enum class AddressKind { Unusable, Loopback, LinkLocal, Usable };

AddressKind kindOf(const QString& text)
{
    in_addr parsed {};
    // An empty or malformed text fails inet_pton, so a missing host-name address counts as
    // Unusable.
    if (!isIPv4(text) || ::inet_pton(AF_INET, text.toLatin1().constData(), &parsed) != 1)
        return AddressKind::Unusable;
    const std::uint32_t value = ntohl(parsed.s_addr);
    if (value == 0 || (value >> 28) == 0xE) // 0.0.0.0, multicast
        return AddressKind::Unusable;
    if ((value >> 24) == 127)
        return AddressKind::Loopback;
    if ((value >> 16) == 0xA9FE) // 169.254/16
        return AddressKind::LinkLocal;
    return AddressKind::Usable;
}

// The first address of that kind in the interface's order, or empty when there is none.
QString firstOfKind(const InterfaceDescription& interface, AddressKind kind)
{
    for (const QString& address : interface.addresses)
        if (kindOf(address) == kind)
            return address;
    return QString();
}

// The loopback interface never counts as connected, so it never supplies an address even when it
// is up.
bool connected(const InterfaceDescription& interface) { return interface.up && !interface.loopback; }

QList<InterfaceDescription> describeInterfaces()
{
    QList<InterfaceDescription> described;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        InterfaceDescription description;
        description.name = interface.name();
        const auto flags = interface.flags();
        description.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        description.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        // An interface with no IPv4 address is still listed, with an empty address list.
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                description.addresses.append(entry.ip().toString());
        described.append(description);
    }
    return described;
}

} // namespace

OwnAddressChoice chooseOwnAddress(const QList<InterfaceDescription>& interfaces, const QString& defaultRouteInterface,
                                  const QString& hostNameAddress)
{
    // A named default-route interface that is down, or has only loopback or link-local addresses,
    // is passed over; the next scan may still find another interface.
    if (!defaultRouteInterface.isEmpty()) {
        for (const InterfaceDescription& interface : interfaces) {
            if (interface.name != defaultRouteInterface || !connected(interface))
                continue;
            const QString address = firstOfKind(interface, AddressKind::Usable);
            if (!address.isEmpty())
                return {address, OwnAddressSource::DefaultRoute, interface.name};
        }
    }
    for (const InterfaceDescription& interface : interfaces) {
        const QString address = connected(interface) ? firstOfKind(interface, AddressKind::Usable) : QString();
        if (!address.isEmpty())
            return {address, OwnAddressSource::FirstInterface, interface.name};
    }
    // The host name's address is taken when it is usable or link-local, so it outranks a
    // link-local address found on an interface; a loopback answer is kept for the last step.
    const AddressKind named = kindOf(hostNameAddress);
    if (named == AddressKind::Usable || named == AddressKind::LinkLocal)
        return {hostNameAddress, OwnAddressSource::HostName, QString()};
    for (const InterfaceDescription& interface : interfaces) {
        const QString address = connected(interface) ? firstOfKind(interface, AddressKind::LinkLocal) : QString();
        if (!address.isEmpty())
            return {address, OwnAddressSource::LinkLocal, interface.name};
    }
    return {named == AddressKind::Loopback ? hostNameAddress : QStringLiteral("127.0.0.1"), OwnAddressSource::Loopback,
            QString()};
}

QString defaultRouteInterfaceFrom(const QByteArray& table)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; numbers in hexadecimal
    // except the counters and the metric.
    constexpr unsigned RouteUp = 0x1;
    QString chosen;
    // best starts at the largest value, so the first default route found is taken; the strict
    // comparison below keeps the earlier line on a tie.
    unsigned long best = std::numeric_limits<unsigned long>::max();
    const QList<QByteArray> lines = table.split('\n');
    // Starting at 1 skips the table's heading line; an empty table splits into one line and gives
    // no interface.
    for (qsizetype line = 1; line < lines.size(); ++line) {
        // simplified turns tabs and runs of blanks into single spaces, so split(' ') yields the
        // columns.
        const QList<QByteArray> columns = lines[line].simplified().split(' ');
        if (columns.size() < 8)
            continue;
        bool flagsOk = false, metricOk = false, destinationOk = false, maskOk = false;
        const unsigned flags = columns[3].toUInt(&flagsOk, 16);
        const unsigned long metric = columns[6].toULong(&metricOk, 10);
        const unsigned destination = columns[1].toUInt(&destinationOk, 16);
        const unsigned mask = columns[7].toUInt(&maskOk, 16);
        // A line is skipped when any column fails to parse. A default route has destination and
        // mask 0 and the up flag: for "eth0 00000000 0102A8C0 0003 0 0 100 00000000" the flags 3
        // include 0x1, and metric 100 is then compared.
        if (!flagsOk || !metricOk || !destinationOk || !maskOk || destination != 0 || mask != 0 || !(flags & RouteUp))
            continue;
        if (metric < best) {
            best = metric;
            chosen = QString::fromLocal8Bit(columns[0]);
        }
    }
    return chosen;
}

OwnAddressChoice currentOwnAddressChoice(const QString& hostName)
{
    QFile routes(QStringLiteral("/proc/net/route"));
    // An unreadable route file gives an empty table and so no default route; at most 1 MiB is
    // read.
    const QByteArray table = routes.open(QIODevice::ReadOnly) ? routes.read(1024 * 1024) : QByteArray();
    const QList<InterfaceDescription> interfaces = describeInterfaces();
    const QString defaultInterface = defaultRouteInterfaceFrom(table);
    // The host name is asked only when no interface serves: its lookup may wait for a name server.
    const OwnAddressChoice withoutName = chooseOwnAddress(interfaces, defaultInterface, QString());
    if (withoutName.source == OwnAddressSource::DefaultRoute || withoutName.source == OwnAddressSource::FirstInterface)
        return withoutName;
    // The second pass repeats the interface stages over the same data, so only the host-name stage
    // can change the result.
    return chooseOwnAddress(interfaces, defaultInterface, resolveLocalAddress(hostName));
}

QString ownAddressText(const OwnAddressChoice& choice)
{
    switch (choice.source) {
    case OwnAddressSource::Given:
        return QStringLiteral("Own address %1, as given with --address.").arg(choice.address);
    case OwnAddressSource::DefaultRoute:
        return QStringLiteral("Own address %1 (interface %2, which carries the default route).")
            .arg(choice.address, choice.interfaceName);
    case OwnAddressSource::FirstInterface:
        return QStringLiteral("Own address %1 (interface %2, the first connected one; there is no default route).")
            .arg(choice.address, choice.interfaceName);
    case OwnAddressSource::HostName:
        return QStringLiteral("Own address %1 (the host name's address; no connected interface has one).")
            .arg(choice.address);
    case OwnAddressSource::LinkLocal:
        return QStringLiteral("Own address %1 (interface %2) is self-assigned: only machines on the same link can "
                              "reach it. Choose another with --address A.B.C.D.")
            .arg(choice.address, choice.interfaceName);
    case OwnAddressSource::Loopback:
        // Loopback, and any value outside the cases, reaches the loopback text below.
        break;
    }
    return QStringLiteral("Own address %1 is a loopback address: no network interface has an address, so other "
                          "machines cannot reach this copy. Choose one with --address A.B.C.D.")
        .arg(choice.address);
}

} // namespace telmir
