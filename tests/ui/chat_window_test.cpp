// The chat window: typing notices both ways, the send rules, showing received and unread
// messages and notices, the header, the send-key and quick-reply menus, the close rule.
#include "chat/chat_window_hooks.h"
#include "chat/work_area.h"
#include "chat/info_area.h"
#include "chat/chat_window.h"
#include "chat/rich_text_view.h"
#include "codec/share.h"
#include "codec/message_record.h"
#include "codec/xml_record.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/chat_session.h"
#include "core/contact_admission.h"
#include "core/event_codes.h"
#include "core/handler_values.h"
#include "core/service_registry.h"
#include "store/history_store.h"
#include "store/contact_store.h"
#include "store/image_cache.h"
#include "store/outbox.h"
#include "store/picture_downloader.h"
#include "store/special_pictures.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// Own is the signed-in user's sign and Peer the contact every window here chats with; both are
// 32-character signs. Other is never added to the contact store, so windows for it are refused and
// its messages belong to no open chat.
const QString Own = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString Peer = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString Other = QStringLiteral("00000000000000000000000000000bad");

// Collects every record the window sends, paired with its address or contact sign, so a test can
// count and read what went out. The outbox it reports is whatever the test puts in outboxInUse,
// and stays null otherwise.
class RecordingSender : public CoreSender {
public:
    void sendToAddress(const QString& record, const QString& address) override { sent.append({record, address}); }
    void sendToContact(const QString& record, const QString& sign) override { sent.append({record, sign}); }
    Outbox* outbox() override { return outboxInUse; }
    Outbox* outboxInUse = nullptr;

    // The records of one operation, in the order sent.
    QStringList records(int operation) const
    {
        // A record whose operation field is missing or not a number reads as 0 through
        // QString::toInt, so it never matches the nonzero operations the tests ask for.
        QStringList records;
        for (const auto& [record, to] : sent)
            if (getXmlValue(record, u"operation").toInt() == operation)
                records.append(record);
        return records;
    }
    // Pairs of record and target, in send order. Tests that loop over cases clear it first so each
    // case counts only its own records.
    QList<std::pair<QString, QString>> sent;
};

// Builds the record a chat message from Peer arrives as. Only the text and font fields vary. The
// fixed date gives the 14:07:09 that the received-message test expects in the header line.
QString received(const QString& text, const QString& color = QStringLiteral("clBlack"),
                 const QString& size = QStringLiteral("9"), const QString& style = QStringLiteral("0000"))
{
    QString record;
    setXmlValue(record, u"function", 1004);
    setXmlValue(record, u"operation", 20021);
    setXmlValue(record, u"UserSign", Peer);
    setXmlValue(record, u"MsgText", text);
    setXmlValue(record, u"fontname", QStringLiteral("宋体"));
    setXmlValue(record, u"fontsize", size);
    setXmlValue(record, u"fontcolor", color);
    setXmlValue(record, u"fontstyle", style);
    setXmlValue(record, u"dt", QStringLiteral("2024-03-05 14:07:09"));
    return record;
}

// Builds Peer's typing notice: bActive true when typing starts, false when it stops. It uses the
// same operation, 20022, that the first test counts for the window's own typing notices.
QString typingRecord(bool active)
{
    QString record;
    setXmlValue(record, u"function", 1004);
    setXmlValue(record, u"operation", 20022);
    setXmlValue(record, u"UserSign", Peer);
    setXmlValue(record, u"bActive", active);
    return record;
}

// Each test gets a temporary home folder, Own and Peer in the contact store, and Peer online. The
// window reads process-wide globals (services, settings, quick replies, own sign, home folder), so
// SetUp saves them and TearDown puts them back.
class ChatWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the test stops here, before homeFolder is
        // pointed at it.
        ASSERT_TRUE(home.isValid());
        savedServices = services;
        savedSettings = settings;
        savedQuickReplies = quickReplyList;
        savedOwnSign = ownSign;
        savedHome = homeFolder;
        homeFolder = home.path();
        // Starts from an empty registry so no service from an earlier test is reached; the picture
        // test installs its own image cache.
        services = {};
        ownSign = Own;
        // Publishes the shared values. The send-rule test calls this again after changing
        // settings.font and before opening the window, so the window sends with that font.
        values.publish();
        events.setStatus(true);

        users.add(Own);
        users.modify(Own, [](ContactRecord& own) {
            own.setNickName(QStringLiteral("我"));
            own.setStatus(StatusOnline);
        });
        users.add(Peer);
        setPeer(StatusOnline);
    }

    void TearDown() override
    {
        // Windows are closed and their deferred deletions run before the globals are restored and
        // before the fixture's stores are destroyed, because the windows still refer to both.
        closeAllTalkForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        services = savedServices;
        settings = savedSettings;
        quickReplyList = savedQuickReplies;
        ownSign = savedOwnSign;
        homeFolder = savedHome;
    }

    // Nickname and user id make the caption 小红(xiaohong) that the tests compare against. Only the
    // status and the sex change between calls.
    void setPeer(int status, const QString& sex = QStringLiteral("男"))
    {
        users.modify(Peer, [status, sex](ContactRecord& peer) {
            peer.setNickName(QStringLiteral("小红"));
            peer.setUserId(QStringLiteral("xiaohong"));
            peer.setStatus(status);
            peer.setSex(sex);
        });
    }

    // Opens Peer's window, or returns the one already open. The window test shows a null result
    // for the own sign or for a contact missing from the store.
    ChatWindow* open() { return openTalkForm(Peer, sessions); }

    // Delivers every pending event now, as the bus would over the next steps.
    void deliverAll() { events.deliverAll(); }

    // Inserts one character per call, as keystrokes would, rather than one bulk change. The
    // typing-notice counts in the first test are measured against this.
    static void type(ChatWindow* form, const QString& text)
    {
        for (const QChar character : text)
            form->inputBox()->insertPlainText(QString(character));
    }

    static void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
    {
        // Only Return carries text, the "\r" a keyboard delivers, so the input box sees a real
        // line-ending key press.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        QApplication::sendEvent(target, &press);
    }

    // Returns 0 both when the contact is unknown and when the record holds no window. The tests
    // expect a nonzero mark only while a window is open.
    std::uint32_t chatWindowMark(const QString& sign) const
    {
        ContactRecord record;
        return users.get(sign, record) ? record.chatWindow() : 0;
    }

    // The character format of the first occurrence of the text in the history view.
    static QTextCharFormat formatOf(ChatWindow* form, const QString& text)
    {
        // Returns a default format when the text is absent, so a missing text fails the
        // comparisons instead of touching a null cursor.
        QTextCursor found = form->historyView()->document()->find(text);
        return found.isNull() ? QTextCharFormat() : found.charFormat();
    }

    QTemporaryDir home;
    ContactStore users;
    HistoryStore chats;
    EventBus events;
    RecordingSender sender;
    SharedHandlerValues values;
    ContactAdmission admission;
    // Members are built in declaration order, so context must follow every store it refers to, and
    // sessions must follow context.
    HandlerContext context {users, chats, events, sender, values, admission};
    telmir::ChatSessions sessions {context};

