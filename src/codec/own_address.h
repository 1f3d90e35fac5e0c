#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace telmir {

// One network interface as the choice of the own address sees it.
struct InterfaceDescription {
    QString name;
    bool up = false; // switched on and connected (running)
    bool loopback = false;
    QStringList addresses; // its IPv4 addresses, dotted, in the system's order
};

enum class OwnAddressSource {
    Given,          // --address or TELMIR_ADDRESS
    DefaultRoute,   // the interface that carries the default route
    FirstInterface, // the first connected interface with a usable address
    HostName,       // what the host name resolves to
    LinkLocal,      // only a self-assigned 169.254 address exists
    Loopback,       // nothing else: other machines cannot reach this copy
};

struct OwnAddressChoice {
    QString address;
    OwnAddressSource source = OwnAddressSource::Loopback;
    QString interfaceName; // for DefaultRoute, FirstInterface and LinkLocal
    bool operator==(const OwnAddressChoice&) const = default;
};

// The own address when none is given: the default route's interface, else the first connected
// non-loopback interface with an address that is neither loopback nor link-local, else what the
// host name resolves to (unless loopback), else a link-local address, else loopback (the host
// name's loopback address when it has one, so an installation keeps its folder).
OwnAddressChoice chooseOwnAddress(const QList<InterfaceDescription>& interfaces, const QString& defaultRouteInterface,
                                  const QString& hostNameAddress);

// The interface of the default IPv4 route with the lowest metric in a table laid out as
// /proc/net/route; empty when there is none.
QString defaultRouteInterfaceFrom(const QByteArray& table);

// The choice over this machine's interfaces, routes and host name as they are now.
OwnAddressChoice currentOwnAddressChoice(const QString& hostName);

// The choice and its reason in one line, for the console and the log.
QString ownAddressText(const OwnAddressChoice& choice);

} // namespace telmir
