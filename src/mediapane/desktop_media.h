#pragma once
#include <memory>

namespace telmir {

class CoreEngine;
class MediaSessions;

// Video chats on the desktop: the chat window's video button asks, a contact's request opens
// the pane on the video page of the chat window, and the pane goes when the session ends.
class DesktopMedia {
public:
    explicit DesktopMedia(CoreEngine& core);
    ~DesktopMedia();
    DesktopMedia(const DesktopMedia&) = delete;
    DesktopMedia& operator=(const DesktopMedia&) = delete;

    MediaSessions& sessions() { return *sessions_; }

private:
    std::unique_ptr<MediaSessions> sessions_;
    bool paneGoing_ = false;
};

} // namespace telmir
