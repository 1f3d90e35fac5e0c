/*
 * Tests the identity helpers. It covers hardware-address formatting, finding an IPv4 address's
 * hardware address from ARP table text or the running system, host name and local address lookup,
 * and computeUserSign. The system-bound test looks for a suitable adapter and skips itself when
 * there is none. UserSignTest drives computeUserSign through the globals userFolderName and
 * localMac and restores both after each test.
 */
#include "codec/identity.h"
#include "codec/share.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace telmir {

namespace {

TEST(Identity, MacTextIsUpperCaseWithDashes)
{
    const unsigned char bytes[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xfe};
    EXPECT_EQ(formatMac(bytes), QStringLiteral("00-1A-2B-3C-4D-FE"));
}

TEST(Identity, LoopbackAndBadAddressesHaveUnknownMac)
{
    // Loopback, empty, non-address and out-of-range text give no ARP entry, and macOfAddress turns
    // that into the UnknownMac text.
    for (const char* address : {"127.0.0.1", "127.0.0.2", "", "not an address", "300.1.1.1"}) {
        EXPECT_TRUE(macFromArp(QString::fromLatin1(address)).isEmpty()) << address;
        EXPECT_EQ(macOfAddress(QString::fromLatin1(address)), QString::fromLatin1(UnknownMac)) << address;
    }
}

// The first interface that is up, not loopback, has an IPv4 address and a hardware address.
bool findEthernetInterface(QString& address, QString& name)
{
    ifaddrs* list = nullptr;
    // If the interface list cannot be read, the caller treats the machine as having no adapter and
    // skips.
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Only IPv4 entries not flagged as loopback are taken, and the first one wins.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
        address = QString::fromLatin1(text);
        // Drops any colon suffix of an alias name, so the sysfs path below names the base
        // interface.
        name = QString::fromLatin1(entry->ifa_name).section(u':', 0, 0);
        // The QStrings are filled before freeing, because entry points into the list; the list is
        // also freed on the not-found exit.
        freeifaddrs(list);
        return true;
    }
    freeifaddrs(list);
    return false;
}

TEST(Identity, MacOfOwnAdapterMatchesTheSystem)
{
    QString address, name;
    if (!findEthernetInterface(address, name))
        GTEST_SKIP() << "no IPv4 adapter besides loopback";
    QFile sysfs(QStringLiteral("/sys/class/net/%1/address").arg(name));
    if (!sysfs.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no hardware address for " << name.toStdString();
    // sysfs prints lower-case, colon-separated digits with a newline. Trimming, upper-casing and
    // swapping colons for dashes gives the form formatMac writes.
    const QString expected = QString::fromLatin1(sysfs.readAll().trimmed()).toUpper().replace(u':', u'-');
    EXPECT_EQ(macFromArp(address), expected);
    EXPECT_EQ(macOfAddress(address), expected);
}

TEST(Identity, ArpTableGivesCompleteEntriesOnly)
{
    // A row counts only if its flags read as hex with the 0x2 bit set (0x6 qualifies) and its
    // address has six two-digit groups that are not all zero. Short rows, unknown addresses and a
    // bare prefix of an address give empty text.
    const QByteArray table = "IP address       HW type     Flags       HW address            Mask     Device\n"
                             "192.168.1.1      0x1         0x2         00:1a:2b:3c:4d:5e     *        eth0\n"
                             "192.168.1.2      0x1         0x0         00:00:00:00:00:00     *        eth0\n"
                             "192.168.1.3      0x1         0x2         00:00:00:00:00:00     *        eth0\n"
                             "192.168.1.4      0x1         0x6         aa:bb:cc:dd:ee:ff     *        eth0\n"
                             "192.168.1.5      0x1         0x2         aa:bb:cc              *        eth0\n"
                             "192.168.1.6      0x1         junk        aa:bb:cc:dd:ee:ff     *        eth0\n"
                             "192.168.1.7      0x1         0x2         aa:bb:cc:dd:ee:fff    *        eth0\n"
                             "192.168.1.8\n";
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.1.1", "00-1A-2B-3C-4D-5E"},
        {"192.168.1.2", ""},
        {"192.168.1.3", ""},
        {"192.168.1.4", "AA-BB-CC-DD-EE-FF"},
        {"192.168.1.5", ""},
        {"192.168.1.6", ""},
        {"192.168.1.7", ""},
        {"192.168.1.8", ""},
        {"192.168.1.9", ""},
        {"192.168.1", ""},
    };
    for (const auto& [address, mac] : cases)
        EXPECT_EQ(macFromArpTable(table, QString::fromLatin1(address)), QString::fromLatin1(mac)) << address;
    EXPECT_TRUE(macFromArpTable(QByteArray(), QStringLiteral("192.168.1.1")).isEmpty());
    EXPECT_TRUE(macFromArpTable(table.mid(table.indexOf('\n') + 1), QStringLiteral("192.168.1.1")).isEmpty())
        << "the first line holds titles";
}

TEST(Identity, HostNameAndAddress)
{
    EXPECT_EQ(readLocalHostName(), QSysInfo::machineHostName());
    // answered from the hosts file; nothing leaves the machine.
    EXPECT_EQ(resolveLocalAddress(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    // An empty name also resolves to the loopback address.
    EXPECT_EQ(resolveLocalAddress(QString()), QStringLiteral("127.0.0.1"));
}

// Restores the identity values a test changes.
class UserSignTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        userFolderName = savedFolder_;
        localMac = savedMac_;
    }
    // Sets both globals and signs; TearDown puts the saved values back.
    QString signOf(const char* folder, const char* mac)
    {
        userFolderName = QString::fromLatin1(folder);
        localMac = QString::fromLatin1(mac);
        return computeUserSign();
    }

private:
    QString savedFolder_ = userFolderName;
    QString savedMac_ = localMac;
};

TEST_F(UserSignTest, DigestsTheFirstBytesOfAddressAtMac)
{
    // 29 characters: the first 29 bytes of the UTF-16LE text, ending with the low byte of "-".
    const QByteArray digested("1\0"
                              "9\0"
                              "2\0"
                              ".\0"
                              "1\0"
                              "6\0"
                              "8\0"
                              ".\0"
                              "1\0"
                              ".\0"
                              "5\0"
                              "@\0"
                              "0\0"
                              "0\0"
                              "-",
                              29);
    // The sign is the lower-case hex MD5 of those bytes. Eleven address characters, @ and
    // seventeen MAC characters make 29, and 29 bytes of UTF-16LE cover the first 14 characters and
    // the low byte of the 15th.
    const QString expected = QString::fromLatin1(QCryptographicHash::hash(digested, QCryptographicHash::Md5).toHex());
    const QString sign = signOf("192.168.1.5", "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(sign, expected);
    EXPECT_EQ(sign, sign.toLower());
    EXPECT_EQ(sign.size(), 32);
    // Hardware addresses that differ after their first two digits give the same sign.
    EXPECT_EQ(signOf("192.168.1.5", "00-FF-FF-FF-FF-FF"), expected);
    EXPECT_NE(signOf("192.168.1.5", "01-1A-2B-3C-4D-5E"), expected);
    // The address lies wholly inside the digested bytes, so changing its last digit changes the
    // sign.
    EXPECT_NE(signOf("192.168.1.6", "00-1A-2B-3C-4D-5E"), expected);
}

} // namespace

} // namespace telmir
