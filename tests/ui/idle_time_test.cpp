// The desktop's keyboard and mouse idle time, which automatic away reads (needs an X server:
// run under Xvfb; skipped without one).
#include "mainwindow/x11_idle_time.h"
#include "support/test_support.h"
#include "x11_test_client.h"

#include <QtGlobal>
#include <gtest/gtest.h>

namespace telmir {

TEST(DesktopIdleTime, GrowsWhileNobodyTypesAndRestartsOnAKey)
{
    X11TestClient keyboard;
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !keyboard.open())
        GTEST_SKIP() << "no X server";
    keyboard.type(0, 123); // F12 alone, to no window in particular
    const long long afterKey = desktopIdleMilliseconds();
    ASSERT_GE(afterKey, 0);
    EXPECT_LT(afterKey, 5000);
    ASSERT_TRUE(testsupport::waitFor([&] { return desktopIdleMilliseconds() >= afterKey + 300; }));
    keyboard.type(0, 123);
    EXPECT_LT(desktopIdleMilliseconds(), afterKey + 300);
}

} // namespace telmir
