#pragma once
#include "media/media_session.h"

#include <QString>
#include <functional>
#include <memory>

namespace telmir {

class CoreEngine;
class VideoCapture;
struct Event;

// The program's video chat: asks a contact for a session, opens the receiving side when a
// contact asks (event 10061 reaching the engine), answers a request while busy, and owns the
// one session until it ends. Lives on the user-interface thread, as long as the engine runs.
class MediaSessions {
public:
    using Notice = std::function<void(const QString& sign, const QString& text)>;

    MediaSessions(CoreEngine& core, VideoCapture& capture, Notice notice);
    ~MediaSessions();
    MediaSessions(const MediaSessions&) = delete;
    MediaSessions& operator=(const MediaSessions&) = delete;

    // The user asks `sign` for a video chat; false when no session was opened.
    bool request(const QString& sign);
    // A contact asked.
    void openReceiver(const QString& sign);
    MediaSession* current() const { return session_.get(); }
    // Ends the current session (refuse, cancel or stop, as its state says).
    void end();

    // The front end shows a new session (user-interface thread), and hears when it is gone.
    std::function<void(MediaSession& session)> onOpened;
    std::function<void(MediaSession& session)> onClosed; // before the session is destroyed

private:
    // The chat with `sign` opened and the contact known: false when the request stops here.
    bool openChat(const QString& sign);
    void open(const QString& sign, bool initiator);

    CoreEngine& core_;
    VideoCapture& capture_;
    Notice notice_;
    std::unique_ptr<MediaSession> session_;
};

} // namespace telmir
