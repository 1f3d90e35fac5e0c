/*
 * Keeps one ChatSession per open chat and the list of contacts whose messages wait. A session
 * writes its mark into the contact's record when made and clears it when destroyed. It subscribes
 * to the contact's chat events and runs two single-shot timers: one bounds the user's typing
 * period, the other ends the shown peer typing mark. ChatSessions owns the sessions by lower-case
 * sign and hands out nonzero marks that no open session holds.
 */
#include "chat_session.h"

#include "codec/share.h"
#include "core/chat_commands.h"
#include "core/event_codes.h"
#include "core/handler_values.h"
#include "store/history_store.h"
#include "store/contact_store.h"

namespace telmir {

namespace {

QString key(const QString& sign) { return sign.toLower(); }

bool sameSign(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

// ---- one chat ----

ChatSession::ChatSession(const HandlerContext& context, const QString& sign, std::uint32_t mark)
    : context_(context), sign_(sign), mark_(mark)
{
    typingTimer_.setSingleShot(true);
    typingTimer_.setInterval(TypingPeriodMs);
    // After the period, endTypingPeriod tells the contact that the user stopped and lets
    // inputChanged announce typing again.
    connect(&typingTimer_, &QTimer::timeout, this, &ChatSession::endTypingPeriod);
    peerTypingTimer_.setSingleShot(true);
    peerTypingTimer_.setInterval(TypingShownMs);
    connect(&peerTypingTimer_, &QTimer::timeout, this, [this] { setPeerTyping(false); });

    context_.users.modify(sign_, [mark](ContactRecord& contact) { contact.setChatWindow(mark); });
    subscription_ = context_.events.subscribe(tcChat, sign_, [this](const Event& data) { onEvent(data); });
}

ChatSession::~ChatSession()
{
    typingTimer_.stop();
    context_.events.unsubscribe(subscription_);
    // Only this chat's own mark goes: another chat may have marked the record since.
    const std::uint32_t mark = mark_;
    context_.users.modify(sign_, [mark](ContactRecord& contact) {
        if (contact.chatWindow() == mark)
            contact.setChatWindow(0);
    });
}

void ChatSession::onEvent(const Event& data)
{
    // A received message ends the peer's typing mark, since what was typed has arrived. Every
    // event is then passed on unchanged.
    if (data.code == evTyping)
        setPeerTyping(typingNoticeActive(data.text));
    else if (data.code == evChatMessage)
        setPeerTyping(false);
    emit eventArrived(data);
}

void ChatSession::inputChanged(int characters)
{
    // Once the notice is out, further changes send nothing until the period ends or a send resets
    // typingSent_. With a threshold of 2, the third character triggers it.
    if (typingSent_ || characters <= TypingThreshold)
        return;
    typingSent_ = true;
    typingTimer_.start();
    sendTypingNotice(context_.sender, sign_, true);
}

void ChatSession::endTypingPeriod()
{
    typingSent_ = false;
    typingTimer_.stop();
    sendTypingNotice(context_.sender, sign_, false);
}

bool ChatSession::send(const QString& text, QString* sent, std::uint32_t* handle)
{
    typingSent_ = false;
    typingTimer_.stop();
    return sendInstantMessage(context_, sign_, text, sent, handle);
}

QList<HistoryRecord> ChatSession::takeUnread() { return context_.chats.markReadFrom(sign_); }

void ChatSession::setPeerTyping(bool typing)
{
    // Each typing notice restarts the timeout, so a contact who keeps typing stays marked. The
    // signal fires only on a real change.
    if (typing)
        peerTypingTimer_.start();
    else
        peerTypingTimer_.stop();
    if (typing == peerTyping_)
        return;
    peerTyping_ = typing;
    emit peerTypingChanged(typing);
}

// ---- the open chats ----

ChatSessions::ChatSessions(const HandlerContext& context, QObject* parent) : QObject(parent), context_(context) { }

ChatSessions::~ChatSessions() { closeAll(); }

std::uint32_t ChatSessions::nextMark()
{
    auto inUse = [this](std::uint32_t mark) {
        for (const ChatSession* session : std::as_const(sessions_))
            if (session->mark() == mark)
                return true;
        return false;
    };
    // Counts up to a nonzero mark that no open session holds. When the counter wraps past its
    // largest value to 0, it moves on to 1.
    do
        ++lastMark_;
    while (lastMark_ == 0 || inUse(lastMark_));
    return lastMark_;
}

ChatSession* ChatSessions::open(const QString& sign)
{
    const QString own = context_.values.get()->ownSign;
    if (sign.trimmed().isEmpty() || sameSign(sign, own) || !context_.users.exists(sign))
        return nullptr;
    ChatSession* session = find(sign);
    if (!session) {
        ContactRecord contact;
        context_.users.get(sign, contact);
        // Lookup and the own-sign test ignore letter case. The session takes the store's spelling
        // of the sign, not the caller's.
        session = new ChatSession(context_, contact.userSign(), nextMark());
        sessions_.insert(key(sign), session);
    }
    removeWaiting(sign); // its messages show in the chat now
    emit opened(session->sign());
    return session;
}

ChatSession* ChatSessions::find(const QString& sign) const { return sessions_.value(key(sign), nullptr); }

void ChatSessions::close(const QString& sign)
{
    // The session is removed from the hash before it is deleted, so find never returns a freed
    // session while the closed signal runs.
    ChatSession* session = sessions_.take(key(sign));
    if (!session)
        return;
    const QString closedSign = session->sign();
    delete session;
    emit closed(closedSign);
}

void ChatSessions::closeAll()
{
    const QStringList keys = sessions_.keys();
    for (const QString& key : keys)
        close(key);
}

void ChatSessions::addWaiting(const QString& sign)
{
    // A case-insensitive linear search keeps each contact once, in first-arrival order. A
    // duplicate emits nothing.
    for (const QString& waiting : std::as_const(waiting_))
        if (sameSign(waiting, sign))
            return;
    waiting_.append(sign);
    emit waitingChanged();
}

void ChatSessions::removeWaiting(const QString& sign)
{
    if (waiting_.removeIf([&](const QString& waiting) { return sameSign(waiting, sign); }) > 0)
        emit waitingChanged();
}

QList<std::pair<QString, int>> ChatSessions::addStoredUnread()
{
    const QString own = context_.values.get()->ownSign;
    QList<std::pair<QString, int>> added;
    for (const auto& [sign, count] : context_.chats.unreadSenders()) {
        // Skipped are the own sign, contacts gone from the store, and contacts whose chat is
        // already open and shows their messages.
        if (sameSign(sign, own) || !context_.users.exists(sign) || find(sign))
            continue;
        ContactRecord contact;
        context_.users.get(sign, contact);
        addWaiting(contact.userSign());
        added.append({contact.userSign(), count});
    }
    return added;
}

void ChatSessions::dropVanished()
{
    if (waiting_.removeIf([this](const QString& waiting) { return !context_.users.exists(waiting); }) > 0)
        emit waitingChanged();
}

} // namespace telmir