private:
    // Copies of the globals taken in SetUp and written back in TearDown.
    ServiceRegistry savedServices;
    Settings savedSettings;
    QStringList savedQuickReplies;
    QString savedOwnSign;
    QString savedHome;
};

TEST_F(ChatWindowTest, TypingInTheInputBoxAnnouncesItOncePerPeriodAndSendingEndsIt)
{
    ChatWindow* form = open();
    ASSERT_NE(form, nullptr);
    telmir::ChatSession* chat = form->session();
    ASSERT_NE(chat, nullptr);
    // A 100 ms period lets the wait below see the expiry quickly.
    chat->setTypingPeriod(100);
    type(form, QStringLiteral("ab"));
    // With "ab" there are two characters and no notice. The third character, "c", sends exactly
    // one start notice, signed with Own and with bActive True.
    EXPECT_TRUE(sender.records(20022).isEmpty()) << "two characters are no typing yet";

    type(form, QStringLiteral("c"));
    ASSERT_EQ(sender.records(20022).size(), 1);
    const auto started = telmir::MessageRecord::fromText(sender.records(20022).first());
    EXPECT_EQ(started.text(u"bActive"), QStringLiteral("True"));
    EXPECT_EQ(started.text(u"UserSign"), Own);
    type(form, QStringLiteral("defgh"));
    EXPECT_EQ(sender.records(20022).size(), 1) << "nothing more while the period runs";
    // When the period runs out without a send, a second notice with bActive False goes out.
    ASSERT_TRUE(testsupport::waitFor([&] { return sender.records(20022).size() == 2; }));
    EXPECT_EQ(telmir::MessageRecord::fromText(sender.records(20022).last()).text(u"bActive"), QStringLiteral("False"));

    // A new period, ended by sending: no "stopped" notice.
    chat->setTypingPeriod(3000);
    // After the stop, a single new character already starts a new period; the count goes from 2 to
    // 3.
    type(form, QStringLiteral("i"));
    ASSERT_EQ(sender.records(20022).size(), 3);
    // Sending inside the period clears the typing state without a stop notice. Only the message
    // itself is added.
    form->sendChatMessage();
    EXPECT_FALSE(chat->typingSent());
    EXPECT_EQ(sender.records(20022).size(), 3);
    EXPECT_EQ(sender.records(20021).size(), 1);
}

TEST_F(ChatWindowTest, SendRulesShapeWhatIsSentStoredAndShown)
{
    struct Case {
        QString typed;
        QString sent; // empty: nothing goes out
    };
    // The limit is 1968 characters: 2000 y's go out as 1968. Here 1967 x's plus the line feed fill
    // exactly 1968, and the line feed is then trimmed like other surrounding whitespace, so 1967
    // x's are sent.
    const QString cut = QString(1967, u'x');
    const QList<Case> cases = {
        {QStringLiteral("  hello  "), QStringLiteral("hello")},
        {QStringLiteral("line one\nline two"), QStringLiteral("line one\nline two")},
        {QStringLiteral("  \n \t \n "), QString()},
        {QString(2000, u'y'), QString(1968, u'y')},
        {cut + QStringLiteral("\nzzz"), cut}, // the cut ends on a line feed: it goes too
    };
    settings.font = {QStringLiteral("Arial"), QStringLiteral("clRed"), QStringLiteral("1000"), 12};
    values.publish();
    ChatWindow* form = open();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed.left(20).toStdString());
        sender.sent.clear();
        // The history count before each case tells whether this case stored anything.
        const int storedBefore = chats.count();
        form->inputBox()->setPlainText(test.typed);
        form->sendChatMessage();

        // The box is cleared even when only whitespace was typed and nothing went out.
        EXPECT_TRUE(form->inputBox()->document()->isEmpty()) << "the input box is emptied in every case";
        if (test.sent.isEmpty()) {
            EXPECT_TRUE(sender.records(20021).isEmpty());
            EXPECT_EQ(chats.count(), storedBefore);
            continue;
        }
        ASSERT_EQ(sender.records(20021).size(), 1);
        // The only record of this case is addressed to Peer's sign.
        EXPECT_EQ(sender.sent.first().second, Peer);
        const auto record = telmir::MessageRecord::fromText(sender.records(20021).first());
        EXPECT_EQ(record.text(u"MsgText"), test.sent);
        EXPECT_EQ(record.text(u"UserSign"), Own);
        EXPECT_EQ(record.text(u"fontname"), QStringLiteral("Arial"));
        EXPECT_EQ(record.text(u"fontsize"), QStringLiteral("12"));
        EXPECT_EQ(record.text(u"fontcolor"), QStringLiteral("clRed"));
        EXPECT_EQ(record.text(u"fontstyle"), QStringLiteral("1000"));
        EXPECT_TRUE(parseDateTimeText(record.text(u"dt")).isValid());

        // Each sent message adds exactly one history record, marked outgoing and already read,
        // with the text exactly as sent.
        ASSERT_EQ(chats.count(), storedBefore + 1);
        const HistoryRecord stored = chats.allRecords().last();
        EXPECT_TRUE(stored.hasSign(Peer));
        EXPECT_TRUE(stored.outgoing());
        EXPECT_TRUE(stored.read());
        EXPECT_EQ(stored.text(), test.sent);

        const QString shown = form->historyView()->toPlainText();
        EXPECT_TRUE(shown.endsWith(test.sent)) << "the message is shown as sent";
    }
    // "hello" comes from the first case; it is drawn in the sender's own font, clRed and style
    // 1000.
    const QTextCharFormat shown = formatOf(form, QStringLiteral("hello"));
    EXPECT_EQ(shown.foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(shown.font().bold());
}

