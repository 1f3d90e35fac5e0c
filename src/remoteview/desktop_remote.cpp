#include "desktop_remote.h"

#include "chat/chat_window.h"
#include "chat/chat_window_hooks.h"
#include "chat/work_area.h"
#include "codec/message_record.h"
#include "codec/share.h"
#include "core/core_engine.h"
#include "core/event_codes.h"
#include "remote/remote_admission.h"
#include "remote/remote_session.h"
#include "remote/screen_source.h"
#include "remote/x11_input_injector.h"
#include "remoteview/remote_pane.h"
#include "store/contact_store.h"

#include <QClipboard>
#include <QGuiApplication>

namespace telmir {

DesktopRemote::DesktopRemote(CoreEngine& core, ChatSessions& chats, QObject* parent)
    : QObject(parent), core_(core), chats_(chats)
{
    allSubscription_ = core_.events().subscribe(tcAll, {}, [this](const Event& data) {
        if (data.code == evClipboardChanged) {
            const QString text = QGuiApplication::clipboard()->text();
            for (auto& [sign, entry] : sessions_)
                entry.session->clipboardChanged(text);
        } else if (data.code == evContactChanged) {
            const auto found = sessions_.find(data.key);
            if (found != sessions_.end())
                found->second.session->handleEvent(data);
        }
    });
}

DesktopRemote::~DesktopRemote()
{
    core_.events().unsubscribe(allSubscription_);
    while (!sessions_.empty())
        forget(sessions_.begin()->first, true);
}

void DesktopRemote::notice(const QString& sign, const QString& text) { core_.showNotice(sign, text); }

void DesktopRemote::requestAssistance(const QString& sign)
{
    ContactRecord contact;
    if (sign.compare(ownSign, Qt::CaseInsensitive) == 0 || !openTalkForm(sign, chats_)
        || !core_.users().get(sign, contact))
        return;
    bool requesting = false;
    for (const auto& [key, entry] : sessions_)
        requesting = requesting || entry.session->requester();
    const RemoteVerdict verdict = judgeAssistanceRequest(
        core_.users(), ownSign, sign, RemoteSession::sharingActive() || requesting, ScreenSource::available());
    if (verdict == RemoteVerdict::Start)
        open(contact.userSign(), true);
    else if (verdict != RemoteVerdict::Ignore)
        notice(contact.userSign(), remoteVerdictNotice(verdict, false));
}

void DesktopRemote::offered(const QString& sign)
{
    ContactRecord contact;
    if (sign.compare(ownSign, Qt::CaseInsensitive) == 0 || !openTalkForm(sign, chats_)
        || !core_.users().get(sign, contact))
        return;
    const RemoteVerdict verdict = judgeAssistanceOffer(core_.users(), ownSign, sign, RemoteSession::sharingActive());
    if (verdict == RemoteVerdict::Busy) {
        notice(contact.userSign(), remoteVerdictNotice(verdict, true));
        core_.sendToContact(
            MessageBuilder(Function::RemoteAssistance, Operation::RemoteRefuse).set(u"UserSign", ownSign).text(),
            contact.userSign());
    } else if (verdict == RemoteVerdict::Start) {
        open(contact.userSign(), false);
    }
}

void DesktopRemote::open(const QString& sign, bool requester)
{
    ChatWindowFrame* window = findTalkForm(sign);
    if (!window || sessions_.count(sign))
        return;
    if (requester && !source_) {
        source_ = std::make_unique<ScreenSource>();
        injector_ = std::make_unique<X11InputInjector>();
        if (!injector_->open())
            injector_.reset();
    }
    RemoteSession::Hooks hooks;
    hooks.notice = [this, sign](const QString& text) { notice(sign, text); };
    // The chat window frees the pane on this event, and the session goes with it.
    hooks.closePage = [this, sign] { core_.events().postToChat(evRemoteStopped, sign); };
    hooks.setClipboard = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    Entry& entry = sessions_[sign];
    entry.session = std::make_unique<RemoteSession>(core_.users(), core_, ownSign, sign, requester, localAddress, hooks,
                                                    requester ? source_.get() : nullptr,
                                                    requester ? injector_.get() : nullptr);
    RemoteSession* session = entry.session.get();
    entry.subscription = core_.events().subscribe(tcRemote, sign,
                                                  [session](const Event& data) { session->handleEvent(data); });
    if (requester)
        connect(source_.get(), &ScreenSource::updateReady, session,
                [session](const QByteArray& jpeg, const ScreenRect& rect) { session->sendUpdate(jpeg, rect); });
    ContactRecord contact;
    core_.users().get(sign, contact);
    entry.pane = new RemotePane(*session, contact.nickName());
    connect(entry.pane, &RemotePane::closeRequested, this,
            [this, sign] { core_.events().postToChat(evRemoteStopped, sign); });
    // The chat window frees the pane (page closed, window closed): the session goes too.
    connect(entry.pane, &QObject::destroyed, this, [this, sign] { forget(sign, false); });
    window->workArea()->setRemotePane(entry.pane);
    window->workArea()->showRemotePage();
    if (!session->begin())
        forget(sign, true);
}

void DesktopRemote::forget(const QString& sign, bool deletePane)
{
    const auto found = sessions_.find(sign);
    if (found == sessions_.end())
        return;
    core_.events().unsubscribe(found->second.subscription);
    std::unique_ptr<RemoteSession> session = std::move(found->second.session);
    QPointer<RemotePane> pane = found->second.pane;
    sessions_.erase(found);
    // A pane being destroyed may still look alive here (a widget announces its end early).
    if (deletePane && pane) {
        pane->disconnect(this);
        delete pane.data(); // before its session
    }
    session.reset(); // tells the peer unless it ended there
}

} // namespace telmir
