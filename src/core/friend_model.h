#pragma once
#include "core/presence_model.h"

// Friend information: the subnet sweep's probe and answers, and the exchange of friend
// information, which is the only way contacts enter the contact store.
class TFirendModel : public TSystemModel {
public:
    using TSystemModel::TSystemModel;

protected:
    bool AnalyzeOperation(int operation, const telmir::MessageRecord& record) override;

private:
    void ReceiveInfoRequest(const telmir::MessageRecord& record);
    void ReceiveInfoAnswer(const telmir::MessageRecord& record);
    void ReceiveProbe(const telmir::MessageRecord& record);
    void ReceiveProbeAnswer(const telmir::MessageRecord& record);
    void ReceiveIntroduction(const telmir::MessageRecord& record);
    // Adds or refreshes the peer from its friend information; an unknown peer only when the
    // record was solicited and admitted. True when the peer was added or refreshed.
    bool ReceiveFriendInfo(const telmir::MessageRecord& record, bool solicited);
    // The received "FirendInfor" (at most 1052 bytes), or nothing when it is missing or names
    // another user than the message's "UserSign" (such a message is refused).
    bool FriendInfo(const telmir::MessageRecord& record, const QString& sign, QByteArray& info);
    // The record's "UserSign"; false when it is missing or holds elements (reported).
    bool SenderSign(const telmir::MessageRecord& record, QString& sign);
};
