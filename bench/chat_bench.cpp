// The chat window's cost per message as a conversation grows: showing a received message
// (as the event bus delivers it) and sending one, with the window laid out offscreen.
#include "chat/chat_window.h"
#include "chat/rich_text_view.h"
#include "codec/share.h"
#include "codec/xml_record.h"
#include "core/chat_session.h"
#include "core/core_sender.h"
#include "core/contact_admission.h"
#include "core/event_bus.h"
#include "core/handler_values.h"
#include "core/event_codes.h"
#include "store/history_store.h"
#include "store/contact_store.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace telmir;

namespace {

// Own and Peer are 32-character hex signs for this user and the other; every received message
// carries Peer's sign.
const QString Own = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString Peer = QStringLiteral("fedcba9876543210fedcba9876543210");

// Discards outgoing messages, so the send benchmark covers the rules, storage and display without
// any network.
class NullSender : public CoreSender {
public:
    void sendToAddress(const QString&, const QString&) override { }
    void sendToContact(const QString&, const QString&) override { }
};

// `number` goes into the text, so each message in a conversation differs.
QString Message(int number)
{
    QString record;
    setXmlValue(record, u"function", 1004);
    setXmlValue(record, u"operation", 20021);
    setXmlValue(record, u"UserSign", Peer);
    setXmlValue(record, u"MsgText",
                QStringLiteral("第 %1 条消息: the quick brown fox jumps over the lazy dog").arg(number));
    setXmlValue(record, u"fontname", QStringLiteral("宋体"));
    setXmlValue(record, u"fontsize", 10);
    setXmlValue(record, u"fontcolor", QStringLiteral("clNavy"));
    setXmlValue(record, u"fontstyle", QStringLiteral("0000"));
    setXmlValue(record, u"dt", QStringLiteral("2024-03-05 14:07:09"));
    return record;
}

// Member order matters: context is built from the five members declared before it, and sessions
// from context. They are destroyed in reverse, so form goes first.
struct ChatUnderTest {
    ChatUnderTest()
    {
        ownSign = Own;
        values.publish();
        users.add(Own);
        users.add(Peer);
        // The window shows the session opened with Peer.
        form = std::make_unique<ChatWindow>(*sessions.open(Peer));
        form->show();
        form->formShow();
    }
    // The window is closed explicitly before the stores it uses are destroyed.
    ~ChatUnderTest() { form->closeWithoutAsking(); }

    void receive(int number)
    {
        // Delivering at once makes each receive complete before the call returns, apart from work
        // queued to the Qt event loop.
        events.postToChat(evChatMessage, Peer, Message(number));
        events.deliverAll();
    }

    ContactStore users;
    HistoryStore chats;
    EventBus events;
    NullSender sender;
    SharedHandlerValues values;
    ContactAdmission admission;
    HandlerContext context {users, chats, events, sender, values, admission};
    telmir::ChatSessions sessions {context};
    std::unique_ptr<ChatWindow> form;
};

// One received message shown at the end of a conversation of range(0) messages.
void BM_ReceiveIntoConversation(benchmark::State& state)
{
    ChatUnderTest chat;
    chat.events.setStatus(true);
    for (int i = 0; i < state.range(0); ++i)
        chat.receive(i);
    // Drains the layout and paint queued while filling the history, so the timed loop starts
    // clean.
    QApplication::processEvents();
    int number = 0;
    for (auto _ : state) {
        chat.receive(number++);
        QApplication::processEvents(); // the repaint the user waits for
    }
    state.counters["blocks"] = chat.form->historyView()->document()->blockCount();
}
BENCHMARK(BM_ReceiveIntoConversation)->Arg(0)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Sending a typed message: the send rules, storing, and showing it.
void BM_SendIntoConversation(benchmark::State& state)
{
    ChatUnderTest chat;
    chat.events.setStatus(true);
    for (int i = 0; i < state.range(0); ++i)
        chat.receive(i);
    for (auto _ : state) {
        chat.form->inputBox()->setPlainText(QStringLiteral("a reply of ordinary length, with 中文 too"));
        chat.form->sendChatMessage();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SendIntoConversation)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // This must be set before QApplication is constructed; the offscreen platform needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
