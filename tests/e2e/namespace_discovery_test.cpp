// Two copies in network namespaces that the test makes, joined by a veth pair and reaching
// nothing else, each started without --address and with the hosts file of a standard Debian
// install (the host name mapped to 127.0.1.1, bind-mounted in a private mount namespace). Each
// must take its veth address, and a sweep of that subnet must find the other. Where network
// namespaces cannot be made the test is skipped with the reason.
#include "e2e_fixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

namespace telmir {

namespace {

const QString HostName = QStringLiteral("telmir-netns");

// Runs a command; its exit code and merged output.
std::pair<int, QString> run(const QStringList& command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.front(), command.mid(1));
    if (!process.waitForFinished(30000))
        return {-1, QStringLiteral("%1 did not finish").arg(command.join(' '))};
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output};
}

} // namespace

class Namespaces : public EndToEnd {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "network namespaces need root; this test runs as uid " << ::geteuid();
        const QString suffix = QString::number(::getpid());
        a_ = "telmir-a-" + suffix;
        b_ = "telmir-b-" + suffix;
        for (const QString& name : {a_, b_}) {
            const auto [code, output] = run({"ip", "netns", "add", name});
            if (code != 0)
                GTEST_SKIP() << "network namespaces cannot be made here: ip netns add: " << output.toStdString();
            made_.append(name);
        }
        const QList<QStringList> steps = {
            {"ip", "-n", a_, "link", "add", "veth-a", "type", "veth", "peer", "name", "veth-b", "netns", b_},
            {"ip", "-n", a_, "addr", "add", "10.213.7.1/24", "dev", "veth-a"},
            {"ip", "-n", b_, "addr", "add", "10.213.7.2/24", "dev", "veth-b"},
            {"ip", "-n", a_, "link", "set", "lo", "up"},
            {"ip", "-n", b_, "link", "set", "lo", "up"},
            {"ip", "-n", a_, "link", "set", "veth-a", "up"},
            {"ip", "-n", b_, "link", "set", "veth-b", "up"},
            // A routes everything over its veth (its peer forwards nothing); B has no default route.
            {"ip", "-n", a_, "route", "add", "default", "via", "10.213.7.2"},
        };
        for (const QStringList& step : steps) {
            const auto [code, output] = run(step);
            if (code != 0)
                GTEST_SKIP() << "a veth pair cannot be set up here: " << step.join(' ').toStdString() << ": "
                             << output.toStdString();
        }
        ASSERT_TRUE(files_.isValid());
        hosts_ = files_.filePath("hosts");
        QFile hosts(hosts_);
        ASSERT_TRUE(hosts.open(QIODevice::WriteOnly));
        hosts.write(QStringLiteral("127.0.0.1\tlocalhost\n127.0.1.1\t%1\n").arg(HostName).toUtf8());
        hosts.close();
        // The private mount namespace must work too, or the program would see the real hosts file.
        const auto [code, output] = run(mountedIn(a_) + QStringList {"getent", "hosts", HostName});
        if (code != 0 || !output.startsWith("127.0.1.1"))
            GTEST_SKIP() << "the hosts file cannot be mounted in a private mount namespace: " << output.toStdString();
    }

    void TearDown() override
    {
        for (const QString& name : made_)
            run({"ip", "netns", "del", name});
    }

    // The command prefix that runs a program in the namespace with the Debian hosts file.
    QStringList mountedIn(const QString& name) const
    {
        return {
            "ip",
            "netns",
            "exec",
            name,
            "unshare",
            "--mount",
            "--uts",
            "--propagation",
            "private",
            "sh",
            "-c",
            QStringLiteral("mount --bind '%1' /etc/hosts && hostname %2 && exec \"$0\" \"$@\"").arg(hosts_, HostName)};
    }

    Peer& addNamespacePeer(const QString& name, const QString& expectedAddress)
    {
        Peer& peer = addPeer(expectedAddress);
        peer.giveAddress = false;
        peer.wrapper = mountedIn(name);
        return peer;
    }

    void inB(const QStringList& arguments)
    {
        const auto [code, output] = run(QStringList {"ip", "-n", b_} + arguments);
        ASSERT_EQ(code, 0) << arguments.join(' ').toStdString() << ": " << output.toStdString();
    }

    QString a_, b_;
    QStringList made_;
    QTemporaryDir files_;
    QString hosts_;
};

TEST_F(Namespaces, WithoutAnAddressTheCopiesTakeTheirNetworkAndFindEachOther)
{
    Peer& a = addNamespacePeer(a_, "10.213.7.1");
    Peer& b = addNamespacePeer(b_, "10.213.7.2");
    launch(a);
    launch(b);
    EXPECT_TRUE(a.contains("Own address 10.213.7.1 (interface veth-a, which carries the default route)."))
        << a.output().toStdString();
    EXPECT_TRUE(
        b.contains("Own address 10.213.7.2 (interface veth-b, the first connected one; there is no default route)."))
        << b.output().toStdString();
    EXPECT_TRUE(a.contains("on 10.213.7.1, port")) << a.output().toStdString();
    EXPECT_FALSE(a.contains("127.0.1.1")) << "the host name's loopback address is never taken";

    a.send("/sweep");
    EXPECT_GE(a.waitForOutput("Sweeping 10.213.7"), 0) << a.output().toStdString();
    ASSERT_TRUE(waitForContacts(a, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, b.signOf(), StatusOnline);
    })) << a.output().toStdString();
    EXPECT_EQ(findContactRecord(readContacts(a.userFolder()), b.signOf()).lanIp(), "10.213.7.2");
    ASSERT_TRUE(waitForContacts(b, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, a.signOf(), StatusOnline);
    })) << b.output().toStdString();
    EXPECT_EQ(findContactRecord(readContacts(b.userFolder()), a.signOf()).lanIp(), "10.213.7.1");
    EXPECT_GE(a.waitForOutput("Sweep finished: 1 contact(s) answered."), 0) << a.output().toStdString();

    // B moves to another network (its old address goes, a default route comes): it says so
    // and tells its contacts, whose stores follow, without a restart.
    ASSERT_EQ(run({"ip", "-n", a_, "addr", "add", "10.213.8.1/24", "dev", "veth-a"}).first, 0);
    ASSERT_NO_FATAL_FAILURE(inB({"addr", "add", "10.213.8.2/24", "dev", "veth-b"}));
    ASSERT_NO_FATAL_FAILURE(inB({"route", "add", "default", "via", "10.213.8.1"}));
    ASSERT_NO_FATAL_FAILURE(inB({"addr", "del", "10.213.7.2/24", "dev", "veth-b"}));
    EXPECT_GE(b.waitForOutput("The machine's address changed. Own address 10.213.8.2 (interface veth-b, which "
                              "carries the default route)."),
              0)
        << b.output().toStdString();
    EXPECT_TRUE(waitForContacts(a, [&](const QList<ContactRecord>& records) {
        return findContactRecord(records, b.signOf()).lanIp() == "10.213.8.2";
    })) << a.output().toStdString();
    EXPECT_TRUE(waitForContacts(b, [&](const QList<ContactRecord>& records) {
        return !records.isEmpty() && records.front().lanIp() == "10.213.8.2";
    })) << "the own record carries the new address";

    EXPECT_TRUE(a.quit()) << a.output().toStdString();
    EXPECT_TRUE(b.quit()) << b.output().toStdString();
}

} // namespace telmir
