/*
 * Checks the IPv4 text helpers: which strings count as dotted IPv4 addresses, how an address is
 * cut to its first three parts as a subnet prefix, and how addOwnSubnet fills the shared
 * subnetList. SubnetListTest copies that global list when the fixture is built, empties it for
 * each test and puts the copy back afterwards, so the tests neither see nor leave behind other
 * entries.
 */
#include "codec/share.h"

#include <gtest/gtest.h>

namespace telmir {

namespace {

TEST(AddressHelpers, isIPv4)
{
    for (const char* text : {"192.168.1.20", "0.0.0.0", "127.0.0.1", "255.255.255.254", "10.0.0.255"})
        EXPECT_TRUE(isIPv4(QString::fromLatin1(text))) << text;
    for (const char* text : {"255.255.255.255", "", "10.0", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", " 1.2.3.4",
                             "1.2.3.4 ", "1..2.3", "-1.2.3.4", "1.2.3.4/24", "0x7f.0.0.1"})
        EXPECT_FALSE(isIPv4(QString::fromLatin1(text))) << text;
    // A full-width digit is refused, so only ASCII digits count as digits.
    EXPECT_FALSE(isIPv4(QStringLiteral("１.2.3.4")));
}

TEST(AddressHelpers, subnetPrefix)
{
    EXPECT_EQ(subnetPrefix(QStringLiteral("192.168.1.20")), QStringLiteral("192.168.1"));
    // Text with exactly three parts is its own prefix, while two parts or empty text give an empty
    // prefix.
    EXPECT_EQ(subnetPrefix(QStringLiteral("10.1.2")), QStringLiteral("10.1.2"));
    EXPECT_TRUE(subnetPrefix(QStringLiteral("10.0")).isEmpty());
    EXPECT_TRUE(subnetPrefix(QString()).isEmpty());
}

class SubnetListTest : public ::testing::Test {
protected:
    void SetUp() override { subnetList.clear(); }
    void TearDown() override { subnetList = saved_; }

private:
    // Initialised when the fixture object is built, before SetUp clears the list, so TearDown
    // restores what the rest of the program had.
    QStringList saved_ = subnetList;
};

TEST_F(SubnetListTest, AddOwnSubnetOnce)
{
    addOwnSubnet(QStringLiteral("192.168.1.20"));
    addOwnSubnet(QStringLiteral("192.168.1.20"));
    addOwnSubnet(QStringLiteral("192.168.1.99"));
    addOwnSubnet(QStringLiteral("10.0.0.1"));
    addOwnSubnet(QStringLiteral("10.0"));
    addOwnSubnet(QStringLiteral("255.255.255.255"));
    // Only valid addresses add a prefix, each prefix once and in first-seen order: the repeat, the
    // second 192.168.1 host, 10.0 and the broadcast address add nothing.
    EXPECT_EQ(subnetList, (QStringList {QStringLiteral("192.168.1"), QStringLiteral("10.0.0")}));
}

} // namespace

} // namespace telmir
