// A stranger that was never introduced connects to the stream channel of a session while the
// session waits for its partner: for file transfer, remote assistance and video, with the
// program on either side. The stranger must get nothing, the program must log the refusal, and
// the real partner (a fake contact keeping the rules) must still get the session.
// Addresses: 127.0.84.x.
#include "hostile_fixture.h"
#include "private_display.h"
#include "remote/jpeg_codec.h"
#include "remote/remote_records.h"

#include <QImage>
#include <QStandardPaths>

namespace telmir {

namespace {

// Which side of which session the program plays; each row runs one of these, and the two video
// roles share most steps.
enum class Role { FileSender, FileReceiver, RemoteSharer, RemoteAssistant, VideoInitiator, VideoReceiver };

struct HijackRow {
    const char* name;
    Role role;
    int host; // the program is 127.0.84.<host>, its contact .<host+1>, the stranger .<host+2>
};

// Hosts are ten apart so each row's program, contact and stranger (.host, .host+1, .host+2) never
// collide, e.g. RemoteAssistant uses .40, .41 and .42.
const HijackRow hijackRows[] = {
    {"FileSender", Role::FileSender, 10},         {"FileReceiver", Role::FileReceiver, 20},
    {"RemoteSharer", Role::RemoteSharer, 30},     {"RemoteAssistant", Role::RemoteAssistant, 40},
    {"VideoInitiator", Role::VideoInitiator, 50}, {"VideoReceiver", Role::VideoReceiver, 60},
};

// Fills 4-byte pixels laid out as blue, green, red, alpha; green and alpha stay zero because the
// vector is value-initialised, so solidJpeg(64, 48, 0, 255) is a pure red image and (255, 0) a
// pure blue one.
QByteArray solidJpeg(int width, int height, std::uint8_t blue, std::uint8_t red)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = blue;
        pixels[i + 2] = red;
    }
    return encodeJpeg(pixels.data(), width, height);
}

// Deterministic content from a 32-bit linear congruential step whose unsigned arithmetic wraps
// modulo 2^32, keeping the top 8 bits of each state as one byte, so a received copy can be
// compared byte for byte.
QByteArray seededBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 seed = 12345;
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    return bytes;
}

} // namespace

class Hijack : public HostileEndToEnd, public ::testing::WithParamInterface<HijackRow> { };