TEST_F(ChatWindowTest, WithoutTheOwnRecordNothingIsSentAndTheTextStays)
{
    ChatWindow* form = open();
    // With Own's record gone, sending is refused. Nothing is sent or stored, and the typed text
    // stays for another try.
    users.remove(Own);
    form->inputBox()->setPlainText(QStringLiteral("keep me"));
    form->sendChatMessage();
    EXPECT_TRUE(sender.records(20021).isEmpty());
    EXPECT_EQ(chats.count(), 0);
    EXPECT_EQ(form->inputBox()->toPlainText(), QStringLiteral("keep me"));
}

TEST_F(ChatWindowTest, ReceivedMessagesShowWithTheSendersFontAndEndTheTypingMark)
{
    ChatWindow* form = open();
    events.postToChat(evTyping, Peer, typingRecord(true));
    deliverAll();
    // The typing mark is appended to the caption after the nickname and user id.
    EXPECT_EQ(form->chatCaption()->text(), QStringLiteral("小红(xiaohong) 正在输入..."));

    // Color $000000FF is expected to show as 255,0,0, and style 1100 as bold and italic. The
    // message arriving also removes the typing mark without any stop notice.
    events.postToChat(evChatMessage, Peer,
                      received(QStringLiteral("红色粗体"), QStringLiteral("$000000FF"), QStringLiteral("14"),
                               QStringLiteral("1100")));
    deliverAll();
    EXPECT_EQ(form->chatCaption()->text(), QStringLiteral("小红(xiaohong)"));
    const QString shown = form->historyView()->toPlainText();
    // Each message is a header line, the sender's nickname and time, followed by its text on the
    // next line.
    EXPECT_TRUE(shown.contains(QStringLiteral("小红 14:07:09\n红色粗体"))) << shown.toStdString();
    const QTextCharFormat body = formatOf(form, QStringLiteral("红色粗体"));
    EXPECT_EQ(body.foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(body.font().bold());
    EXPECT_TRUE(body.font().italic());
    EXPECT_EQ(body.font().pointSize(), 14);
    // The header keeps its own 9-point size while the body uses the sender's 14.
    EXPECT_EQ(formatOf(form, QStringLiteral("小红 14:07:09")).font().pointSize(), 9);
}

TEST_F(ChatWindowTest, DamagedMessagesAreDroppedAndWildFontSizesTamed)
{
    ChatWindow* form = open();
    // One record is unterminated and the other has markup inside the message text; neither adds
    // anything to the view.
    events.postToChat(evChatMessage, Peer, QStringLiteral("<Request><msgtext>broken"));
    events.postToChat(evChatMessage, Peer, QStringLiteral("<Request><msgtext><b>x</b></msgtext></Request>"));
    deliverAll();
    EXPECT_TRUE(form->historyView()->document()->isEmpty());

    events.postToChat(evChatMessage, Peer,
                      received(QStringLiteral("huge"), QStringLiteral("clBlack"), QStringLiteral("100000")));
    events.postToChat(evChatMessage, Peer,
                      received(QStringLiteral("nan"), QStringLiteral("clBlack"), QStringLiteral("big")));
    deliverAll();
    // A size of 100000 is capped at 72 points. A size that is not a number, "big", falls back to
    // 9.
    EXPECT_EQ(formatOf(form, QStringLiteral("huge")).font().pointSize(), 72);
    EXPECT_EQ(formatOf(form, QStringLiteral("nan")).font().pointSize(), 9);
}

TEST_F(ChatWindowTest, TypingMarkFollowsTheNoticesAndExpiresWhenTheStopIsLost)
{
    ChatWindow* form = open();
    events.postToChat(evTyping, Peer, typingRecord(true));
    deliverAll();
    EXPECT_EQ(form->chatCaption()->text(), QStringLiteral("小红(xiaohong) 正在输入..."));
    events.postToChat(evTyping, Peer, typingRecord(false));
    deliverAll();
    EXPECT_EQ(form->chatCaption()->text(), QStringLiteral("小红(xiaohong)"));

    // With a 10 ms timeout and no stop notice ever sent, the mark must clear by itself.
    form->session()->setPeerTypingTimeout(10);
    events.postToChat(evTyping, Peer, typingRecord(true));
    deliverAll();
    EXPECT_TRUE(testsupport::waitFor([&] { return form->chatCaption()->text() == QStringLiteral("小红(xiaohong)"); }));

    // A contact that goes offline types no more.
    form->session()->setPeerTypingTimeout(10000);
    // The timeout is long here, so only the contact going offline can clear the mark.
    events.postToChat(evTyping, Peer, typingRecord(true));
    deliverAll();
    setPeer(StatusOffline);
    events.postToAll(evContactChanged, Peer);
    deliverAll();
    EXPECT_EQ(form->chatCaption()->text(), QStringLiteral("小红(xiaohong)"));
}

TEST_F(ChatWindowTest, ALongBacklogIsShownInOrderAndMessagesArrivingMeanwhileComeAfterIt)
{
    // 3000 unread incoming messages, all from Peer with the same time.
    constexpr int Backlog = 3000;
    for (int i = 0; i < Backlog; ++i)
        ASSERT_TRUE(chats.addMessage(telmir::HistoryMessage {
            Peer, QStringLiteral("old %1").arg(i), QDateTime(QDate(2024, 3, 5), QTime(9, 0, 1)), false, false}));
    ChatWindow* form = open();
    // Arrives while the backlog is still being written, and must still show after all of it.
    events.postToChat(evChatMessage, Peer, received(QStringLiteral("newest")));
    deliverAll();
    // The wait allows up to 60 seconds, because the backlog is written in slices.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return form->historyView()->toPlainText().contains(QStringLiteral("newest")); },
                             std::chrono::seconds(60)));
    // Each message takes two lines, header then text, so the odd indexes 1, 3, 5 and so on hold
    // the texts: 3001 of them.
    const QStringList lines = form->historyView()->toPlainText().split(QLatin1Char('\n'));
    QStringList texts;
    for (int i = 1; i < lines.size(); i += 2)
        texts << lines[i];
    ASSERT_EQ(texts.size(), Backlog + 1);
    for (int i = 0; i < Backlog; ++i)
        ASSERT_EQ(texts[i], QStringLiteral("old %1").arg(i));
    EXPECT_EQ(texts.last(), QStringLiteral("newest"));
}

