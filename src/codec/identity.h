#pragma once
#include <QString>

namespace telmir {

// Hardware-address text "00-1A-2B-3C-4D-5E" (upper case, "-"); "00-00-00-00-00-00" is unknown.
inline constexpr const char* UnknownMac = "00-00-00-00-00-00";

// The adapter that owns the address (interface table), else the ARP cache; empty when unknown.
QString macFromArp(const QString& address);
QString macOfAddress(const QString& address); // never empty
QString formatMac(const unsigned char bytes[6]);
// The address's complete entry in a table laid out as /proc/net/arp; empty when there is none.
QString macFromArpTable(const QByteArray& table, const QString& address);

// The computer name, at most 255 bytes.
QString readLocalHostName();
// The first IPv4 address that name resolution gives for the host name; a loopback address
// when it resolves to nothing.
QString resolveLocalAddress(const QString& hostName);

// textDigestHex(userFolderName + "@" + localMac).
QString computeUserSign();

} // namespace telmir