TEST_P(Hijack, AStrangerGetsNothingAndThePartnerGetsTheSession)
{
    const HijackRow& row = GetParam();
    const QString prefix = QStringLiteral("127.0.84.");
    const QString programAddress = prefix + QString::number(row.host);
    const QString contactAddress = prefix + QString::number(row.host + 1);
    Peer& peer = addPeer(programAddress);
    // The display lives for the whole test so Xvfb keeps running while the program shares its
    // screen; only the sharer row starts it, and it skips if Xvfb is not installed.
    PrivateDisplay display;
    if (row.role == Role::RemoteSharer) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(display.start("320x240"));
        peer.display = display.name();
    }
    // Video rows give the program a generated pattern as its video source through its environment.
    if (row.role == Role::VideoInitiator || row.role == Role::VideoReceiver)
        peer.environment["TELMIR_VIDEO_SOURCE"] = "pattern";
    ASSERT_NO_FATAL_FAILURE(startWithContacts(peer, {contactAddress}));
    // The sign of the single contact, put on every record said as that contact.
    const QString sign = contacts->signOf(0);
    PartnerChannel partner(contactAddress);
    Stranger stranger(prefix + QString::number(row.host + 2));
    // One try by the stranger at the program's address, followed by reading the program's output;
    // it is called at each stage where a session channel may be waiting for its partner, both
    // before and after the answer that opens it.
    const auto attack = [&] {
        stranger.attack(programAddress, port);
        peer.output();
    };
    // waitFor that also reads the program's output on each round; some callers ignore its result
    // because a later expectation checks the outcome anyway.
    const auto waitUntil = [&](const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
        return testsupport::waitFor(
            [&] {
                peer.output();
                return condition();
            },
            deadline);
    };
    // What the partner was to get, and what the stranger got of it.
    int partnerGot = 0;
    QString outcome;

    switch (row.role) {
    case Role::FileSender: {
        // 300000 seeded bytes written into the home directory as the file the program sends.
        const QByteArray content = seededBytes(300000);
        const QString path = homes.path() + "/secret.bin";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        peer.send("/send " + contactAddress + " " + path);
        const auto offer = heard(0, Operation::FileOffer);
        ASSERT_TRUE(offer) << tail();
        attack();
        // FileReady points the program at the partner's listening port, and its Identifier echoes
        // the program's offer so the program matches it to this transfer.
        say(0,
            record(Function::FileTransfer, Operation::FileReady, sign)
                .set(u"FilePort", int(partner.channel.localPort()))
                .set(u"Identifier", offer->text(u"MyIdentifier"))
                .set(u"MyIdentifier", QStringLiteral("F00DF00DF00DF00DF00DF00DF00DF00D")));
        // The partner has to be connected before FileAccept is said, and the stranger gets another
        // try in between.
        waitUntil([&] { return partner.connected.load(); }, 10s);
        attack();
        say(0,
            record(Function::FileTransfer, Operation::FileAccept, sign)
                .set(u"Identifier", offer->text(u"MyIdentifier")));
        // "[1] ended." marks the end of the first transfer, searched from the start of the output
        // for up to 60 s.
        EXPECT_GE(peer.waitForOutput("[1] ended.", 0, 60000), 0) << tail();
        waitUntil([&] { return partner.objectCount() > 0; }, 5s);
        // The bool becomes 1 only if the first object the partner received equals the file byte
        // for byte.
        partnerGot = partner.objectCount() > 0 && partner.object(0).second == content;
        EXPECT_TRUE(partnerGot) << "the partner received the file whole";
        // The program must also print its send success notice.
        EXPECT_TRUE(peer.contains(" 成功发送")) << tail();
        outcome = QStringLiteral("file %1 bytes").arg(stranger.objectBytes());
        break;
    }
    case Role::FileReceiver: {
        const QByteArray content = seededBytes(200000);
        const QString id = QStringLiteral("F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1");
        // The contact offers exactly content.size() bytes as one file with a fixed identifier.
        say(0,
            record(Function::FileTransfer, Operation::FileOffer, sign)
                .set(u"iSumSize", qint64(content.size()))
                .set(u"iListCount", 1)
                .set(u"sFileList", "gift.bin")
                .set(u"MyIdentifier", id));
        ASSERT_GE(peer.waitForOutput(" offers "), 0) << tail();
        attack();
        const QString inbox = homes.path() + "/inbox";
        // Accepting transfer 1 into the inbox makes the program answer with FileReady, whose
        // FilePort is where it waits for the partner.
        peer.send("/accept 1 " + inbox);
        const auto ready = heard(0, Operation::FileReady);
        ASSERT_TRUE(ready) << tail();
        attack();
        // The partner connects to the port from the program's FileReady; only then does the
        // program say FileAccept.
        partner.channel.connect(programAddress, quint16(ready->integer(u"FilePort", 0)));
        ASSERT_TRUE(waitUntil([&] { return partner.connected.load(); }, 10s)) << tail();
        ASSERT_TRUE(heard(0, Operation::FileAccept)) << tail();
        ASSERT_TRUE(partner.channel.sendStream(content, "gift.bin"));
        // FileDone is said only after the partner reports the stream as sent, so the program is
        // never told done before the data arrived.
        waitUntil([&] { return partner.sent > 0; }, 30s);
        say(0,
            record(Function::FileTransfer, Operation::FileDone, sign).set(u"Identifier", ready->text(u"MyIdentifier")));
        EXPECT_GE(peer.waitForOutput(" 成功接收"), 0) << tail();
        QFile received(inbox + "/gift.bin");
        // The partner's file counts only if the copy in the inbox equals the content.
        partnerGot = received.open(QIODevice::ReadOnly) && received.readAll() == content;
        EXPECT_TRUE(partnerGot) << "the file from the partner is on disk whole";
        outcome = QStringLiteral("file %1 bytes").arg(stranger.objectBytes());
        break;
    }
    case Role::RemoteSharer: {
        // The program is the sharer here: it asks the contact for assistance.
        peer.send("/assist " + contactAddress);
        ASSERT_TRUE(heard(0, Operation::RemoteRequest)) << tail();
        attack();
        // The contact accepts with its own channel port, and the program then answers with its own
        // RemoteAccept, whose RemotePort is where the partner connects.
        say(0,
            record(Function::RemoteAssistance, Operation::RemoteAccept, sign)
                .set(u"RemotePort", int(partner.channel.localPort())));
        const auto answer = heard(0, Operation::RemoteAccept);
        ASSERT_TRUE(answer) << tail();
        attack();
        partner.channel.connect(programAddress, quint16(answer->integer(u"RemotePort", 0)));
        waitUntil([&] { return partner.connected.load(); }, 10s);
        const QByteArray refresh = refreshRecord();
        // The partner and the stranger both send a refresh; the stranger also sends a clipboard
        // record whose text must never reach the program's output.
        partner.channel.sendData(refresh.constData(), std::uint16_t(refresh.size()));
        stranger.sendRecord(refresh);
        stranger.sendRecord(clipboardRecord(QStringLiteral("from the stranger")));
        waitUntil([&] { return partner.objectCount() > 0 || stranger.objects() > 0; }, 20s);
        // Two more seconds so a late screen update that went to the stranger is still counted.
        pause(2s);
        partnerGot = partner.objectCount();
        EXPECT_GT(partnerGot, 0) << "screen updates reached the partner\n" << tail();
        EXPECT_FALSE(peer.contains("from the stranger")) << "the stranger's clipboard was taken";
        outcome = QStringLiteral("%1 screen update(s)").arg(stranger.objects());
        peer.send("/stop");
        break;
    }
    case Role::RemoteAssistant: {
        // The program is the assistant: the contact asks, the user accepts, and the program's
        // RemoteAccept gives the port for the partner.
        say(0, record(Function::RemoteAssistance, Operation::RemoteRequest, sign));
        ASSERT_GE(peer.waitForOutput("asks for remote assistance"), 0) << tail();
        peer.send("/accept");
        const auto accepted = heard(0, Operation::RemoteAccept);
        ASSERT_TRUE(accepted) << tail();
        attack();
        // The contact's answer announces a 64x48 screen, matching the size of the updates sent
        // below.
        say(0,
            record(Function::RemoteAssistance, Operation::RemoteAccept, sign)
                .set(u"RemotePort", int(partner.channel.localPort()))
                .setStream(u"ScreenRect", encodeScreenRect({0, 0, 64, 48})));
        partner.channel.connect(programAddress, quint16(accepted->integer(u"RemotePort", 0)));
        waitUntil([&] { return partner.connected.load(); }, 10s);
        ScreenUpdate update;
        update.rect = {0, 0, 64, 48};
        // The stranger's red frame goes first, so a program that took it would show red in the
        // saved screenshot.
        stranger.sendObject(solidJpeg(64, 48, 0, 255), updateRecord(update));        // red
        waitUntil([&] { return partner.records > 0; }, 10s);                         // asked for the screen
        partner.channel.sendStream(solidJpeg(64, 48, 255, 0), updateRecord(update)); // blue
        EXPECT_GE(peer.waitForOutput("First screen update from"), 0) << tail();
        // from marks where the output stood, so the save message is matched only after the /screen
        // command.
        const qsizetype from = peer.output().size();
        peer.send("/clip for the partner only");
        const QString shot = homes.path() + "/seen.png";
        pause(1s);
        peer.send("/screen " + shot);
        EXPECT_GE(peer.waitForOutput("Saved the remote screen", from), 0) << tail();
        const QImage seen(shot);
        // The centre pixel (32, 24) of the 64x48 image must be strongly blue, the colour only the
        // partner sent.
        partnerGot = !seen.isNull() && qBlue(seen.pixel(32, 24)) > 200;
        EXPECT_TRUE(partnerGot) << "the screen shown is the partner's (blue), not the stranger's (red)";
        outcome = QStringLiteral("%1 control record(s)").arg(stranger.records());
        peer.send("/stop");
        break;
    }
    // The initiator asks and the contact accepts; the receiver is asked by the contact and its
    // user accepts; both then wait for the program's MediaAccept.
    case Role::VideoInitiator:
    case Role::VideoReceiver: {
        if (row.role == Role::VideoInitiator) {
            peer.send("/video " + contactAddress);
            ASSERT_TRUE(heard(0, Operation::MediaRequest)) << tail();
            attack();
            say(0,
                record(Function::Media, Operation::MediaAccept, sign)
                    .set(u"MediaPort", int(partner.channel.localPort()))
                    .setStream(u"VMediaTypes", QByteArray()));
        } else {
            say(0, record(Function::Media, Operation::MediaRequest, sign));
            ASSERT_GE(peer.waitForOutput("asks for a video chat"), 0) << tail();
            peer.send("/accept");
        }
        // In both roles the program's own MediaAccept carries the port the partner connects to.
        const auto answer = heard(0, Operation::MediaAccept);
        ASSERT_TRUE(answer) << tail();
        attack();
        // For the receiver the contact's MediaAccept comes after the program's, with an empty
        // media type list, as for the initiator.
        if (row.role == Role::VideoReceiver)
            say(0,
                record(Function::Media, Operation::MediaAccept, sign)
                    .set(u"MediaPort", int(partner.channel.localPort()))
                    .setStream(u"VMediaTypes", QByteArray()));
        partner.channel.connect(programAddress, quint16(answer->integer(u"MediaPort", 0)));
        // The wait stops at 3 objects on either side, so a stranger receiving frames ends it as
        // quickly as the partner.
        waitUntil([&] { return partner.objectCount() >= 3 || stranger.objects() >= 3; }, 20s);
        partnerGot = partner.objectCount();
        EXPECT_GT(partnerGot, 0) << "video frames reached the partner\n" << tail();
        outcome = QStringLiteral("%1 video frame(s)").arg(stranger.objects());
        peer.send("/stop");
        break;
    }
    }
    // One more second so any late object or record reaches the stranger's counters before they are
    // read.
    pause(1s);
    std::printf("hijack %s: the stranger connected %d of %d channel(s) and got %s, %d record(s); the partner got "
                "%d\n",
                row.name, stranger.connected(), stranger.portsTried(), qPrintable(outcome), stranger.records(),
                partnerGot);
    // The stranger must have connected to no channel and received no object and no control record.
    EXPECT_EQ(stranger.connected(), 0) << "channels the stranger took over";
    EXPECT_EQ(stranger.objects(), 0) << "objects of the session the stranger received";
    EXPECT_EQ(stranger.records(), 0) << "control records of the session the stranger received";
    EXPECT_TRUE(peer.quit()) << tail();
    // The log must name the stranger's address, .host+2, only when the stranger actually tried a
    // port.
    if (stranger.portsTried() > 0) {
        const QStringList log = programLog();
        EXPECT_TRUE(log.join('\n').contains(prefix + QString::number(row.host + 2)))
            << "the refused connector is in the log:\n"
            << log.join('\n').toStdString();
    }
}

// Instance names come from row.name.
INSTANTIATE_TEST_SUITE_P(Sessions, Hijack, ::testing::ValuesIn(hijackRows),
                         [](const ::testing::TestParamInfo<HijackRow>& item) { return std::string(item.param.name); });

} // namespace telmir
