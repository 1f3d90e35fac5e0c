/*
 * Tests chooseOwnAddress, which picks the local address from a list of interface descriptions, the
 * default-route interface name and the host name's resolved address, and reports where the choice
 * came from. The cases walk the order of preference: a real address on the default route's
 * interface, then the first connected interface with one. When no interface has a real address, it
 * falls back to the host name's address, a link-local address or loopback.
 * defaultRouteInterfaceFrom is fed a routing table in text form, and ownAddressText the line shown
 * to the user.
 */
#include "codec/own_address.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace telmir {

namespace {

// The second flag tells up() from down(); the third is set only for lo(), the interface the
// loopback cases refer to.
InterfaceDescription lo() { return {QStringLiteral("lo"), true, true, {QStringLiteral("127.0.0.1")}}; }
InterfaceDescription up(const char* name, QStringList addresses)
{
    return {QString::fromLatin1(name), true, false, addresses};
}
InterfaceDescription down(const char* name, QStringList addresses)
{
    return {QString::fromLatin1(name), false, false, addresses};
}

// One scenario: the interfaces in list order, the default-route interface name or empty for none,
// what the host name resolves to (empty or not an address is allowed), and the expected choice.
struct ChoiceCase {
    const char* name;
    QList<InterfaceDescription> interfaces;
    const char* defaultRoute;
    const char* hostName; // what the host name resolves to
    OwnAddressChoice expected;
};

// The Debian installer maps the host name to 127.0.1.1: that must never win over a real
// interface, and loopback is taken only when nothing else is there.
TEST(OwnAddress, ChoiceOverInterfaceSets)
{
    const ChoiceCase cases[] = {
        {"the default route's interface wins over the first one",
         {lo(), up("docker0", {"172.17.0.1"}), up("wlan0", {"192.168.1.23"})},
         "wlan0",
         "127.0.1.1",
         {"192.168.1.23", OwnAddressSource::DefaultRoute, "wlan0"}},
        {"without a default route the first connected interface",
         {lo(), up("eth0", {"10.0.0.5"}), up("eth1", {"10.1.0.5"})},
         "",
         "127.0.1.1",
         {"10.0.0.5", OwnAddressSource::FirstInterface, "eth0"}},
        {"a default route over an interface that is down does not count",
         {lo(), down("eth0", {"10.0.0.5"}), up("wlan0", {"192.168.7.2"})},
         "eth0",
         "127.0.1.1",
         {"192.168.7.2", OwnAddressSource::FirstInterface, "wlan0"}},
        {"interfaces without a carrier are passed over",
         {lo(), down("eth0", {"10.0.0.5"}), up("eth1", {"10.9.0.1"})},
         "",
         "127.0.1.1",
         {"10.9.0.1", OwnAddressSource::FirstInterface, "eth1"}},
        {"a link-local address is passed over for a real one on the same interface",
         {lo(), up("eth0", {"169.254.3.4", "192.168.0.9"})},
         "eth0",
         "127.0.1.1",
         {"192.168.0.9", OwnAddressSource::DefaultRoute, "eth0"}},
        {"a default route over a link-local interface: the next interface",
         {lo(), up("eth0", {"169.254.3.4"}), up("eth1", {"10.2.3.4"})},
         "eth0",
         "",
         {"10.2.3.4", OwnAddressSource::FirstInterface, "eth1"}},
        {"no usable interface: the host name's address",
         {lo(), down("eth0", {"10.0.0.5"})},
         "",
         "192.168.50.50",
         {"192.168.50.50", OwnAddressSource::HostName, ""}},
        {"only link-local left: better than loopback",
         {lo(), up("eth0", {"169.254.8.9"})},
         "",
         "127.0.1.1",
         {"169.254.8.9", OwnAddressSource::LinkLocal, "eth0"}},
        {"nothing at all: the host name's loopback address",
         {lo()},
         "",
         "127.0.1.1",
         {"127.0.1.1", OwnAddressSource::Loopback, ""}},
        {"nothing at all and no host name: 127.0.0.1", {lo()}, "", "", {"127.0.0.1", OwnAddressSource::Loopback, ""}},
        {"a loopback interface is never taken, even with a default route over it",
         {lo(), up("eth0", {"0.0.0.0", "224.0.0.1"})},
         "lo",
         "not an address",
         {"127.0.0.1", OwnAddressSource::Loopback, ""}},
        {"no interfaces known", {}, "", "10.4.4.4", {"10.4.4.4", OwnAddressSource::HostName, ""}},
    };
    // source is cast to int so a mismatch prints as a number.
    for (const ChoiceCase& c : cases) {
        const OwnAddressChoice chosen = chooseOwnAddress(c.interfaces, QString::fromLatin1(c.defaultRoute),
                                                         QString::fromLatin1(c.hostName));
        EXPECT_EQ(chosen.address, c.expected.address) << c.name;
        EXPECT_EQ(int(chosen.source), int(c.expected.source)) << c.name;
        EXPECT_EQ(chosen.interfaceName, c.expected.interfaceName) << c.name;
    }
}

TEST(OwnAddress, DefaultRouteFromTheRoutingTable)
{
    // The header and tab-separated columns follow the Linux routing table in text form, with
    // addresses and flags in hexadecimal; the parser must pass over the header line.
    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct RouteCase {
        const char* name;
        QByteArray rows;
        const char* expected;
    };
    // A default route is a row with destination 00000000 whose flags include the up bit, so 0003
    // counts and 0002 does not. Among several, the lowest Metric wins, 100 before 600. Lines with
    // too few or unreadable fields are skipped.
    const RouteCase cases[] = {
        {"one default route",
         "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
         "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         "eth0"},
        {"the lowest metric wins",
         "eth0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
         "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         "wlan0"},
        {"a route that is not up does not count", "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", ""},
        {"a network route is no default route", "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", ""},
        {"garbage lines are skipped", "eth0 zz yy\n\nwlan0\t00000000\t0\tnope\t0\t0\t0\t00000000\n", ""},
    };
    for (const RouteCase& c : cases)
        EXPECT_EQ(defaultRouteInterfaceFrom(header + c.rows), QString::fromLatin1(c.expected)) << c.name;
    // Empty input yields an empty name, as does a table with no default route.
    EXPECT_EQ(defaultRouteInterfaceFrom(QByteArray()), QString());
}

// The line says where the address comes from, and a loopback or self-assigned one how to choose.
TEST(OwnAddress, TheLineSaysWhyAndHowToChoose)
{
    // Only fragments are checked, so the wording may change: the address, the source, and for
    // loopback the --address hint.
    const QString loopback = ownAddressText({"127.0.1.1", OwnAddressSource::Loopback, ""});
    EXPECT_TRUE(loopback.contains("127.0.1.1") && loopback.contains("loopback") && loopback.contains("--address"))
        << loopback.toStdString();
    const QString routed = ownAddressText({"10.0.0.2", OwnAddressSource::DefaultRoute, "eth0"});
    EXPECT_TRUE(routed.contains("10.0.0.2") && routed.contains("eth0") && routed.contains("default route"))
        << routed.toStdString();
    // A routed choice carries no such hint.
    EXPECT_FALSE(routed.contains("--address"));
}

} // namespace

} // namespace telmir
