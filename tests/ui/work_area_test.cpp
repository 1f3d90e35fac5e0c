// The chat window's side work area: widths as session pages come and go, the contact card,
// and the panes it owns.
#include "chat/work_area.h"
#include "chat/chat_window_frame.h"

#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// A 600x520 plain widget is the chat window the work area is bound to, and the work area is
// created as its child.
class WorkAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chat.resize(600, 520);
        work = new WorkArea(&chat);
        work->bindChatWindow(&chat);
    }

    void expectWidths(int workWidth, int chatWidth) const
    {
        EXPECT_EQ(work->width(), workWidth);
        EXPECT_EQ(chat.width(), chatWidth);
        // The content is 12 pixels narrower than the work area in every state checked.
        EXPECT_EQ(work->content()->width(), workWidth - 12);
    }

    QWidget chat;
    WorkArea* work = nullptr;
};

TEST_F(WorkAreaTest, TransfersAndMediaWidenAndNarrowTheChatWindow)
{
    // With only the contact card the work area is 166 wide, and the chat window keeps 600.
    expectWidths(166, 600);
    EXPECT_TRUE(work->tabStrip()->isHidden()) << "the card stands alone";
    EXPECT_EQ(work->content()->height(), WorkArea::CardHeight);

    auto* transfer = new QWidget;
    work->addTransferPane(transfer);
    work->showTransfersPage();
    // The chat window grows by the same 114 that the work area grows, from 166 to 280.
    expectWidths(280, 714);
    EXPECT_FALSE(work->tabStrip()->isHidden());
    EXPECT_EQ(work->currentPage(), WorkArea::pgTransfers);
    EXPECT_EQ(work->content()->height(), work->height()) << "full height while a transfer runs";

    work->setMediaPane(new QWidget);
    work->showMediaPage();
    // Media widens the area by a further 70, to 350, and the chat window by the same amount, to
    // 784.
    expectWidths(350, 784);
    // Tab n starts at n x (64 + 2): 66 for tab 1 and 132 for tab 2.
    EXPECT_EQ(work->tabPictures(1)->x(), 64 + 2) << "tabs in order, two pixels apart";
    EXPECT_EQ(work->tabPictures(2)->x(), 2 * (64 + 2));

    work->removeMediaPane();
    expectWidths(280, 714);
    EXPECT_EQ(work->currentPage(), WorkArea::pgContact);

    work->removeTransferPane(WorkArea::paneHandle(transfer));
    // After the last session page the area is 160 rather than the first 166, and the chat window
    // shrinks by 120 to 594.
    expectWidths(160, 594);
    EXPECT_TRUE(work->tabStrip()->isHidden());
    EXPECT_EQ(work->content()->height(), WorkArea::CardHeight);
}

TEST_F(WorkAreaTest, MediaKeepsItsWidthUntilTheLastSessionPageCloses)
{
    work->setRemotePane(new QWidget);
    work->showRemotePage();
    // The remote pane gives 300, that is 134 more than 166, so the chat window becomes 734.
    expectWidths(300, 734);
    work->setMediaPane(new QWidget);
    work->showMediaPage();
    expectWidths(350, 784);
    work->removeRemotePane();
    // While media is still open, removing the remote pane keeps the media width.
    expectWidths(350, 784);
    work->removeMediaPane();
    expectWidths(160, 594);
}

TEST_F(WorkAreaTest, ASessionPageGrowsALowChatWindowAndItsEndRestoresTheHeight)
{
    chat.resize(600, 480);
    work->setMediaPane(new QWidget);
    work->showMediaPage();
    // A height of 480 is below the session minimum, so the chat window is raised and its old
    // height saved.
    EXPECT_EQ(chat.height(), WorkArea::SessionMinHeight);
    EXPECT_EQ(work->savedHeight(), 480);
    work->removeMediaPane();
    EXPECT_EQ(chat.height(), 480);
}

