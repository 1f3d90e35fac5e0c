/*
 * Finds hardware addresses, the host name and a local IPv4 address, and builds the user sign from
 * them. For an IPv4 address it first looks for a local interface holding that address and reads
 * that interface's link-layer address. Failing that it reads the kernel ARP cache text and parses
 * the matching row. Hardware addresses are returned as six upper-case hex pairs joined by "-".
 */
#include "identity.h"

#include "md5.h"
#include "share.h"

#include <QFile>
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telmir {

namespace {

bool isAllZero(const unsigned char bytes[6])
{
    for (int index = 0; index < 6; ++index)
        if (bytes[index] != 0)
            return false;
    return true;
}

// "eth0:1" is an address alias of "eth0", which holds the hardware address.
QByteArray baseInterfaceName(const char* name)
{
    QByteArray base(name);
    const qsizetype colon = base.indexOf(':');
    return colon < 0 ? base : base.left(colon);
}

// The hardware address of the interface that carries the IPv4 address.
QString macFromInterfaces(in_addr address)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return QString();
    QByteArray owner;
    // First pass: find the non-loopback IPv4 entry holding the address and note its base interface
    // name.
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet->sin_addr.s_addr == address.s_addr) {
            owner = baseInterfaceName(entry->ifa_name);
            break;
        }
    }
    QString mac;
    // Second pass: the packet-family entry of that interface carries the link-layer address; only
    // the first such entry is read.
    for (const ifaddrs* entry = list; entry && !owner.isEmpty(); entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || owner != entry->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // Only a six-byte, non-zero address counts; otherwise the result stays empty.
        if (link->sll_halen == 6 && !isAllZero(link->sll_addr))
            mac = formatMac(link->sll_addr);
        break;
    }
    ::freeifaddrs(list);
    return mac;
}

} // namespace

QString formatMac(const unsigned char bytes[6])
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString text;
    // Twelve digits and five dashes make 17 characters.
    text.reserve(17);
    for (int index = 0; index < 6; ++index) {
        if (index > 0)
            text += u'-';
        text += QChar(Digits[bytes[index] >> 4]);
        text += QChar(Digits[bytes[index] & 0x0F]);
    }
    return text;
}

QString macFromArpTable(const QByteArray& table, const QString& address)
{
    const QByteArray wanted = address.toLatin1();
    const QList<QByteArray> lines = table.split('\n');
    // The first line holds the column titles: IP address, HW type, Flags, HW address, Mask, Device.
    for (qsizetype line = 1; line < lines.size(); ++line) {
        const QList<QByteArray> columns = lines[line].simplified().split(' ');
        // Rows are split on single spaces after simplified() collapses the column padding; only
        // the first row for the address is considered.
        if (columns.size() < 4 || columns[0] != wanted)
            continue;
        constexpr unsigned CompleteEntry = 0x2;
        bool ok = false;
        const unsigned flags = columns[2].toUInt(&ok, 16);
        // Flag bit 0x2 marks a complete entry; an incomplete one gives empty text, and no later
        // row is tried.
        if (!ok || !(flags & CompleteEntry))
            return QString();
        const QList<QByteArray> parts = columns[3].split(':');
        if (parts.size() != 6)
            return QString();
        unsigned char bytes[6];
        for (int index = 0; index < 6; ++index) {
            const unsigned value = parts[index].toUInt(&ok, 16);
            // Each part must be one or two hex digits, so a longer part refuses the whole row.
            if (!ok || parts[index].size() > 2)
                return QString();
            bytes[index] = static_cast<unsigned char>(value);
        }
        return isAllZero(bytes) ? QString() : formatMac(bytes);
    }
    return QString();
}

QString macFromArp(const QString& address)
{
    in_addr parsed {};
    // Text that is not an IPv4 address gives empty text; once parsed, a top byte of 127 in host
    // order covers the whole loopback range.
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &parsed) != 1)
        return QString();
    // loopback addresses have no hardware behind them.
    if ((ntohl(parsed.s_addr) >> 24) == 127)
        return QString();
    const QString own = macFromInterfaces(parsed);
    if (!own.isEmpty())
        return own;
    QFile cache(QStringLiteral("/proc/net/arp"));
    // A bounded read: the cache has one short line per neighbour.
    return cache.open(QIODevice::ReadOnly) ? macFromArpTable(cache.read(1024 * 1024), address) : QString();
}

QString macOfAddress(const QString& address)
{
    const QString mac = macFromArp(address);
    return mac.isEmpty() ? QString::fromLatin1(UnknownMac) : mac;
}

QString readLocalHostName()
{
    char name[256] = {};
    // One byte is held back so the zeroed buffer stays terminated even when the name is cut.
    if (::gethostname(name, sizeof name - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name);
}

QString resolveLocalAddress(const QString& hostName)
{
    const QString fallback = QStringLiteral("127.0.0.1");
    if (hostName.isEmpty())
        return fallback;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* answer = nullptr;
    if (::getaddrinfo(hostName.toLocal8Bit().constData(), nullptr, &hints, &answer) != 0 || !answer)
        return fallback;
    QString address = fallback;
    // Only the first answer is used; a non-IPv4 answer or a failed conversion leaves the loopback
    // text.
    const auto* inet = reinterpret_cast<const sockaddr_in*>(answer->ai_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (answer->ai_family == AF_INET && ::inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text))
        address = QString::fromLatin1(text);
    ::freeaddrinfo(answer);
    return address;
}

// Depends on the shared userFolderName and localMac, so both must be set before it is called.
QString computeUserSign() { return textDigestHex(QString(userFolderName + u'@' + localMac)); }

} // namespace telmir
