#pragma once
#include "core/event_bus.h"
#include "core/handler_context.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>

namespace telmir {

class HistoryRecord;

class ChatSessions;

// The chat with one contact, whichever front end shows it: its mark in the contact's record
// (the message handler stores messages read while it is set), the chat events of the
// contact, the typing notice both ways, sending, and the unread messages shown at opening.
// Made and owned by ChatSessions.
class ChatSession : public QObject {
    Q_OBJECT
public:
    static constexpr int TypingPeriodMs = 3000;
    // A typing mark whose "stopped" notice was lost goes away on its own after this long.
    static constexpr int TypingShownMs = 10000;
    // The input must hold more characters than this before typing is announced.
    static constexpr int TypingThreshold = 2;

    ~ChatSession() override;

    const QString& sign() const { return sign_; }
    // The identifier of this chat, written into the contact's record while it is open.
    std::uint32_t mark() const { return mark_; }
    const HandlerContext& context() const { return context_; }

    // ---- the user's side ----
    // The input now holds `characters` characters: the first change beyond the threshold
    // tells the contact that the user types, once a period; the period's end tells that the
    // user stopped.
    void inputChanged(int characters);
    bool typingSent() const { return typingSent_; }
    int typingPeriod() const { return typingTimer_.interval(); }
    void setTypingPeriod(int milliseconds) { typingTimer_.setInterval(milliseconds); }
    // Sends the text as an instant message (stored read and outgoing); the typing period
    // ends without a "stopped" notice. False when nothing was sent (see sendInstantMessage).
    bool send(const QString& text, QString* sent = nullptr, std::uint32_t* handle = nullptr);
    // Marks the contact's unread messages read and returns them, oldest first.
    QList<HistoryRecord> takeUnread();

    // ---- the contact's side ----
    bool peerTyping() const { return peerTyping_; }
    // Typing notices and received messages set this; so may the front end (a contact that
    // went offline types no more).
    void setPeerTyping(bool typing);
    void setPeerTypingTimeout(int milliseconds) { peerTypingTimer_.setInterval(milliseconds); }

signals:
    // Every chat event for the contact, after the session took what it needs from it.
    void eventArrived(const Event& data);
    void peerTypingChanged(bool typing);

private:
    friend class ChatSessions;
    ChatSession(const HandlerContext& context, const QString& sign, std::uint32_t mark);
    void onEvent(const Event& data);
    void endTypingPeriod();

    HandlerContext context_;
    QString sign_;
    std::uint32_t mark_;
    SubscriptionHandle subscription_;
    bool typingSent_ = false;
    bool peerTyping_ = false;
    QTimer typingTimer_;
    QTimer peerTypingTimer_;
};

// The open chats of a front end, at most one per contact, and the contacts whose messages
// wait because no chat of theirs was open (first come, first shown).
class ChatSessions : public QObject {
    Q_OBJECT
public:
    explicit ChatSessions(const HandlerContext& context, QObject* parent = nullptr);
    ~ChatSessions() override; // closes every chat

    // Opens the chat with the contact, or returns the open one; either way its messages
    // wait no longer. Null for the own sign or a sign missing from the contact store.
    ChatSession* open(const QString& sign);
    ChatSession* find(const QString& sign) const;
    // Clears the contact's mark and frees the session.
    void close(const QString& sign);
    void closeAll();
    int count() const { return int(sessions_.size()); }

    // ---- waiting messages ----
    // Each contact once, in the order of their first waiting message.
    void addWaiting(const QString& sign);
    void removeWaiting(const QString& sign);
    const QStringList& waiting() const { return waiting_; }
    // Contacts deleted meanwhile wait no longer.
    void dropVanished();
    // The contacts whose messages an earlier run stored unread wait too, in the order of their
    // oldest unread message. Returns them with the number of their unread messages.
    QList<std::pair<QString, int>> addStoredUnread();

signals:
    // A chat was opened or brought up.
    void opened(const QString& sign);
    void closed(const QString& sign);
    void waitingChanged();

private:
    std::uint32_t nextMark();

    HandlerContext context_;
    QHash<QString, ChatSession*> sessions_; // by lower-case sign
    QStringList waiting_;
    std::uint32_t lastMark_ = 0;
};

} // namespace telmir
