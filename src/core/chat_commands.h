#pragma once
#include "codec/share.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace telmir {

struct HandlerContext;
class CoreSender;

// The chat's side of the message protocol, on whichever stores and send path the caller
// works with (the engine's, or a test's): what the chat window sends and how it reads what
// arrives.

inline constexpr int DefaultChatFontSize = 9;
// Received sizes outside this range are pulled into it: a peer's font size must not make
// the conversation unreadable or blow up the layout.
inline constexpr int SmallestChatFontSize = 6;
inline constexpr int LargestChatFontSize = 72;

// An instant message or automatic reply as the chat shows it.
struct ChatMessage {
    FontFormat font;
    QDateTime time; // the sender's "dt", or the arrival time when that cannot be read
    QString text;
};

// Reads a received instant message or automatic reply; nothing when the record is no
// readable document or a shown field holds elements.
std::optional<ChatMessage> readChatMessage(const QString& record, const QDateTime& arrival);
// "bActive" of a typing notice; false when it is missing or unreadable.
bool typingNoticeActive(const QString& record);

QString typingNoticeRecord(bool active);
void sendTypingNotice(CoreSender& sender, const QString& sign, bool active);

// Sends the user's text to the contact: trimmed, cut to the message limit, one trailing line
// feed removed, with the user's font and the current time; stored as read and outgoing.
// To a contact shown offline or invisible it is not sent but waits in the send path's outbox
// until the contact announces itself. False, with nothing stored or sent, when the text comes
// out empty or the contact's or the own record is missing. The record as sent is returned
// through `sent`, its history handle through `handle`.
bool sendInstantMessage(const HandlerContext& context, const QString& sign, const QString& text,
                        QString* sent = nullptr, std::uint32_t* handle = nullptr);
// Whether a message to a contact in this status waits in the outbox instead of being sent.
bool messageWaitsFor(int status);
// The chat's notice after the user asked to resend to a contact shown offline.
QString waitingForContactNotice();

} // namespace telmir
