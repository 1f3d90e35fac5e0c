#pragma once
#include <QString>

// The send path of the core port as protocol handlers see it; the core engine implements it
// and handler tests replace it.
class TCoreSender {
public:
    virtual ~TCoreSender() = default;
    // Sends at once on the calling thread, then pauses it 10 ms.
    virtual void sendToAddress(const QString& record, const QString& address) = 0;
    // To the contact's last known address; nothing when the contact is unknown.
    virtual void sendToContact(const QString& record, const QString& sign) = 0;
};
