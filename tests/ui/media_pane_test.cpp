// The video page: what the pane shows for each side, the clicks it forwards to the session,
// and that letting go of the pane ends the session.
#include "codec/message_record.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "media/media_session.h"
#include "media/media_type_blob.h"
#include "media/test_pattern.h"
#include "media/video_capture.h"
#include "media/volume_mixer.h"
#include "mediapane/media_pane.h"
#include "store/contact_store.h"
#include "support/test_support.h"
#include "widgets/click_label.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// Keeps each record sent to a contact, parsed back from its text, so tests can check the operation
// and fields the session produced; records sent to an address are dropped.
struct Recorder : CoreSender {
    std::vector<MessageRecord> sent;
    void sendToAddress(const QString&, const QString&) override { }
    void sendToContact(const QString& record, const QString&) override
    {
        sent.push_back(MessageRecord::fromText(record));
    }
};

// Each test gets two online contacts on loopback, a bus marked up, one capture device and a
// counter of how often the pane's end callback ran.
class MediaPaneTest : public ::testing::Test {
protected:
    const QString own = "11111111111111111111111111111111";
    const QString peer = "22222222222222222222222222222222";
    ContactStore users;
    EventBus events;
    Recorder sender;
    VideoCapture capture;
    std::unique_ptr<MediaSession> session;
    int ends = 0;

    MediaPaneTest()
    {
        // Both the own and the peer sign are registered online with a loopback LAN address before
        // any session is built over this store.
        for (const QString& sign : {own, peer}) {
            users.add(sign);
            users.modify(sign, [](ContactRecord& record) {
                record.setStatus(StatusOnline);
                record.setLanIp("127.0.0.1");
            });
        }
        events.setStatus(true);
    }
    // Ends any session still open while the store, bus, sender and capture it was built on are
    // still alive.
    ~MediaPaneTest() override { session.reset(); }

    // Builds a fresh session on the given side and a pane over it; the pane's end callback counts
    // and then destroys the session, so `session` is null once it has run.
    std::unique_ptr<MediaPane> open(bool initiator)
    {
        session = std::make_unique<MediaSession>(
            MediaServices {users, events, sender, capture, own, QStringLiteral("127.0.0.1"), {}}, peer, initiator);
        return std::make_unique<MediaPane>(*session, "PEER", "ME", [this] {
            ++ends;
            session.reset();
        });
    }
};

TEST_F(MediaPaneTest, ReceiverAcceptsAndSeesItsOwnPreview)
{
    // Receiving side: an accept button is offered and the close button starts with its refusing
    // text.
    auto pane = open(false);
    EXPECT_FALSE(pane->acceptButton()->isHidden());
    EXPECT_EQ(pane->closeButton()->text(), "拒绝");
    EXPECT_EQ(pane->peerNameLabel()->text(), "PEER");
    EXPECT_EQ(pane->ownNameLabel()->text(), "ME");
    // the volume controls act only where a mixer exists (none on a build machine)
    EXPECT_EQ(pane->speakerVolume()->isEnabled(), VolumeMixer().available());
    EXPECT_EQ(pane->speakerVolume()->maximum(), 65535);

    // Emitting clicked runs the pane's handler directly, with no window shown.
    emit pane->acceptButton()->clicked();
    EXPECT_TRUE(pane->acceptButton()->isHidden());
    EXPECT_EQ(pane->closeButton()->text(), "取消");
    // Accepting sends exactly one record, carrying the session's channel port and a media type
    // stream that must parse; value_or turns a missing stream into a failed parse.
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].operation(), 20042);
    EXPECT_EQ(sender.sent[0].integer(u"MediaPort"), session->channelPort());
    EXPECT_TRUE(parseMediaType(sender.sent[0].stream(u"VMediaTypes").value_or(QByteArray())));

    // the own preview shows small until swapped, then large
    ASSERT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::processEvents();
        return TestPattern::readCounter(pane->smallPicture()->pixmap().toImage()).has_value();
    }));
    emit pane->swapButton()->clicked();
    EXPECT_EQ(pane->peerNameLabel()->text(), "ME");
    EXPECT_EQ(pane->ownNameLabel()->text(), "PEER");
    ASSERT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::processEvents();
        return TestPattern::readCounter(pane->largePicture()->pixmap().toImage()).has_value();
    }));

    // Releasing the pane runs the end callback exactly once, and capture has stopped by then.
    pane.reset();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(capture.running());
    EXPECT_EQ(sender.sent.back().operation(), 20043); // accepted but never running: a refusal
}

TEST_F(MediaPaneTest, InitiatorOnlyCancelsAndTheCloseButtonEndsTheSession)
{
    // Initiator side: one record goes out as soon as the session opens, and there is nothing to
    // accept.
    auto pane = open(true);
    EXPECT_TRUE(pane->acceptButton()->isHidden());
    EXPECT_EQ(pane->closeButton()->text(), "取消");
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].operation(), 20041);
    // The close button ends the session at once, but `session` still exists afterwards, so the end
    // callback only runs when the pane is released.
    emit pane->closeButton()->clicked();
    EXPECT_EQ(session->state(), MediaSession::State::Ended);
    pane.reset();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(sender.sent.back().operation(), 20044);
}

} // namespace
} // namespace telmir
