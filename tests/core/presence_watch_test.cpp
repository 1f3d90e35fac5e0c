#include "core/presence_watch.h"
#include "store/contact_store.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <map>

namespace telmir {

namespace {

const QString Own = QStringLiteral("00000000000000000000000000000001");
const QString Answers = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString Silent = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString Offline = QStringLiteral("cccccccccccccccccccccccccccccccc");

} // namespace

// Contacts shown online are probed once a period; the one that answers stays, the one that
// answers nothing is given up after three probes in a row, the offline and the own record
// are never probed, and no contact is probed more than once a period.
class PresenceWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [sign, status] : {std::pair {Own, StatusOnline}, std::pair {Answers, StatusOnline},
                                           std::pair {Silent, StatusAway}, std::pair {Offline, StatusOffline}}) {
            users_.add(sign);
            const int wanted = status; // a structured binding cannot be captured everywhere
            users_.modify(sign, [wanted](ContactRecord& contact) { contact.setStatus(wanted); });
        }
    }

    ContactStore users_;
    std::map<QString, std::vector<PresenceWatch::Clock::time_point>> probes_;
    QStringList silent_;
};

TEST_F(PresenceWatchTest, SilentContactIsGivenUpAndAnsweringOneStays)
{
    constexpr auto Period = std::chrono::milliseconds(300);
    PresenceWatch* watch = nullptr;
    PresenceWatch made(
        users_, [] { return Own; },
        [&](const QString& sign) {
            probes_[sign].push_back(PresenceWatch::Clock::now());
            if (sign == Answers)
                QMetaObject::invokeMethod(
                    watch, [&] { watch->heard(Answers); }, Qt::QueuedConnection);
        },
        [&](const QString& sign) {
            silent_.append(sign);
            users_.modify(sign, [](ContactRecord& contact) { contact.setStatus(StatusOffline); });
            watch->contactChanged(sign);
        });
    watch = &made;
    made.setPeriod(Period);
    made.rescan();
    EXPECT_EQ(made.watchedCount(), 2);
    EXPECT_TRUE(made.wakeSet());

    ASSERT_TRUE(testsupport::waitFor([&] { return !silent_.isEmpty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(silent_, QStringList {Silent});
    EXPECT_GE(probes_[Silent].size(), std::size_t(PresenceWatch::MissedLimit));
    // Some more periods: the one that answers is still watched and never missed twice.
    const std::size_t before = probes_[Answers.toLower()].size();
    ASSERT_TRUE(testsupport::waitFor([&] { return probes_[Answers.toLower()].size() >= before + 4; },
                                     std::chrono::seconds(60)));
    EXPECT_EQ(made.watchedCount(), 1);
    EXPECT_EQ(made.missedBy(Answers), 0);
    EXPECT_EQ(probes_.count(Offline.toLower()), 0u);
    EXPECT_EQ(probes_.count(Own.toLower()), 0u);
    for (const auto& [sign, times] : probes_)
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], Period) << sign.toStdString();

    // Coming online again makes it watched again.
    users_.modify(Silent, [](ContactRecord& contact) { contact.setStatus(StatusOnline); });
    made.contactChanged(Silent);
    EXPECT_EQ(made.watchedCount(), 2);
}

// Nobody shown online: the watch sets no timer at all.
TEST_F(PresenceWatchTest, NothingToWatchMeansNoWake)
{
    for (const QString& sign : {Answers, Silent})
        users_.modify(sign, [](ContactRecord& contact) { contact.setStatus(StatusOffline); });
    int probed = 0;
    PresenceWatch watch(
        users_, [] { return Own; }, [&](const QString&) { ++probed; }, [](const QString&) {});
    watch.setPeriod(std::chrono::milliseconds(50));
    watch.rescan();
    EXPECT_EQ(watch.watchedCount(), 0);
    EXPECT_FALSE(watch.wakeSet());
    QElapsedTimer spin;
    spin.start();
    while (spin.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(probed, 0);
}

} // namespace telmir
