// Screen and video sizes a peer announces: only what a screen or a camera can be is taken, and
// the memory the program spends follows the size actually used, not the size announced.
// Resident memory is read from /proc. Addresses: 127.0.88.x.
#include "hostile_fixture.h"
#include "media/media_type_blob.h"
#include "remote/remote_records.h"

#include <limits>

namespace telmir {

namespace {

// One announced size and the expected outcome: rect for remote assistance, or videoWidth and
// videoHeight for video when videoWidth is not 0; accepted says whether the program should show
// it.
struct SizeRow {
    const char* name;
    ScreenRect rect; // remote assistance; empty with `video`
    int videoWidth;  // a video size instead, when not 0
    int videoHeight;
    bool accepted;
    // The program is 127.0.88.host and its contact .host+1; rows are ten apart.
    int host;
};

// The int32 extremes, used by the row whose coordinates are meant to overflow.
constexpr std::int32_t Low = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t High = std::numeric_limits<std::int32_t>::max();

// Screen8192x8192 is the only row expected to be taken, while Screen8193x600 is refused, so a
// width of 8192 is taken and 8193 is not.
const SizeRow sizeRows[] = {
    {"Screen20000x20000", {0, 0, 20000, 20000}, 0, 0, false, 10},
    {"Screen8193x600", {0, 0, 8193, 600}, 0, 0, false, 20},
    {"ScreenWithoutHeight", {0, 0, 640, 0}, 0, 0, false, 30},
    {"ScreenOverflowingWidth", {Low, 0, High, 100}, 0, 0, false, 40},
    {"Screen8192x8192", {0, 0, 8192, 8192}, 0, 0, true, 50},
    {"Video20000x20000", {}, 20000, 20000, false, 60},
};

// 64 * 1024 KiB is 64 MiB, the most the peak resident memory may grow after the size is announced.
constexpr long long MemoryAllowanceKiB = 64 * 1024;

} // namespace

class AnnouncedSize : public HostileEndToEnd, public ::testing::WithParamInterface<SizeRow> { };

TEST_P(AnnouncedSize, IsBoundedAndCostsOnlyWhatIsUsed)
{
    const SizeRow& row = GetParam();
    const QString programAddress = QStringLiteral("127.0.88.%1").arg(row.host);
    const QString contactAddress = QStringLiteral("127.0.88.%1").arg(row.host + 1);
    Peer& peer = addPeer(programAddress);
    ASSERT_NO_FATAL_FAILURE(startWithContacts(peer, {contactAddress}));
    const QString sign = contacts->signOf(0);
    PartnerChannel partner(contactAddress);
    testsupport::ProcessUsage before;
    QString shownLine;
    if (row.videoWidth) {
        say(0, record(Function::Media, Operation::MediaRequest, sign));
        ASSERT_GE(peer.waitForOutput("asks for a video chat"), 0) << tail();
        peer.send("/accept");
        const auto answer = heard(0, Operation::MediaAccept);
        ASSERT_TRUE(answer) << tail();
        // The baseline is taken one second after accepting, before the size is announced, so only
        // memory spent because of the size counts.
        pause(1s);
        before = testsupport::processUsage(peer.pid());
        VideoFormat format;
        format.width = row.videoWidth;
        format.height = row.videoHeight;
        say(0,
            record(Function::Media, Operation::MediaAccept, sign)
                .set(u"MediaPort", int(partner.channel.localPort()))
                .setStream(u"VMediaTypes", writeMediaType(format)));
        partner.channel.connect(programAddress, quint16(answer->integer(u"MediaPort", 0)));
        shownLine = QStringLiteral("Video chat with");
        // Waits up to 10 s for the notice that the video cannot be played; its result is read
        // later through contains.
        peer.waitForOutput("对方的视频无法播放", 0, 10000);
    } else {
        say(0, record(Function::RemoteAssistance, Operation::RemoteRequest, sign));
        ASSERT_GE(peer.waitForOutput("asks for remote assistance"), 0) << tail();
        peer.send("/accept");
        const auto accepted = heard(0, Operation::RemoteAccept);
        ASSERT_TRUE(accepted) << tail();
        pause(1s);
        before = testsupport::processUsage(peer.pid());
        say(0,
            record(Function::RemoteAssistance, Operation::RemoteAccept, sign)
                .set(u"RemotePort", int(partner.channel.localPort()))
                .setStream(u"ScreenRect", encodeScreenRect(row.rect)));
        partner.channel.connect(programAddress, quint16(accepted->integer(u"RemotePort", 0)));
        shownLine = QStringLiteral("Remote screen of");
        // Waits up to 10 s until the screen is shown or the program sent RemoteRefuse or
        // RemoteStop to the contact.
        testsupport::waitFor(
            [&] {
                return peer.contains(shownLine)
                    || heardCount(0, Operation::RemoteRefuse) + heardCount(0, Operation::RemoteStop) > 0;
            },
            10s);
    }
    // Three more seconds so memory taken after the first reaction still shows in the peak.
    pause(3s);
    const testsupport::ProcessUsage after = testsupport::processUsage(peer.pid());
    // Growth is the new peak minus the larger of the old peak and old resident size, e.g. 90 MiB
    // before and a peak of 120 MiB after gives 30 MiB, inside the allowance.
    const long long grown = after.peakResidentKiB - std::max(before.peakResidentKiB, before.residentKiB);
    // A video counts as taken when the cannot-play notice never appeared; a screen when "Remote
    // screen of" did.
    const bool shown = row.videoWidth ? !peer.contains("对方的视频无法播放") : peer.contains(shownLine);
    std::printf("announced size %s: %s, resident memory %lld MiB -> %lld MiB (peak grew %lld MiB)\n", row.name,
                shown ? "taken" : "refused", before.residentKiB / 1024, after.residentKiB / 1024,
                std::max(0LL, grown) / 1024);
    EXPECT_EQ(shown, row.accepted) << tail();
    EXPECT_LT(grown, MemoryAllowanceKiB) << "memory spent on the announced size";
    // A refused screen must also end the session with RemoteRefuse or RemoteStop; video rows have
    // no such check.
    if (!row.accepted && !row.videoWidth) {
        EXPECT_GE(heardCount(0, Operation::RemoteRefuse) + heardCount(0, Operation::RemoteStop), 1)
            << "the session with an impossible screen ends\n"
            << tail();
    }
    EXPECT_TRUE(peer.quit()) << tail();
}

INSTANTIATE_TEST_SUITE_P(Sessions, AnnouncedSize, ::testing::ValuesIn(sizeRows),
                         [](const ::testing::TestParamInfo<SizeRow>& item) { return std::string(item.param.name); });

} // namespace telmir
