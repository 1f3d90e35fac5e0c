#include "e2e_fixture.h"

#include <QDir>

namespace telmir {

// A store that cannot be read at all (here a folder where the file should be) stops the
// start with the failure message and its cause, instead of running with no identity.
TEST_F(EndToEnd, UnreadableStoreStopsTheStartWithAClearMessage)
{
    Peer& peer = addPeer("127.0.0.60");
    ASSERT_TRUE(QDir().mkpath(peer.userFolder() + "/UserDB.dat"));
    ASSERT_TRUE(peer.start());
    ASSERT_TRUE(peer.process().waitForFinished(30000));
    const QString output = peer.output();
    EXPECT_EQ(peer.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.process().exitCode(), 1);
    EXPECT_TRUE(output.contains("应用程序无法启动，初始化失败。")) << output.toStdString();
    EXPECT_TRUE(output.contains("UserDB.dat cannot be read.")) << output.toStdString();
    EXPECT_FALSE(output.contains("Type /help")) << "the console never started";
    EXPECT_TRUE(QFileInfo(peer.userFolder() + "/UserDB.dat").isDir()) << "nothing was written over it";
}

} // namespace telmir
