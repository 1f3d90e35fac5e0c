// Session offers in bulk from many contacts: a waiting offer costs no thread and no socket, only
// a few wait per contact and a few dozen in all, and the waiting ones expire. Threads and
// descriptors are counted from /proc. Addresses: 127.0.86.x (files), 127.0.87.x (remote).
#include "hostile_fixture.h"

namespace telmir {

namespace {

// Selects which kind of session offer the flood sends; the test body branches on it both for the
// record it says and for the output lines it counts afterwards.
enum class OfferKind { FileOffers, RemoteRequests };

// One parameter row: name also becomes the gtest instance name, and subnet is the address prefix
// the program and all its contacts share, separate for each row so the two instances never share
// addresses.
struct OfferFloodRow {
    const char* name;
    OfferKind kind;
    const char* subnet;
};

const OfferFloodRow offerFloodRows[] = {
    {"FileOffers", OfferKind::FileOffers, "127.0.86"},
    {"RemoteRequests", OfferKind::RemoteRequests, "127.0.87"},
};

// 1000 offers spread over 40 contacts by n % 40, so each contact sends 25 of them.
constexpr int FloodContacts = 40;
constexpr int FloodOffers = 1000;

} // namespace

class OfferFlood : public HostileEndToEnd, public ::testing::WithParamInterface<OfferFloodRow> { };

TEST_P(OfferFlood, CostsNoThreadsOrDescriptorsIsCappedAndExpires)
{
    const OfferFloodRow& row = GetParam();
    const QString subnet = QString::fromLatin1(row.subnet);
    Peer& peer = addPeer(subnet + ".2");
    // The program listens at .2 of the row's subnet and knows every flooding contact before any
    // offer arrives.
    ASSERT_NO_FATAL_FAILURE(startWithContacts(peer, RawSwarm::range(subnet, 10, FloodContacts)));
    // The 2 s pause lets startup settle, so threads and descriptors opened at startup are part of
    // the baseline and not counted as cost of the offers.
    pause(2s);
    const testsupport::ProcessUsage baseline = testsupport::processUsage(peer.pid());
    // A baseline of zero threads would mean the /proc reading failed, and every later comparison
    // would be meaningless.
    ASSERT_GT(baseline.threads, 0);

    for (int n = 0; n < FloodOffers; ++n) {
        // Round-robin over contacts, e.g. n = 41 is sent by contact 1 as its second offer.
        const int index = n % FloodContacts;
        const QString sign = contacts->signOf(index);
        // Each file offer carries its own identifier, n in decimal zero-padded to 32 digits, so no
        // two of the 1000 offers repeat one.
        if (row.kind == OfferKind::FileOffers)
            say(index,
                record(Function::FileTransfer, Operation::FileOffer, sign)
                    .set(u"iSumSize", qint64(1000))
                    .set(u"iListCount", 1)
                    .set(u"sFileList", "flood.bin")
                    .set(u"MyIdentifier", QStringLiteral("%1").arg(n, 32, 10, QLatin1Char('0'))));
        else
            say(index, record(Function::RemoteAssistance, Operation::RemoteRequest, sign));
    }
    // The peak while the offers are handled and wait.
    testsupport::ProcessUsage peak = baseline;
    // The lambda always returns false, so waitFor runs the whole 10 s purely as a sampling loop,
    // keeping the highest thread and descriptor counts seen while the offers are handled.
    testsupport::waitFor(
        [&] {
            peer.output();
            const testsupport::ProcessUsage now = testsupport::processUsage(peer.pid());
            peak.threads = std::max(peak.threads, now.threads);
            peak.descriptors = std::max(peak.descriptors, now.descriptors);
            return false;
        },
        10s);
    // One line is counted per offer shown as waiting, and one per waiting offer that later ended;
    // the text differs by kind.
    const QString waitingLine = row.kind == OfferKind::FileOffers ? QStringLiteral(" offers ")
                                                                  : QStringLiteral("asks for remote assistance");
    const QString endedLine = row.kind == OfferKind::FileOffers ? QStringLiteral("] ended.")
                                                                : QStringLiteral("Remote assistance with ");
    // waiting counts only the offers the program showed, not the 1000 sent; the rest must show up
    // as refused in the log checked at the end.
    const int waiting = int(peer.output().count(waitingLine));
    std::printf("offer flood %s: %d offers from %d contacts -> %d waiting, threads %d -> %d, descriptors %d -> %d\n",
                row.name, FloodOffers, FloodContacts, waiting, baseline.threads, peak.threads, baseline.descriptors,
                peak.descriptors);
    // A margin of 4 threads and 4 descriptors over the baseline, so the cost may not grow with the
    // number of offers.
    EXPECT_LE(peak.threads - baseline.threads, 4) << "threads spent on waiting offers";
    EXPECT_LE(peak.descriptors - baseline.descriptors, 4) << "descriptors spent on waiting offers";
    // Both bounds together: the cap holds at 32, and the program still lets at least one offer
    // wait instead of refusing them all.
    EXPECT_LE(waiting, 32) << "offers waiting at once";
    EXPECT_GT(waiting, 0);

    // Waiting offers expire: a minute without the partner, and a little more for a busy machine.
    QElapsedTimer clock;
    clock.start();
    // Waits up to 100 s for as many ended lines as waiting lines; ended is counted again after the
    // wait because the wait may time out short.
    testsupport::waitFor([&] { return int(peer.output().count(endedLine)) >= waiting; }, 100s);
    const int ended = int(peer.output().count(endedLine));
    std::printf("offer flood %s: %d of %d waiting offers ended within %lld s\n", row.name, ended, waiting,
                clock.elapsed() / 1000);
    EXPECT_EQ(ended, waiting) << tail();
    EXPECT_TRUE(peer.quit()) << tail();
    // The program log is read after quit, so it holds everything the program wrote during the
    // flood.
    const QString log = programLog().join('\n');
    EXPECT_TRUE(log.contains("refused", Qt::CaseInsensitive)) << "the refused offers are in the log:\n"
                                                              << log.left(3000).toStdString();
}

// Instance names come from row.name, giving FileOffers and RemoteRequests.
INSTANTIATE_TEST_SUITE_P(Sessions, OfferFlood, ::testing::ValuesIn(offerFloodRows),
                         [](const ::testing::TestParamInfo<OfferFloodRow>& item) {
                             return std::string(item.param.name);
                         });

} // namespace telmir
