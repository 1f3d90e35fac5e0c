#include "codec/share.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressHelpers, IsIPv4)
{
    for (const char* text : {"192.168.1.20", "0.0.0.0", "127.0.0.1", "255.255.255.254", "10.0.0.255"})
        EXPECT_TRUE(IsIPv4(QString::fromLatin1(text))) << text;
    for (const char* text : {"255.255.255.255", "", "10.0", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d",
                             " 1.2.3.4", "1.2.3.4 ", "1..2.3", "-1.2.3.4", "1.2.3.4/24", "0x7f.0.0.1"})
        EXPECT_FALSE(IsIPv4(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(IsIPv4(QStringLiteral("１.2.3.4")));
}

TEST(AddressHelpers, SubnetPrefix)
{
    EXPECT_EQ(SubnetPrefix(QStringLiteral("192.168.1.20")), QStringLiteral("192.168.1"));
    EXPECT_EQ(SubnetPrefix(QStringLiteral("10.1.2")), QStringLiteral("10.1.2"));
    EXPECT_TRUE(SubnetPrefix(QStringLiteral("10.0")).isEmpty());
    EXPECT_TRUE(SubnetPrefix(QString()).isEmpty());
}

class SubnetListTest : public ::testing::Test {
protected:
    void SetUp() override { SubnetList.clear(); }
    void TearDown() override { SubnetList = saved_; }

private:
    QStringList saved_ = SubnetList;
};

TEST_F(SubnetListTest, AddOwnSubnetOnce)
{
    AddOwnSubnet(QStringLiteral("192.168.1.20"));
    AddOwnSubnet(QStringLiteral("192.168.1.20"));
    AddOwnSubnet(QStringLiteral("192.168.1.99"));
    AddOwnSubnet(QStringLiteral("10.0.0.1"));
    AddOwnSubnet(QStringLiteral("10.0"));
    AddOwnSubnet(QStringLiteral("255.255.255.255"));
    EXPECT_EQ(SubnetList, (QStringList{QStringLiteral("192.168.1"), QStringLiteral("10.0.0")}));
}

} // namespace
