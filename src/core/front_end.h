#pragma once
#include "codec/own_address.h"

#include <QString>

namespace telmir {

// What the engine asks of whichever front end runs it (desktop windows or console). All
// calls come on the user-interface thread.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Opens the chat with the contact, or brings it up; an opened chat shows (and marks read)
    // the contact's unread messages.
    virtual void showChatWindow(const QString& sign) = 0;
    // A notice for the user that belongs to no chat: a contact came online or went offline,
    // or a peer's notice text. `sign` may be empty.
    virtual void showHint(const QString& sign, const QString& text)
    {
        Q_UNUSED(sign);
        Q_UNUSED(text);
    }
    // An alert sound: the file exists and sounds are on. Front ends without sound ignore it.
    virtual void playSound(const QString& file) { Q_UNUSED(file); }
    // A contact offers files (the FileOffer record as text): open its receiving side.
    virtual void openFileOffer(const QString& sign, const QString& offerText)
    {
        Q_UNUSED(sign);
        Q_UNUSED(offerText);
    }
    // A contact asks this user for remote assistance.
    virtual void openRemoteAssistantPane(const QString& sign) { Q_UNUSED(sign); }
    // The machine's address changed and the own address with it (ownAddressChoice); the
    // contacts are being told.
    virtual void ownAddressChanged(const OwnAddressChoice& choice) { Q_UNUSED(choice); }
};

} // namespace telmir
