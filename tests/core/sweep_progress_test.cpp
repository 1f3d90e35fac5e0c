// Following a subnet sweep for the user: probing, awaiting answers, the count, idle again.
#include "core/sweep_progress.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace telmir {

namespace {

TEST(SweepProgressTest, RunsWhileProbesGoOutAndAWhileAfterThenShowsTheCount)
{
    int sweeps = 0;
    bool probesOut = false;
    SweepProgress progress([&] { ++sweeps; }, [&] { return probesOut; });
    progress.setAnswerWait(200);
    progress.setResultShown(200);
    QList<int> finished;
    QObject::connect(&progress, &SweepProgress::finished, [&](int found) { finished.append(found); });
    EXPECT_TRUE(progress.statusText().isEmpty());

    ASSERT_TRUE(progress.start());
    EXPECT_EQ(sweeps, 1);
    EXPECT_EQ(progress.state(), SweepProgress::State::Probing);
    EXPECT_EQ(progress.statusText(), QStringLiteral("正在搜索联系人..."));
    EXPECT_FALSE(progress.start()) << "the probes of the running sweep are still going out";
    EXPECT_EQ(sweeps, 1);

    progress.contactFound(QStringLiteral("AAAA"));
    progress.contactFound(QStringLiteral("aaaa")); // the same contact
    progress.contactFound(QStringLiteral("bbbb"));
    EXPECT_EQ(progress.found(), 2);
    EXPECT_EQ(progress.statusText(), QStringLiteral("正在搜索联系人... 已找到 2 个"));

    // Probes still queued: several polls go by and it keeps probing.
    QElapsedTimer spin;
    spin.start();
    while (spin.elapsed() < 4 * SweepProgress::PollIntervalMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(progress.state(), SweepProgress::State::Probing);

    probesOut = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return progress.state() != SweepProgress::State::Probing; }));
    EXPECT_TRUE(progress.running());
    progress.contactFound(QStringLiteral("cccc")); // a late answer still counts
    ASSERT_TRUE(testsupport::waitFor([&] { return progress.state() == SweepProgress::State::Done; }));
    EXPECT_EQ(finished, QList<int>({3}));
    EXPECT_EQ(progress.statusText(), QStringLiteral("搜索完毕，找到 3 个联系人"));
    progress.contactFound(QStringLiteral("dddd")); // after the sweep: not its answer
    EXPECT_EQ(progress.found(), 3);

    ASSERT_TRUE(testsupport::waitFor([&] { return progress.state() == SweepProgress::State::Idle; }));
    EXPECT_TRUE(progress.statusText().isEmpty());

    // The next sweep counts afresh.
    ASSERT_TRUE(progress.start());
    EXPECT_EQ(sweeps, 2);
    EXPECT_EQ(progress.found(), 0);
}

} // namespace

} // namespace telmir
