#pragma once
#include "core/presence_handler.h"

namespace telmir {

// Friend information: the subnet sweep's probe and answers, and the exchange of friend
// information, which is the only way contacts enter the contact store.
class FriendInfoHandler : public PresenceHandler {
public:
    using PresenceHandler::PresenceHandler;

protected:
    bool analyzeOperation(int operation, const telmir::MessageRecord& record) override;

private:
    void receiveInfoRequest(const telmir::MessageRecord& record);
    void receiveInfoAnswer(const telmir::MessageRecord& record);
    void receiveProbe(const telmir::MessageRecord& record);
    void receiveProbeAnswer(const telmir::MessageRecord& record);
    void receiveIntroduction(const telmir::MessageRecord& record);
    // Adds or refreshes the peer from its friend information; an unknown peer only when the
    // record was solicited and admitted. True when the peer was added or refreshed.
    bool receiveFriendInfo(const telmir::MessageRecord& record, bool solicited);
    // The received "FirendInfor" (at most 1052 bytes), or nothing when it is missing or names
    // another user than the message's "userSign" (such a message is refused).
    bool friendInfo(const telmir::MessageRecord& record, const QString& sign, QByteArray& info);
    // The record's "userSign"; false when it is missing or holds elements (reported).
    bool senderSign(const telmir::MessageRecord& record, QString& sign);
};

} // namespace telmir
