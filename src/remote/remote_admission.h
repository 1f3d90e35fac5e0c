#pragma once
#include <QString>

namespace telmir {

class ContactStore;

// Who may start a remote-assistance session: this computer shares its screen in one session
// only, an offline contact cannot answer, and a screen can be shared only where there is one.
enum class RemoteVerdict {
    Ignore,   // own sign or not a contact: nothing happens
    Busy,     // this screen is shared already
    Offline,  // the contact is offline (requests only)
    NoScreen, // nothing to share here (requests only: no X11 display)
    Start,
};

// The local user asks `sign` for assistance (this computer would share its screen).
RemoteVerdict judgeAssistanceRequest(const ContactStore& users, const QString& localSign, const QString& sign,
                                     bool sharingActive, bool screenAvailable);
// `sign` asked this computer's user for assistance. Busy means: tell the user and answer
// with a refusal.
RemoteVerdict judgeAssistanceOffer(const ContactStore& users, const QString& localSign, const QString& sign,
                                   bool sharingActive);
// The notice for the chat window (empty for Ignore and Start); offers and requests differ
// when busy.
QString remoteVerdictNotice(RemoteVerdict verdict, bool offer);

} // namespace telmir
