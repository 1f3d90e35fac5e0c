/*
 * Connects the remote sessions to the desktop chat windows. The constructor gives RemoteSessions
 * hooks that open chats, show notices, use the system clipboard and post evRemoteStopped to the
 * chat. Each opened session gets a RemotePane in its chat window's work area, and freeing that
 * pane, from either side, closes the session.
 */
#include "desktop_remote.h"

#include "chat/chat_window.h"
#include "chat/chat_window_hooks.h"
#include "chat/work_area.h"
#include "codec/share.h"
#include "core/core_engine.h"
#include "core/event_codes.h"
#include "remote/remote_session.h"
#include "remote/remote_sessions.h"
#include "remoteview/remote_pane.h"
#include "store/contact_store.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace telmir {

DesktopRemote::DesktopRemote(CoreEngine& core, ChatSessions& chats, QObject* parent,
                             std::unique_ptr<SharedDesktop> desktop)
    : QObject(parent), core_(core), chats_(chats)
{
    RemoteSessions::Hooks hooks;
    hooks.openChat = [this](const QString& sign) {
        // Refuses a session with this user's own sign, compared without case, and any contact
        // whose chat window cannot be opened.
        return sign.compare(ownSign, Qt::CaseInsensitive) != 0 && openTalkForm(sign, chats_) != nullptr;
    };
    hooks.notice = [this](const QString& sign, const QString& text) { core_.showNotice(sign, text); };
    hooks.setClipboard = [](const QString&, const QString& text) { QGuiApplication::clipboard()->setText(text); };
    hooks.clipboardText = [] { return QGuiApplication::clipboard()->text(); };
    // The chat window frees the pane on this event, and the session goes with it.
    hooks.closePage = [this](const QString& sign) { core_.events().postToChat(evRemoteStopped, sign); };
    hooks.opened = [this](RemoteSession& session) { showPane(session); };
    hooks.closing = [this](RemoteSession& session) {
        ChatWindowFrame* window = findTalkForm(session.peerSign());
        // Skipped while the pane's own destruction is closing the session, as that pane is already
        // going.
        if (window && paneGoing_ != session.peerSign())
            window->workArea()->removeRemotePane(); // before its session
    };
    sessions_ = std::make_unique<RemoteSessions>(
        RemoteSessions::Context {core_.users(), core_, core_.events(), ownSign, core_.bindAddress()}, std::move(hooks),
        desktop ? std::move(desktop) : makeX11SharedDesktop());
    chatWindowHooks().requestRemoteAssistance = [this](const QString& sign) { requestAssistance(sign); };
}

DesktopRemote::~DesktopRemote()
{
    // The chat windows' hook is cleared first so none can reach this object while the sessions
    // end.
    chatWindowHooks().requestRemoteAssistance = nullptr;
    sessions_.reset();
}

void DesktopRemote::requestAssistance(const QString& sign) { sessions_->request(sign); }

void DesktopRemote::offered(const QString& sign) { sessions_->offered(sign); }

void DesktopRemote::showPane(RemoteSession& session)
{
    const QString sign = session.peerSign();
    ChatWindowFrame* window = findTalkForm(sign);
    if (!window) {
        // Closed on a later turn of the event loop rather than from inside the opened hook.
        QTimer::singleShot(0, this, [this, sign] { sessions_->close(sign); }); // nowhere to show it
        return;
    }
    ContactRecord contact;
    core_.users().get(sign, contact);
    auto* pane = new RemotePane(session, contact.nickName());
    connect(pane, &RemotePane::closeRequested, this,
            [this, sign] { core_.events().postToChat(evRemoteStopped, sign); });
    // The chat window frees the pane (page closed, window closed): the session goes too.
    connect(pane, &QObject::destroyed, this, [this, sign] {
        // During sessions_.reset() the pointer is already null while the sessions are destroyed,
        // so panes freed then do nothing here.
        if (!sessions_)
            return; // all of them are ending
        paneGoing_ = sign;
        sessions_->close(sign);
        paneGoing_.clear();
    });
    window->workArea()->setRemotePane(pane);
    window->workArea()->showRemotePage();
}

} // namespace telmir
