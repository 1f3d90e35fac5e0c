#pragma once
#include "core/presence_handler.h"

#include <QDateTime>

namespace telmir {

// The longest message text that travels and is stored.
inline constexpr int MessageTextLimit = 1968;

struct HandlerValues;

// A chat message record (instant message or automatic reply) from the own sign, with the
// user's font and the time it is sent.
QString chatMessageRecord(telmir::Operation operation, const QString& text, const HandlerValues& values,
                          const QDateTime& sent);
// now, to the second: the time a message is sent, as its record and the history both hold it.
QDateTime messageTimeNow();
// Trims, cuts to the message limit and removes one trailing line feed.
QString messageTextForSending(const QString& text);

// Messages: instant messages, automatic replies, typing notices, picture requests.
class MessageHandler : public PresenceHandler {
public:
    using PresenceHandler::PresenceHandler;

protected:
    bool analyzeOperation(int operation, const telmir::MessageRecord& record) override;

private:
    void receiveMessage(const telmir::MessageRecord& record, bool autoReply);
    void receiveTyping(const telmir::MessageRecord& record);
    void receivePictureRequest(const telmir::MessageRecord& record);
    void receiveNotice(const telmir::MessageRecord& record);
    // The sender's record when the sender is known and not blacklisted.
    bool acceptedSender(const QString& sign, ContactRecord& sender) const;
};

// Assist: the assist message, passed on to the engine.
class AssistHandler : public PresenceHandler {
public:
    using PresenceHandler::PresenceHandler;

protected:
    bool analyzeOperation(int operation, const telmir::MessageRecord& record) override;
};

} // namespace telmir
