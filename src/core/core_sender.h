#pragma once
#include <QString>

namespace telmir {

class Outbox;
class PictureGrants;

// The send path of the core port as protocol handlers see it; the core engine implements it
// and handler tests replace it.
class CoreSender {
public:
    virtual ~CoreSender() = default;
    // Sends at once on the calling thread, then pauses it 10 ms.
    virtual void sendToAddress(const QString& record, const QString& address) = 0;
    // To the contact's last known address; nothing when the contact is unknown.
    virtual void sendToContact(const QString& record, const QString& sign) = 0;
    // Where messages to a contact that cannot take them now wait; none when the send path
    // keeps no outbox (they are sent at once).
    virtual Outbox* outbox() { return nullptr; }
    // Who may fetch the pictures of the messages sent; none when the send path keeps no record.
    virtual PictureGrants* pictureGrants() { return nullptr; }
};

} // namespace telmir
