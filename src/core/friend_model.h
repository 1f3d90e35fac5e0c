#pragma once
#include "core/presence_model.h"

enum TFriendOperation : int {
    opInfoRequest = 20011,
    opInfoAnswer = 20012,
    opProbe = 20032,
    opProbeAnswer = 20033,
    opIntroduction = 20034,
};

// Function 1002: the subnet sweep's probe and answers, and the exchange of friend
// information, which is the only way contacts enter the contact store.
class TFirendModel : public TSystemModel {
public:
    using TSystemModel::TSystemModel;

protected:
    bool AnalyzeOperation(int operation, const QString& record) override;

private:
    void ReceiveInfoRequest(const QString& record);
    void ReceiveInfoAnswer(const QString& record);
    void ReceiveProbe(const QString& record);
    void ReceiveProbeAnswer(const QString& record);
    void ReceiveIntroduction(const QString& record);
    // Adds or refreshes the peer from its friend information; an unknown peer only when the
    // record was solicited and admitted. True when the peer was added or refreshed.
    bool ReceiveFriendInfo(const QString& record, bool solicited);
    // The received "FirendInfor" (at most 1052 bytes), or nothing when it is missing or names
    // another user than the message's "UserSign" (such a message is refused).
    bool FriendInfo(const QString& record, const QString& sign, QByteArray& info);
};
