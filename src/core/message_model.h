#pragma once
#include "core/presence_model.h"

enum TMessageOperation : int {
    opInstantMessage = 20021,
    opTyping = 20022,
    opAutoReply = 20023,
    opPictureRequest = 20024,
    opNoticeText = 20031,
};

// The longest message text that travels and is stored.
inline constexpr int MessageTextLimit = 1968;

struct THandlerValues;

// A chat message record (20021 or 20023) from the own sign, with the user's font and now.
QString ChatMessageRecord(int operation, const QString& text, const THandlerValues& values);
// Trims, cuts to the message limit and removes one trailing line feed.
QString MessageTextForSending(const QString& text);

// Function 1004: instant messages, automatic replies, typing notices, picture requests.
class TMessageModel : public TSystemModel {
public:
    using TSystemModel::TSystemModel;

protected:
    bool AnalyzeOperation(int operation, const QString& record) override;

private:
    void ReceiveMessage(const QString& record, bool autoReply);
    void ReceiveTyping(const QString& record);
    void ReceivePictureRequest(const QString& record);
    void ReceiveNotice(const QString& record);
    // The sender's record when the sender is known and not blacklisted.
    bool AcceptedSender(const QString& sign, TContactRecord& sender) const;
};

// Function 1009: the assist message, passed on to the engine.
class TAssistModel : public TSystemModel {
public:
    using TSystemModel::TSystemModel;

protected:
    bool AnalyzeOperation(int operation, const QString& record) override;
};