TEST_F(ChatWindowTest, OpeningShowsTheUnreadMessagesOnceInStoredOrder)
{
    // The last two flags are outgoing and read; "first" and "second" are incoming and unread.
    const auto store = [&](const QString& sign, const QString& text, bool outgoing, bool read) {
        ASSERT_TRUE(chats.addMessage(
            telmir::HistoryMessage {sign, text, QDateTime(QDate(2024, 3, 5), QTime(9, 0, 1)), outgoing, read}));
    };
    store(Peer, QStringLiteral("first"), false, false);
    store(Peer, QStringLiteral("already read"), false, true);
    store(Other, QStringLiteral("someone else"), false, false);
    store(Peer, QStringLiteral("second"), false, false);

    ChatWindow* form = open();
    // The backlog is written in time slices; on a busy machine the second may come a turn later.
    const QString expected = QStringLiteral("小红 09:00:01\nfirst\n小红 09:00:01\nsecond");
    // The wait's result is ignored on purpose; the comparison below reports any difference in
    // full.
    testsupport::waitFor([&] { return form->historyView()->toPlainText() == expected; });
    EXPECT_EQ(form->historyView()->toPlainText(), expected);
    // Backlog text is shown at 9 points, not at the stored message's font.
    EXPECT_EQ(formatOf(form, QStringLiteral("first")).font().pointSize(), 9);
    // Showing the backlog marks all of Peer's messages read, and leaves Other's unread.
    for (const HistoryRecord& message : chats.messagesWith(Peer))
        EXPECT_TRUE(message.read());
    EXPECT_FALSE(chats.messagesWith(Other).first().read());

    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ChatWindow* again = open();
    // Nothing of Peer's is unread any more, so a fresh window starts empty.
    EXPECT_TRUE(again->historyView()->document()->isEmpty());
}

TEST_F(ChatWindowTest, OneWindowPerContactMarkedInTheContactRecordWhileOpen)
{
    // No window opens for the own sign or for a contact missing from the store, and none is
    // marked.
    EXPECT_EQ(openTalkForm(Own, sessions), nullptr);
    EXPECT_EQ(openTalkForm(Other, sessions), nullptr) << "not in the contact store";
    EXPECT_EQ(chatWindowMark(Peer), 0u);

    ChatWindow* form = open();
    ASSERT_NE(form, nullptr);
    // An upper-case sign finds the same window, so signs are matched regardless of case.
    EXPECT_EQ(openTalkForm(Peer.toUpper(), sessions), form);
    EXPECT_EQ(findTalkForm(Peer), form);
    EXPECT_NE(chatWindowMark(Peer), 0u);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("与 小红 交谈中"));

    // Closing clears the mark in the contact record and the lookup together.
    form->close();
    EXPECT_EQ(chatWindowMark(Peer), 0u);
    EXPECT_EQ(findTalkForm(Peer), nullptr);
    // A message for a closed chat has no receiver and is dropped.
    events.postToChat(evChatMessage, Peer, received(QStringLiteral("late")));
    deliverAll(); // nobody listens any more: dropped, no crash
}

TEST_F(ChatWindowTest, HeaderFollowsTheContactsStatus)
{
    ChatWindow* form = open();
    EXPECT_TRUE(form->infoArea()->isHidden()) << "online: no information bar";

    struct Case {
        int status;
        QString info; // empty: bar hidden
    };
    // Away warns that the contact is away; offline and invisible show the same offline warning.
    // Online hides the bar.
    const QList<Case> cases = {
        {StatusAway, QStringLiteral("对方离开,可能无法立即回复")},
        {StatusOnline, QString()},
        {StatusOffline, QStringLiteral("对方不在线,可能无法立即回复")},
        {StatusInvisible, QStringLiteral("对方不在线,可能无法立即回复")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.status);
        setPeer(test.status);
        events.postToAll(evContactChanged, Peer);
        deliverAll();
        if (test.info.isEmpty()) {
            EXPECT_TRUE(form->infoArea()->isHidden());
            continue;
        }
        EXPECT_FALSE(form->infoArea()->isHidden());
        EXPECT_EQ(form->infoArea()->text(), test.info);
        EXPECT_EQ(form->infoArea()->icon(), InfoArea::iiWarning);
        // The warning stays until the status changes, unlike the welcome notice.
        EXPECT_FALSE(form->infoArea()->autoHiding());
    }

    // The event names Other, so the window does not re-read Peer. The bar keeps the invisible-case
    // warning even though Peer is already online in the store.
    events.postToAll(evContactChanged, Other); // another contact's change leaves the header
    setPeer(StatusOnline);
    deliverAll();
    EXPECT_FALSE(form->infoArea()->isHidden());
}

