#pragma once
#include <QString>
#include <functional>

class TTalkForm;
class TfrmMessage;
namespace telmir {
class ChatSessions;
}

// The chat windows of the program: at most one per contact, each showing a chat of the
// given sessions.

// Opens the chat with the contact, or brings its window up; a new window shows (and marks
// read) the contact's unread messages. Nothing (null) for the own sign or a sign that is not
// in the contact store. Closing the window ends the chat.
TfrmMessage* openTalkForm(const QString& sign, telmir::ChatSessions& sessions);
// The open chat with the contact, or null.
TTalkForm* findTalkForm(const QString& sign);
// Closes every chat window without questions: the program is ending (call it before the
// engine's stores go away).
void closeAllTalkForms();

// Windows of other parts that a chat window opens; each is offered only once it is set.
struct TChatWindowHooks {
    std::function<void(int page)> showSettings;                  // the settings dialog on a page
    std::function<void(const QString& sign)> showFriendInfo;     // the contact's information window
};
TChatWindowHooks& chatWindowHooks();
