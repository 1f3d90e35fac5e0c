// A hostile peer of the test's own (raw datagrams) writes escape sequences into everything the
// console prints of it: its nickname and signature, a chat message, a notice and an offered
// file's name. None may reach the terminal as a control character.
// Addresses: 127.0.0.80 (the program) and 127.0.0.81 (the raw peer).
#include "e2e_fixture.h"
#include "codec/xml_record.h"
#include "support/raw_swarm.h"

namespace telmir {

namespace {

const QString Clear = QStringLiteral("\x1b[2J\x1b[H");
const QString Title = QStringLiteral("\x1b]0;owned\x07");
const QString Csi8 = QString(QChar(0x9b)) + QStringLiteral("31m");

QString record(int function, int operation, const QString& sign, const std::map<QString, QString>& fields)
{
    QString text;
    setXmlValue(text, u"function", function);
    setXmlValue(text, u"operation", operation);
    setXmlValue(text, u"UserSign", sign);
    for (const auto& [key, value] : fields)
        setXmlValue(text, key, value);
    return text;
}

// Control characters in the output, as "U+XXXX at n" (line feeds excepted).
QStringList controlsIn(const QString& output)
{
    QStringList found;
    for (qsizetype i = 0; i < output.size(); ++i) {
        const char16_t unit = output.at(i).unicode();
        if ((unit < 0x20 && unit != u'\n') || (unit >= 0x7f && unit <= 0x9f))
            found << QStringLiteral("U+%1 at %2").arg(unsigned(unit), 4, 16, QLatin1Char('0')).arg(i);
    }
    return found;
}

} // namespace

TEST_F(EndToEnd, EscapeSequencesFromAPeerNeverReachTheTerminal)
{
    Peer& peer = addPeer("127.0.0.80");
    launch(peer);
    RawSwarm hostile({"127.0.0.81"}, port);
    ASSERT_TRUE(hostile.error().isEmpty()) << hostile.error().toStdString();
    ASSERT_TRUE(hostile.introduce(0, peer.address())) << peer.output().toStdString();
    const QString sign = hostile.signOf(0);

    // Its information, now with a nickname and signature that would clear the screen and
    // retitle the window.
    ContactRecord own;
    own.setUserSign(sign);
    own.setUserId(QStringLiteral("127.0.0.81"));
    own.setNickName(QStringLiteral("mal") + Clear + QStringLiteral("lory"));
    own.setSigning(Title + QStringLiteral("sig") + Csi8);
    own.setGroupName(defaultGroupName);
    own.setLanIp(QStringLiteral("127.0.0.81"));
    own.setLastDt(QDateTime::currentDateTime());
    hostile.send(0, RawSwarm::infoRecord(20012, sign, own.friendInfoBytes()), peer.address());
    ASSERT_TRUE(waitForContacts(peer, [&](const QList<ContactRecord>& records) {
        return findContactRecord(records, sign).nickName().startsWith(QStringLiteral("mal\x1b"));
    })) << peer.output().toStdString();

    hostile.send(0,
                 RawSwarm::chatRecord(sign, QStringLiteral("bell\x07 then") + Clear + QStringLiteral("\nsecond line")),
                 peer.address());
    hostile.send(0, record(1004, 20031, sign, {{"msgtext", QStringLiteral("notice") + Title}}), peer.address());
    hostile.send(0,
                 record(1006, 20051, sign,
                        {{"iSumSize", "10"},
                         {"iListCount", "1"},
                         {"sFileList", QStringLiteral("evil") + Csi8 + QStringLiteral("\x1b[5m.txt")},
                         {"MyIdentifier", "{00000000-0000-0000-0000-000000000001}"}}),
                 peer.address());
    ASSERT_GE(peer.waitForOutput("second line"), 0) << peer.output().toStdString();
    ASSERT_GE(peer.waitForOutput("* notice"), 0) << peer.output().toStdString();
    ASSERT_GE(peer.waitForOutput("offers"), 0) << peer.output().toStdString();
    peer.send("/contacts");
    peer.send("/info " + sign.left(8));
    ASSERT_GE(peer.waitForOutput("Signature:"), 0) << peer.output().toStdString();

    const QString output = peer.output();
    EXPECT_EQ(controlsIn(output), QStringList()) << output.toStdString();
    // Shown escaped, readable, and the lines of the message still lines.
    for (const QString& shown :
         {QStringLiteral("mal\\e[2J\\e[Hlory"), QStringLiteral("bell\\x07 then"),
          QStringLiteral("\\e]0;owned\\x07sig\\x9b31m"), QStringLiteral("notice\\e]0;owned\\x07"),
          QStringLiteral("evil\\x9b31m\\e[5m.txt"), QStringLiteral("\n    second line")})
        EXPECT_TRUE(output.contains(shown)) << shown.toStdString() << "\n" << output.toStdString();
    EXPECT_TRUE(peer.quit());
}

} // namespace telmir