TEST_F(ChatWindowTest, WelcomeInformationHidesAfterFiveTicks)
{
    // An auto-hiding notice stays through HideTicks minus one countdowns and hides on the last
    // one.
    InfoArea info;
    info.showInfo(QStringLiteral("欢迎使用KestrinIM系统！"), InfoArea::iiInformation, true);
    for (int tick = 1; tick < InfoArea::HideTicks; ++tick)
        info.countDownHide();
    EXPECT_FALSE(info.isHidden());
    info.countDownHide();
    EXPECT_TRUE(info.isHidden());
}

TEST_F(ChatWindowTest, NoticesShowAsLinesWithLinks)
{
    ChatWindow* form = open();
    events.postToChat(evChatMessage, Peer, received(QStringLiteral("hi")));
    // The path between the a tags becomes a link whose target is the full path, space included.
    events.postToChat(evChatNotice, Peer, QStringLiteral("文件已收到 <a>/tmp/file one.txt</a>"));
    deliverAll();
    const QString shown = form->historyView()->toPlainText();
    // Each tag is replaced by a space, which gives the double space before the path and the
    // trailing space after it.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n文件已收到  /tmp/file one.txt "))) << shown.toStdString();
    const QTextCharFormat link = formatOf(form, QStringLiteral("file one"));
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("/tmp/file one.txt"));
    // Notice text is drawn in navy, 0,0,128.
    EXPECT_EQ(formatOf(form, QStringLiteral("文件已收到")).foreground().color(), QColor(0, 0, 128));
}

TEST_F(ChatWindowTest, SendKeyFollowsTheSetting)
{
    struct Case {
        bool enterSends;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    // With Enter set to send, plain Return sends and Ctrl+Return does not; with the setting off,
    // it is the other way round.
    const QList<Case> cases = {
        {true, Qt::NoModifier, true},
        {true, Qt::ControlModifier, false},
        {false, Qt::NoModifier, false},
        {false, Qt::ControlModifier, true},
    };
    ChatWindow* form = open();
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.enterSends << " " << int(test.modifiers));
        sender.sent.clear();
        form->setPressEnterSend(test.enterSends);
        form->inputBox()->setPlainText(QStringLiteral("text"));
        form->inputBox()->moveCursor(QTextCursor::End);
        pressKey(form->inputBox(), Qt::Key_Return, test.modifiers);
        EXPECT_EQ(sender.records(20021).size(), test.sends ? 1 : 0);
        // A key press that does not send falls through to the editor and adds a line feed at the
        // cursor, which is at the end.
        EXPECT_EQ(form->inputBox()->toPlainText(), test.sends ? QString() : QStringLiteral("text\n"));
    }
}

TEST_F(ChatWindowTest, TextTypedInTheHistoryViewGoesToTheInputBox)
{
    ChatWindow* form = open();
    // A printable key pressed in the history view is passed on to the input box.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(form->historyView(), &letter);
    EXPECT_EQ(form->inputBox()->toPlainText(), QStringLiteral("x"));
    // A key with Control stays in the history view, so the box keeps its single "x".
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(form->historyView(), &copy);
    EXPECT_EQ(form->inputBox()->toPlainText(), QStringLiteral("x")) << "shortcuts stay with the history view";
}

TEST_F(ChatWindowTest, SendKeyMenuShowsAndStoresTheChoice)
{
    ChatWindow* form = open();
    const QList<QAction*> items = form->sendKeyMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("按 Enter 键发送"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("按 Ctrl+Enter 键发送"));

    settings.pressentersend = true;
    // aboutToShow sets the check marks from settings.pressentersend each time, so a change made
    // elsewhere shows on the next opening.
    emit form->sendKeyMenu()->aboutToShow();
    EXPECT_TRUE(items[0]->isChecked());
    // Choosing an item writes the setting straight away.
    items[1]->trigger();
    EXPECT_FALSE(settings.pressentersend);
    emit form->sendKeyMenu()->aboutToShow();
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
}

TEST_F(ChatWindowTest, QuickRepliesAreCaptionedAndSentAtOnceWithoutTypingNotice)
{
    const QString longText = QStringLiteral("这是一条超过十六个字符的快捷回复信息内容");
    // The entries are 4 characters, exactly 16, and more than 16: the third is the only one that
    // gets cut.
    quickReplyList = {QStringLiteral("马上回来"), QString(16, u'a'), longText};
    ChatWindow* form = open();
    form->buildQuickReplyMenu();
    const QList<QAction*> items = form->quickReplyMenu()->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), QStringLiteral("马上回来"));
    EXPECT_EQ(items[1]->text(), QString(16, u'a'));
    // A caption longer than 16 characters keeps its first 16 and gains "..", while the tooltip
    // keeps the whole text.
    EXPECT_EQ(items[2]->text(), longText.left(16) + QStringLiteral(".."));
    EXPECT_EQ(items[2]->toolTip(), longText);
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), QStringLiteral("自定义快捷回复信息..."));
    // Without a showSettings hook at build time, the custom item is disabled.
    EXPECT_FALSE(items[4]->isEnabled()) << "no settings dialog to open";

    // The reply is appended to the typed text after a line feed and sent at once, without a typing
    // notice, and the box is emptied.
    form->inputBox()->setPlainText(QStringLiteral("ok"));
    items[0]->trigger();
    ASSERT_EQ(sender.records(20021).size(), 1);
    EXPECT_EQ(getXmlValue(sender.records(20021).first(), u"MsgText"), QStringLiteral("ok\n马上回来"));
    EXPECT_TRUE(sender.records(20022).isEmpty());
    EXPECT_TRUE(form->inputBox()->document()->isEmpty());

    int page = -1;
    // Once the hook is set, the rebuilt menu enables the custom item, and triggering it asks for
    // page 2.
    chatWindowHooks().showSettings = [&page](int shown) { page = shown; };
    form->buildQuickReplyMenu();
    form->quickReplyMenu()->actions().last()->trigger();
    // The hook is cleared before the check, so a failing check cannot leave it set for later
    // tests.
    chatWindowHooks() = {};
    EXPECT_EQ(page, 2);
}

