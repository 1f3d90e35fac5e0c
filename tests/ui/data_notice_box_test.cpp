// The desktop's box at start names each damaged file and what became of it.
#include "codec/share.h"
#include "core/core_engine.h"
#include "mainwindow/data_notice_box.h"
#include "mainwindow/message_box_hooks.h"
#include "store/history_store.h"
#include "store/store_header.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

TEST(DataNoticeBox, NamesTheFileAndWhatWasKeptAside)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Saved here and restored below, so later tests see their own home.
    const QString savedHome = homeFolder;
    homeFolder = home.path();
    // Keeps settings files inside the temporary home.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    // This address names the UserData subfolder, as the folder path below shows.
    initShare("127.0.0.1");
    // Drops any notices left by earlier tests.
    clearDataNotices();
    const QString folder = home.path() + "/UserData/127.0.0.1";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile history(folder + "/MsgDb.dat");
        ASSERT_TRUE(history.open(QIODevice::WriteOnly));
        // No valid header at all, so the history store cannot be read and is set aside.
        history.write(QByteArray(100, 'g'));
        QFile contacts(folder + "/UserDB.dat");
        ASSERT_TRUE(contacts.open(QIODevice::WriteOnly));
        // A valid contacts header followed by records. The box is expected to report the last 20
        // bytes as a damaged record at the end.
        contacts.write(storeHeaderBytes(StoreKind::Contacts) + QByteArray(1160 + 20, '\0'));
    }

    QStringList boxes;
    messageBoxHooks.error = [&](const QString& text, const QString& caption) { boxes << caption + "|" + text; };
    {
        CoreEngine core;
        CoreOptions options;
        options.bindAddress = "127.0.0.1";
        // A free port keeps the engine from clashing with other running engines.
        options.portOverride = testsupport::freeUdpPort();
        ASSERT_TRUE(core.start(options));
        // A null parent is passed; the hook takes the box's text either way.
        showDataNotices(nullptr, core.startNotices());
        core.shutdown();
    }
    messageBoxHooks = {};
    homeFolder = savedHome;

    // The unreadable file is renamed with a suffix; exactly one such copy must exist.
    const QStringList aside = QDir(folder).entryList({"MsgDb.dat.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    // Both notices are gathered into a single box.
    ASSERT_EQ(boxes.size(), 1) << "one box for everything";
    const QString box = boxes.front();
    EXPECT_TRUE(box.contains(folder + "/MsgDb.dat 已损坏")) << box.toStdString();
    EXPECT_TRUE(box.contains(folder + "/" + aside.front())) << box.toStdString();
    EXPECT_TRUE(box.contains(folder + "/UserDB.dat 末尾有一条损坏的记录（20 字节）")) << box.toStdString();

    QStringList none;
    messageBoxHooks.error = [&](const QString& text, const QString&) { none << text; };
    // An empty notice list shows no box at all.
    showDataNotices(nullptr, {});
    messageBoxHooks = {};
    EXPECT_TRUE(none.isEmpty()) << "no box when nothing is wrong";
}

} // namespace telmir
