#include "e2e_fixture.h"
#include "support/raw_swarm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <future>

namespace telmir {

namespace {

// Runs `work` on a thread of its own while this thread keeps reading the peer's output.
template <class Work> auto whileReading(Work work) -> decltype(work())
{
    auto result = std::async(std::launch::async, work);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}

constexpr int TestPeriodMs = 1000;

} // namespace

// A contact shown online whose program stops answering (killed, nothing announced) is shown
// offline after a few probes; one that answers stays online. The probe period is shortened
// for the test only: with the users' minute the same three probes take at most four minutes.
TEST_F(EndToEnd, ContactThatStopsAnsweringIsShownOfflineAndOneThatAnswersStays)
{
    Peer& peer = addPeer("127.0.44.1");
    qputenv("TELMIR_TEST_PROBE_PERIOD_MS", QByteArray::number(TestPeriodMs));
    ASSERT_NO_FATAL_FAILURE(launch(peer));
    qunsetenv("TELMIR_TEST_PROBE_PERIOD_MS");
    RawSwarm answering({"127.0.44.10"}, port), silent({"127.0.44.11"}, port);
    ASSERT_TRUE(answering.error().isEmpty() && silent.error().isEmpty());
    for (RawSwarm* swarm : {&answering, &silent}) {
        ASSERT_TRUE(whileReading([&] { return swarm->introduce(0, peer.address()); })) << peer.output().toStdString();
        // Online, as a starting program says.
        swarm->send(0, RawSwarm::presenceRecord(20002, swarm->signOf(0), 0), peer.address());
    }
    ASSERT_TRUE(waitForContacts(peer, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, answering.signOf(0), StatusOnline)
            && hasContactWithStatus(records, silent.signOf(0), StatusOnline);
    })) << peer.output().toStdString();

    silent.setAnswering(false); // the program was killed
    QElapsedTimer stopped;
    stopped.start();
    ASSERT_TRUE(waitForContacts(peer, [&](const QList<ContactRecord>& records) {
        return hasContactWithStatus(records, silent.signOf(0), StatusOffline);
    })) << peer.output().toStdString();
    const qint64 offlineAfter = stopped.elapsed();
    EXPECT_GE(silent.received(20011), 3) << "given up only after several probes";

    // Several more periods: the answering one is still online, probed about once a period.
    const int probedBefore = answering.received(20011);
    QElapsedTimer more;
    more.start();
    while (more.elapsed() < 6 * TestPeriodMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(hasContactWithStatus(readContacts(peer.userFolder()), answering.signOf(0), StatusOnline));
    const int probed = answering.received(20011) - probedBefore;
    EXPECT_GE(probed, 3);
    EXPECT_LE(probed, 7) << "at most one probe a period";
    std::printf("silent contact offline after %lld ms at a %d ms period\n", static_cast<long long>(offlineAfter),
                TestPeriodMs);
    EXPECT_TRUE(peer.quit());
}

} // namespace telmir
