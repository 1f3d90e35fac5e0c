// The file-transfer pane: what it shows of its session and what its links do.
#include "chat/file_transfer_pane.h"
#include "chat/work_area.h"
#include "codec/message_record.h"
#include "codec/share.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "store/contact_store.h"
#include "widgets/click_label.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// Each record sent to a contact is decoded and its operation code recorded, so tests can check
// what the session told the peer. Sends to a plain address are dropped.
struct Recorder : CoreSender {
    QList<int> operations;
    void sendToAddress(const QString&, const QString&) override { }
    void sendToContact(const QString& record, const QString&) override
    {
        operations.append(MessageRecord::fromText(record).operation());
    }
};

class FileTransferPaneTest : public ::testing::Test {
protected:
    const QString own = QStringLiteral("11111111111111111111111111111111");
    const QString peer = QStringLiteral("22222222222222222222222222222222");
    // Settings are copied now and restored in the destructor, because a save-as choice changes
    // defaultSaveDir.
    Settings savedSettings = settings;
    Recorder wire;
    ContactStore users;
    EventBus events;
    QTemporaryDir save;
    std::vector<Event> toChat;
    SubscriptionHandle chat;

    // Both users are online at the loopback address with the event bus running. Chat events for
    // the peer are collected in toChat.
    FileTransferPaneTest()
    {
        for (const QString& s : {own, peer}) {
            users.add(s);
            users.modify(s, [](ContactRecord& c) {
                c.setLanIp("127.0.0.1");
                c.setStatus(StatusOnline);
            });
        }
        events.setStatus(true);
        chat = events.subscribe(tcChat, peer, [this](const Event& data) { toChat.push_back(data); });
    }
    ~FileTransferPaneTest() override { settings = savedSettings; }

    // The offer holds one file with a total size of 3 << 32 bytes, so the shown 12.00GB needs a
    // 64-bit size to come out right.
    std::unique_ptr<FileTransferPane> receivingPane()
    {
        FileTransferSession::Environment environment {wire, events, users, own, QStringLiteral("127.0.0.1")};
        auto session = std::make_unique<FileTransferSession>(environment, FileTransferSession::Role::Receiver);
        const QString offer = MessageBuilder(Function::FileTransfer, Operation::FileOffer)
                                  .set(u"UserSign", peer)
                                  .set(u"iSumSize", qint64(3) << 32)
                                  .set(u"iListCount", qint64(1))
                                  .set(u"sFileList", "film.mkv")
                                  .set(u"MyIdentifier", "ABCDEF")
                                  .text();
        session->beginReceiving(peer, offer, save.path());
        auto pane = std::make_unique<FileTransferPane>(std::move(session), events);
        pane->resize(FileTransferPane::PaneWidth, FileTransferPane::PaneHeight);
        return pane;
    }
};

} // namespace

TEST_F(FileTransferPaneTest, WaitingReceiverOffersItsChoicesAndSaveAsCancelledChangesNothing)
{
    auto pane = receivingPane();
    EXPECT_EQ(pane->stateLabel()->text(), "对方正在等待您的确认");
    EXPECT_EQ(pane->fileNameLabel()->text(), "film.mkv");
    EXPECT_EQ(pane->fileSizeLabel()->text(), "12.00GB"); // 64-bit size
    EXPECT_FALSE(pane->iconLabel()->pixmap().isNull()) << "a file not here yet still has a file's icon";
    EXPECT_EQ(pane->cancelLink()->text(), "拒绝");
    for (ClickLabel* link : {pane->saveAsLink(), pane->acceptLink(), pane->cancelLink()})
        EXPECT_FALSE(link->isHidden());

    // An empty folder from chooseFolder means the save-as was cancelled: the session keeps waiting
    // and nothing is sent.
    pane->chooseFolder = [](const QString&) { return QString(); };
    emit pane->saveAsLink()->clicked();
    EXPECT_EQ(pane->session().state(), FileTransferSession::State::Waiting);
    EXPECT_TRUE(wire.operations.isEmpty()) << "a waiting offer announces no port";

    QTemporaryDir chosen;
    pane->chooseFolder = [&](const QString&) { return chosen.path(); };
    emit pane->saveAsLink()->clicked();
    EXPECT_EQ(pane->session().state(), FileTransferSession::State::Transferring);
    // The chosen folder becomes the default save folder with a trailing slash added. Accepting
    // announces only FileReady at this point.
    EXPECT_EQ(settings.defaultSaveDir, chosen.path() + "/");
    // FileAccept follows once the sender has connected to the port
    EXPECT_EQ(wire.operations, QList<int>({int(Operation::FileReady)}));
    EXPECT_EQ(pane->stateLabel()->text(), "正在接收文件...");
    EXPECT_TRUE(pane->acceptLink()->isHidden());
    EXPECT_EQ(pane->cancelLink()->text(), "取消");
}

// Refusing sends FileRefuse and posts evFileOver to the peer's chat. The event's text carries the
// number removeTransferPane takes to free that pane.
TEST_F(FileTransferPaneTest, RefusingEndsTheSessionAndTheWorkAreaFreesThePaneWithoutAWord)
{
    QWidget window;
    window.resize(600, 520);
    auto* work = new WorkArea(&window);
    work->bindChatWindow(&window);
    FileTransferPane* pane = receivingPane().release();
    work->addTransferPane(pane);
    emit pane->cancelLink()->clicked();
    events.deliverAll();
    EXPECT_EQ(wire.operations, QList<int>({int(Operation::FileRefuse)}));
    ASSERT_EQ(toChat.size(), 1u);
    EXPECT_EQ(toChat[0].code, evFileOver);
    // what the chat window does with it
    work->removeTransferPane(toChat[0].text.toULongLong());
    EXPECT_FALSE(work->hasTransferPanes());
    // Freeing an ended pane sends nothing more.
    EXPECT_EQ(wire.operations.size(), 1) << "an ended pane sends nothing when freed";

    // a pane freed while active (its chat closed) tells the peer
    work->addTransferPane(receivingPane().release());
    // Deleting the work area frees the still-waiting second pane, which sends a second FileRefuse.
    delete work;
    EXPECT_EQ(wire.operations.size(), 2);
    EXPECT_EQ(wire.operations.last(), int(Operation::FileRefuse));
}

TEST(FileTransferProgress, TheGreenPartFollowsThePosition)
{
    struct Case {
        std::int64_t position, maximum;
        int greenUpTo; // last green column, -1: none
    };
    // Green (24, 177, 50) in row 5 runs up to column 112 at 50 of 100 and to 227 when full.
    // Positions past the maximum stop at 227, and a zero maximum draws no green.
    for (const Case c :
         {Case {0, 100, -1}, Case {50, 100, 112}, Case {100, 100, 227}, Case {500, 100, 227}, Case {5, 0, -1}}) {
        const QImage picture = drawTransferProgress(QSize(230, 10), c.position, c.maximum).toImage();
        int last = -1;
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, 5) == QColor(24, 177, 50))
                last = x;
        EXPECT_EQ(last, c.greenUpTo) << c.position << "/" << c.maximum;
    }
}

} // namespace telmir
