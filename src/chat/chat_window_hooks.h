#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace telmir {

class ChatWindowFrame;
class ChatWindow;
class ChatSessions;
class QuitLosses;

// The chat windows of the program: at most one per contact, each showing a chat of the
// given sessions.

// Opens the chat with the contact, or brings its window up; a new window shows (and marks
// read) the contact's unread messages. Nothing (null) for the own sign or a sign that is not
// in the contact store. Closing the window ends the chat.
ChatWindow* openTalkForm(const QString& sign, telmir::ChatSessions& sessions);
// The open chat with the contact, or null.
ChatWindowFrame* findTalkForm(const QString& sign);
// Closes every chat window without questions: the program is ending (call it before the
// engine's stores go away).
void closeAllTalkForms();
// What ending the program now would lose in the chat windows: drafts and session panes.
QuitLosses talkFormLosses();

// Windows of other parts that a chat window opens; each is offered only once it is set.
struct ChatWindowHooks {
    std::function<void(int page)> showSettings;              // the settings dialog on a page
    std::function<void(const QString& sign)> showFriendInfo; // the contact's information window
    std::function<void(const QString& sign)> startVideoChat; // ask the contact for a video chat
    // Offers files or folders (full paths) to the contact.
    std::function<void(const QString& sign, const QStringList& paths)> sendFiles;
    std::function<void(const QString& sign)> requestRemoteAssistance;
};
ChatWindowHooks& chatWindowHooks();

} // namespace telmir
