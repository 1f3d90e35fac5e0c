/*
 * Validates IPv4 text and keeps the shared subnetList of distinct three-part prefixes of the
 * machine's own addresses.
 */
#include "share.h"

#include <arpa/inet.h>

namespace telmir {

bool isIPv4(const QString& text)
{
    // Four decimal numbers 0-255; the broadcast address counts as no address.
    in_addr address {};
    // Fifteen characters is the longest dotted quad, so longer text is refused before any
    // conversion.
    if (text.size() > 15 || ::inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return false;
    return address.s_addr != INADDR_NONE;
}

QString subnetPrefix(const QString& address)
{
    const QStringList parts = address.split(u'.');
    if (parts.size() < 3)
        return QString();
    // "a.b.c.d" gives "a.b.c"; a fourth part, if any, is dropped.
    return parts[0] + u'.' + parts[1] + u'.' + parts[2];
}

void addOwnSubnet(const QString& address)
{
    if (!isIPv4(address))
        return;
    const QString prefix = subnetPrefix(address);
    if (!subnetList.contains(prefix))
        subnetList.append(prefix);
}

} // namespace telmir
