#pragma once
#include <QString>

namespace telmir {

// The send path of the core port as protocol handlers see it; the core engine implements it
// and handler tests replace it.
class CoreSender {
public:
    virtual ~CoreSender() = default;
    // Sends at once on the calling thread, then pauses it 10 ms.
    virtual void sendToAddress(const QString& record, const QString& address) = 0;
    // To the contact's last known address; nothing when the contact is unknown.
    virtual void sendToContact(const QString& record, const QString& sign) = 0;
};

} // namespace telmir