TEST_F(ChatWindowTest, ClosingAsksOnlyWhileSomethingWouldBeLost)
{
    ChatWindow* form = open();
    form->inputBox()->setPlainText(QStringLiteral("unsent"));
    // close() returns false while the question is open; Cancel keeps the window, its lookup and
    // its mark.
    EXPECT_FALSE(form->close());
    ASSERT_NE(form->closeQuestion(), nullptr);
    EXPECT_EQ(form->closeQuestion()->windowTitle(), QStringLiteral("提示"));
    EXPECT_EQ(form->closeQuestion()->text(), QStringLiteral("正在聊天，传输文件或语音视频当中，真的要关闭吗？"));
    form->closeQuestion()->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(findTalkForm(Peer), form);
    EXPECT_NE(chatWindowMark(Peer), 0u);

    form->inputBox()->clear();
    // With the box empty, an open transfer pane alone is enough to ask. Ok then closes the window
    // and clears the mark.
    form->workArea()->addTransferPane(new QWidget);
    form->close();
    ASSERT_NE(form->closeQuestion(), nullptr) << "a transfer pane is open";
    form->closeQuestion()->button(QMessageBox::Ok)->click();
    EXPECT_EQ(findTalkForm(Peer), nullptr);
    EXPECT_EQ(chatWindowMark(Peer), 0u);

    ChatWindow* quiet = open();
    // With nothing typed and no pane, the window closes without asking and close() returns true.
    EXPECT_TRUE(quiet->close()) << "nothing typed, no pane: closes without a question";
    EXPECT_EQ(findTalkForm(Peer), nullptr);
}

TEST_F(ChatWindowTest, FilesDroppedOrPastedOnTheInputBoxAreOfferedToTheContact)
{
    ChatWindow* form = open();
    QList<std::pair<QString, QStringList>> offered;
    // The destructor clears the hooks even when an ASSERT leaves the test early.
    struct Unhook {
        ~Unhook() { chatWindowHooks() = {}; }
    } unhook;
    chatWindowHooks().sendFiles = [&](const QString& sign, const QStringList& paths) { offered.append({sign, paths}); };
    QTemporaryDir folder;
    const QStringList paths = {folder.path() + "/a.txt", folder.path() + "/报告 b.bin"};
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // Sends drag-enter then drop to the viewport, the widget that receives mouse and drag events,
    // and reports whether the enter was accepted.
    const auto drop = [&](const QList<QUrl>& dropped) {
        QMimeData data;
        data.setUrls(dropped);
        QWidget* target = form->inputBox()->viewport();
        const QPointF at(10, 10);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped_(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped_);
        return enter.isAccepted();
    };

    EXPECT_TRUE(drop(urls));
    ASSERT_EQ(offered.size(), 1) << "offered once, as it is dropped";
    // Both paths go in a single call, in drop order, with Peer's sign.
    EXPECT_EQ(offered[0], std::make_pair(Peer, paths));

    // A non-file URL is not offered.
    drop({QUrl("http://127.0.0.1/page")});
    EXPECT_EQ(offered.size(), 1) << "only local files travel";

    auto* copied = new QMimeData;
    copied->setUrls(urls);
    // The clipboard takes ownership of the QMimeData, so the test does not delete it.
    QApplication::clipboard()->setMimeData(copied);
    form->inputBox()->paste();
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[1], std::make_pair(Peer, paths));
    // Pasting file URLs offers the files and types nothing into the message.
    EXPECT_TRUE(form->inputBox()->toPlainText().isEmpty()) << "no file name typed into the message";
}

TEST_F(ChatWindowTest, EndedSessionPanesLeaveTheWorkArea)
{
    ChatWindow* form = open();
    auto* pane = new QWidget;
    form->workArea()->addTransferPane(pane);
    form->workArea()->showTransfersPage();
    QPointer<QWidget> watched(pane);
    // The payload is a pane handle as decimal text; handle plus one matches no pane, so nothing is
    // removed.
    events.postToChat(evFileOver, Peer, QString::number(WorkArea::paneHandle(pane) + 1));
    deliverAll();
    EXPECT_TRUE(watched) << "another pane's handle";
    events.postToChat(evFileOver, Peer, QString::number(WorkArea::paneHandle(pane)));
    deliverAll();
    // The exact handle removes the pane and deletes it; the QPointer becomes null and the work
    // area is empty.
    EXPECT_FALSE(watched);
    EXPECT_FALSE(form->workArea()->hasTransferPanes());
}

