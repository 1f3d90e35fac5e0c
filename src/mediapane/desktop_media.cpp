/*
 * Connects MediaSessions to the chat windows: an opened session puts a MediaPane into the peer's
 * chat window, a closed session removes it, and the chat window's video hook starts a request.
 * paneGoing_ marks the time during which the pane itself ends the session, so onClosed leaves
 * alone a pane that is already being destroyed.
 */
#include "desktop_media.h"

#include "chat/chat_window_frame.h"
#include "chat/chat_window_hooks.h"
#include "chat/work_area.h"
#include "codec/share.h"
#include "core/core_engine.h"
#include "media/media_sessions.h"
#include "media/video_capture.h"
#include "mediapane/media_pane.h"
#include "store/contact_store.h"

namespace telmir {

namespace {
QString nameOf(CoreEngine& core, const QString& sign)
{
    ContactRecord contact;
    // Falls back to the sign itself when no contact record exists.
    return core.users().get(sign, contact) ? contact.nickName() : sign;
}
} // namespace

DesktopMedia::DesktopMedia(CoreEngine& core)
    : sessions_(std::make_unique<MediaSessions>(
        core, VideoCapture::shared(),
        [&core](const QString& sign, const QString& text) { core.showNotice(sign, text); }))
{
    sessions_->onOpened = [this, &core](MediaSession& session) {
        ChatWindowFrame* chat = findTalkForm(session.peerSign());
        if (!chat) {
            sessions_->end(); // nowhere to show it: it ends as if closed
            return;
        }
        // The pane calls this lambda from its destructor.
        auto* pane = new MediaPane(session, nameOf(core, session.peerSign()), nameOf(core, ownSign), [this] {
            paneGoing_ = true; // the pane is being destroyed: leave it alone
            sessions_->end();
            paneGoing_ = false;
        });
        chat->workArea()->setMediaPane(pane);
        chat->workArea()->showMediaPage();
    };
    sessions_->onClosed = [this](MediaSession& session) {
        if (ChatWindowFrame* chat = paneGoing_ ? nullptr : findTalkForm(session.peerSign()))
            chat->workArea()->removeMediaPane();
    };
    // The hook captures this, so the destructor clears it before the sessions go.
    chatWindowHooks().startVideoChat = [this](const QString& sign) { sessions_->request(sign); };
}

DesktopMedia::~DesktopMedia()
{
    chatWindowHooks().startVideoChat = nullptr;
    // Reset here, while paneGoing_ still exists, rather than in member destruction order, where
    // paneGoing_ would be destroyed first.
    sessions_.reset();
}

} // namespace telmir