TEST_F(WorkAreaTest, TransferPanesAreRemovedByTheirOwnHandleOnly)
{
    QPointer<QWidget> first = new QWidget;
    QPointer<QWidget> second = new QWidget;
    work->addTransferPane(first);
    work->addTransferPane(second);
    work->showTransfersPage();
    const quint64 firstHandle = WorkArea::paneHandle(first);
    EXPECT_NE(firstHandle, 0u);
    EXPECT_NE(firstHandle, WorkArea::paneHandle(second));

    // A zero handle or an unknown one is ignored.
    work->removeTransferPane(0);
    work->removeTransferPane(firstHandle + 1000);
    EXPECT_EQ(work->transferPaneCount(), 2);
    EXPECT_TRUE(first && second);

    work->removeTransferPane(firstHandle);
    // Removing a pane destroys it, which the QPointer shows.
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(work->width(), 280) << "a transfer is still running";
}

TEST_F(WorkAreaTest, FreeingTheWorkAreaFreesEveryPane)
{
    QPointer<QWidget> transfer = new QWidget;
    QPointer<QWidget> media = new QWidget;
    QPointer<QWidget> remote = new QWidget;
    work->addTransferPane(transfer);
    work->setMediaPane(media);
    work->setRemotePane(remote);
    // Each pane is freed with the work area.
    delete work;
    work = nullptr;
    EXPECT_FALSE(transfer);
    EXPECT_FALSE(media);
    EXPECT_FALSE(remote);
}

TEST_F(WorkAreaTest, ContactCardShowsMissingTextsAsNoInformation)
{
    work->showContactCard(QStringLiteral("小红"), QStringLiteral("13800000000"), QString(), QString(), QString());
    EXPECT_EQ(work->cardName()->toolTip(), QStringLiteral("小红"));
    EXPECT_EQ(work->cardMobile()->text(), QStringLiteral("13800000000"));
    EXPECT_EQ(work->cardMobile()->palette().color(QPalette::WindowText), QColor(23, 102, 166));
    // An empty text shows as 无信息, both as text and as tooltip, in grey (128, 128, 128). Given text
    // uses blue (23, 102, 166).
    EXPECT_EQ(work->cardTelephone()->text(), QStringLiteral("无信息"));
    EXPECT_EQ(work->cardTelephone()->toolTip(), QStringLiteral("无信息"));
    EXPECT_EQ(work->cardTelephone()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(work->cardNetInfo()->text(), QStringLiteral("无信息"));
}

TEST_F(WorkAreaTest, LargeAvatarsAreCutToTheBoxSideBySide)
{
    QTemporaryDir folder;
    const QString wide = folder.filePath(QStringLiteral("wide.png"));
    const QString small = folder.filePath(QStringLiteral("small.png"));
    QImage(200, 80, QImage::Format_RGB32).save(wide);
    QImage(40, 30, QImage::Format_RGB32).save(small);
    work->showContactCard(QStringLiteral("a"), {}, wide, {}, {});
    // A 200x80 picture is cut to 106 wide at its full 80 height; the 40x30 one fits and keeps its
    // size.
    EXPECT_EQ(work->cardAvatar()->size(), QSize(106, 80));
    work->showContactCard(QStringLiteral("a"), {}, small, {}, {});
    EXPECT_EQ(work->cardAvatar()->size(), QSize(40, 30));
}

TEST(TalkFormTest, WorkAreaToggleAndSizeLimits)
{
    ChatWindowFrame form;
    EXPECT_EQ(form.workArea()->width(), 166);
    EXPECT_EQ(form.minimumSize(), QSize(590, 512));
    EXPECT_EQ(form.maximumSize(), QSize(1280, 1024));
    EXPECT_EQ(form.workAreaToggle()->toolTip(), QStringLiteral("隐藏显示侧边条"));

    form.show();
    const int before = form.width();
    form.workArea()->addTransferPane(new QWidget);
    form.workArea()->showTransfersPage();
    // Growing from 166 to 280 widens the frame by the same 114.
    EXPECT_EQ(form.width(), before + 114) << "the chat window grows with its work area";

    form.workArea()->setMediaPane(new QWidget);
    // Setting the media pane alone, before its page is shown, raises the minimum height from 512
    // by 50.
    EXPECT_EQ(form.minimumHeight(), 562) << "taller while audio/video is open";
    form.workArea()->removeMediaPane();
    EXPECT_EQ(form.minimumHeight(), 512);

    form.setWorkAreaVisible(false);
    EXPECT_FALSE(form.workAreaVisible());
    // Showing a session page makes a hidden work area visible again.
    form.workArea()->showTransfersPage(); // a session page brings it back
    EXPECT_TRUE(form.workAreaVisible());
}

} // namespace

} // namespace telmir