TEST_F(ChatWindowTest, TheHistoryStaysAtItsEndWhenTheSideAreaIsToggled)
{
    ChatWindow* form = open();
    form->resize(640, 540);
    // 60 long lines that wrap differently at different widths, so toggling the side area changes
    // the document height.
    for (int line = 0; line < 60; ++line)
        form->appendMessage(false, QStringLiteral("小红"), defaultFontFormat(),
                            QStringLiteral("line %1: ").arg(line)
                                + QStringLiteral("words enough to wrap at one width and not at another ").repeated(3),
                            QDateTime::currentDateTime());
    QScrollBar* bar = form->historyView()->verticalScrollBar();
    auto atEnd = [bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); };
    ASSERT_TRUE(testsupport::waitFor(atEnd));
    auto toggle = [form] {
        const QPointF inside(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, inside, inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, inside, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form->workAreaToggle(), &press);
        QApplication::sendEvent(form->workAreaToggle(), &release);
    };
    // The side area starts visible, so the first toggle hides it.
    for (const bool visible : {false, true, false, true}) {
        SCOPED_TRACE(visible);
        const int widthBefore = form->historyView()->width();
        toggle();
        ASSERT_EQ(form->workAreaVisible(), visible);
        // The new width has to take effect before the scroll position can be checked.
        ASSERT_TRUE(testsupport::waitFor([&] { return form->historyView()->width() != widthBefore; }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(atEnd()) << bar->value() << " of " << bar->maximum();
    }

    // Scrolled back to read: the toggle leaves the place alone.
    bar->setValue(0);
    // When the reader has scrolled away from the end, the toggle does not move the view back to
    // the end.
    toggle();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ChatWindowTest, MissingPicturesAreAskedForOneAtATimeAvatarFirst)
{
    ImageCache cache;
    services.images = &cache;
    const QString savedAddress = localAddress;
    localAddress = QStringLiteral("127.0.0.1");
    const QString failFile = home.filePath(QStringLiteral("fail.png"));
    const QString waitFile = home.filePath(QStringLiteral("wait.png"));
    QImage(5, 5, QImage::Format_RGB32).save(failFile);
    QImage(4, 4, QImage::Format_RGB32).save(waitFile);
    // Fixed aliases for the failed and placeholder pictures point to real files, so the view can
    // show either one.
    cache.registerAlias(downloadFailedPicture, failFile);
    cache.registerAlias(downloadPlaceholderPicture, waitFile);
    const QString avatar = QStringLiteral("{AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA}");
    const QString missing = QStringLiteral("{BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB}");
    users.modify(Peer, [&](ContactRecord& peer) { peer.setPictureId(avatar); });

    ChatWindow* form = open();
    ASSERT_NE(form->pictures(), nullptr);
    const auto requested = [&](int index) {
        return telmir::MessageRecord::fromText(sender.records(20024).value(index)).text(u"sFileSign");
    };
    // Opening asks for exactly one picture, the contact's avatar, signed with Own and naming the
    // port the window's downloader listens on.
    ASSERT_EQ(sender.records(20024).size(), 1);
    EXPECT_EQ(requested(0), avatar);
    const auto request = telmir::MessageRecord::fromText(sender.records(20024).first());
    EXPECT_EQ(request.text(u"UserSign"), Own);
    EXPECT_EQ(request.integer(u"ImagePort"), form->pictures()->localPort());

    events.postToChat(evChatMessage, Peer, received(QStringLiteral("see ") + missing));
    deliverAll();
    // The unknown tag shows as a placeholder, but its request waits while the avatar request is
    // pending.
    EXPECT_EQ(form->historyView()->firstPlaceholder(), missing);
    EXPECT_EQ(sender.records(20024).size(), 1) << "nothing more while the avatar is pending";

    // At 50 ms, the avatar times out first and only then is the missing picture asked for. That
    // one times out too, and it shows the failed picture.
    form->pictures()->setRequestTimeout(50); // neither is ever answered
    ASSERT_TRUE(testsupport::waitFor([&] { return sender.records(20024).size() == 2; }));
    EXPECT_EQ(requested(1), missing);
    ASSERT_TRUE(testsupport::waitFor([&] { return form->historyView()->firstPlaceholder().isEmpty(); }));
    QTextCursor shown(form->historyView()->document());
    shown.movePosition(QTextCursor::End);
    EXPECT_EQ(QUrl(shown.charFormat().toImageFormat().name()).toLocalFile(), QFileInfo(failFile).absoluteFilePath());
    // A failed picture still turns back into its tag, which is 34 characters: braces around 32.
    EXPECT_EQ(form->historyView()->picturesToTags().right(34), missing);
    // The wait is a plain 300 ms pause, to show that no retry of the avatar follows.
    testsupport::waitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(sender.records(20024).size(), 2) << "the failed avatar is not asked for again";

    // A later copy of the failed picture, from anywhere, repairs it where it shows.
    EXPECT_EQ(form->historyView()->failedPictures(), QStringList {missing});
    // Registering the file under the tag's name and announcing the arrival swaps the failed
    // picture for the copy and empties the failed list.
    const QString copy = home.filePath(QStringLiteral("copy.png"));
    QImage(7, 7, QImage::Format_RGB32).save(copy);
    cache.registerAlias(missing, copy);
    events.postToAll(evPictureArrived, {}, missing);
    deliverAll();
    EXPECT_TRUE(form->historyView()->failedPictures().isEmpty());
    shown.movePosition(QTextCursor::End);
    EXPECT_EQ(QUrl(shown.charFormat().toImageFormat().name()).toLocalFile(), QFileInfo(copy).absoluteFilePath());
    EXPECT_EQ(form->historyView()->picturesToTags().right(34), missing);

    // The contact coming back online asks again for the avatar that failed.
    users.modify(Peer, [](ContactRecord& peer) { peer.setStatus(StatusOffline); });
    // Only the change from offline back to online asks for the avatar again, as the third request.
    events.postToAll(evContactChanged, Peer);
    deliverAll();
    users.modify(Peer, [](ContactRecord& peer) { peer.setStatus(StatusOnline); });
    events.postToAll(evContactChanged, Peer);
    deliverAll();
    ASSERT_TRUE(testsupport::waitFor([&] { return sender.records(20024).size() == 3; }));
    EXPECT_EQ(requested(2), avatar);
    localAddress = savedAddress;
    // Closed here because the window reaches the cache through services.images, and the cache is a
    // local that goes out of scope at the end of the test.
    closeAllTalkForms(); // before the cache goes
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A message to an offline contact is not sent but shown with the waiting mark, again when the
// chat opens anew; once it was sent the mark goes.
TEST_F(ChatWindowTest, MessageToAnOfflineContactShowsTheWaitingMarkUntilItIsSent)
{
    // The offline contact's message is held in this outbox instead of being sent.
    Outbox outbox; // no file
    sender.outboxInUse = &outbox;
    setPeer(StatusOffline);
    ChatWindow* form = open();
    type(form, QStringLiteral("hello there"));
    form->sendChatMessage();
    deliverAll();
    EXPECT_TRUE(sender.records(20021).isEmpty()) << "nothing goes to an offline contact";
    ASSERT_EQ(outbox.waiting().size(), 1);
    const std::uint32_t handle = outbox.waiting().front().handle;
    // The view carries the outbox entry's handle as its waiting mark, along with the "未送达" text.
    EXPECT_EQ(form->historyView()->waitingMarks(), QList<std::uint32_t> {handle});
    EXPECT_FALSE(form->historyView()->document()->find(QStringLiteral("未送达")).isNull());

    closeAllTalkForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form = open();
    // A new window shows the outbox message again with its mark. The wait is needed because the
    // text is written after opening.
    ASSERT_TRUE(testsupport::waitFor([&] { return !form->historyView()->waitingMarks().isEmpty(); }));
    EXPECT_FALSE(form->historyView()->document()->find(QStringLiteral("hello there")).isNull());

    outbox.take(Peer); // the contact came online and it left
    // The outbox change for Peer removes the mark and its text, and leaves the message itself in
    // place.
    events.postToAll(evOutboxChanged, Peer, QStringLiteral("1"));
    deliverAll();
    EXPECT_TRUE(form->historyView()->waitingMarks().isEmpty());
    EXPECT_TRUE(form->historyView()->document()->find(QStringLiteral("未送达")).isNull());
    EXPECT_FALSE(form->historyView()->document()->find(QStringLiteral("hello there")).isNull());
    closeAllTalkForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cleared because the outbox is a local that is destroyed when the test ends.
    sender.outboxInUse = nullptr;
}

TEST_F(ChatWindowTest, TheChosenFontBecomesTheSettingAndTheInputBoxFont)
{
    ChatWindow* form = open();
    form->inputBox()->setPlainText(QStringLiteral("abc"));
    const FontFormat chosen {QStringLiteral("Arial"), QStringLiteral("clBlue"), QStringLiteral("0100"), 14};
    // Stores the font as the setting and restyles text already typed. clBlue shows as 0,0,255;
    // style 0100 shows as italic.
    form->applyChosenFont(chosen);
    EXPECT_EQ(settings.font, chosen);
    QTextCursor first(form->inputBox()->document());
    // A cursor's charFormat is that of the character before it, so position 1 reads "a".
    first.setPosition(1);
    EXPECT_EQ(first.charFormat().foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(first.charFormat().font().italic());
    EXPECT_EQ(first.charFormat().font().pointSize(), 14);
}

} // namespace

namespace {

TEST(RichEditOleTest, PictureTagsBecomePicturesOrPlaceholdersAndOtherBracesStayText)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("p.png"));
    const QString placeholder = folder.filePath(QStringLiteral("wait.png"));
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    QImage(4, 4, QImage::Format_RGB32).save(placeholder);
    const QString known = QStringLiteral("{00112233445566778899AABBCCDDEEFF}");
    const QString missing = QStringLiteral("{FFEEDDCCBBAA99887766554433221100}");
    // A 34-character braced text that is not 32 hex digits, so it must stay text.
    const QString notATag = QStringLiteral("{this is thirty-two characters!!!}");
    ASSERT_EQ(notATag.size(), 34);

    RichTextView view(RichTextView::Role::HistoryView);
    view.prepare();
    view.insertText(QStringLiteral("a") + known + QStringLiteral("b") + missing + QStringLiteral("c") + notATag);
    // With no pictureFile lookup set, the tags stay as typed.
    view.tagsToPictures(0); // no lookup installed yet: tags stay as they are
    EXPECT_TRUE(view.toPlainText().contains(known));

    // The lookup gives the known tag its file and gives one fixed name the placeholder file. The
    // missing tag is then expected to show that placeholder, so a tag without a file falls back to
    // it.
    view.pictureFile = [&](const QString& name) {
        if (name == known)
            return picture;
        return name == QStringLiteral("{C0A5F6F0DF3AA55A549DAF001C105552}") ? placeholder : QString();
    };
    view.tagsToPictures(0);
    const QString text = view.toPlainText();
    EXPECT_EQ(text,
              QStringLiteral("a") + QChar::ObjectReplacementCharacter + QStringLiteral("b")
                  + QChar::ObjectReplacementCharacter + QStringLiteral("c") + notATag);

    QTextCursor at(view.document());
    // In "a", picture, "b", picture, "c", the pictures sit at 1 and 3. Positions 2 and 4 read them
    // through the character before the cursor.
    at.setPosition(2);
    ASSERT_TRUE(at.charFormat().isImageFormat());
    EXPECT_EQ(QUrl(at.charFormat().toImageFormat().name()).toLocalFile(), picture);
    at.setPosition(4);
    ASSERT_TRUE(at.charFormat().isImageFormat());
    EXPECT_EQ(QUrl(at.charFormat().toImageFormat().name()).toLocalFile(), placeholder);

    view.selectAll();
    // Only a selection that is exactly one picture yields its file; selecting everything yields
    // none.
    EXPECT_TRUE(view.selectedPictureFile().isEmpty());
    QTextCursor select(view.document());
    select.setPosition(1);
    select.setPosition(2, QTextCursor::KeepAnchor);
    view.setTextCursor(select);
    EXPECT_EQ(view.selectedPictureFile(), picture);
}

TEST(RichEditOleTest, ReceivedTextCannotForgeEmbeddedObjects)
{
    RichTextView view(RichTextView::Role::HistoryView);
    view.prepare();
    // Object replacement characters in incoming text are dropped, so text cannot pose as an
    // embedded picture. CR LF and lone CR both become line feeds.
    view.insertText(QStringLiteral("x") + QChar::ObjectReplacementCharacter + QStringLiteral("y\r\nz\rw"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("xy\nz\nw"));
}

} // namespace

} // namespace telmir
