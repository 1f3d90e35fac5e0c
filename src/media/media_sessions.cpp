/*
 * Owns at most one MediaSession and creates it on the user's request or when the engine reports a
 * contact's media request through the opener registered in the constructor. Both paths open the
 * chat window and check the contact, then refuse while a session exists. request also stops for an
 * offline contact, and openReceiver first refuses when WaitingOffers gives a reason. The session's
 * onClosed leads back to end(), which tells the front end and then destroys it.
 */
#include "media_sessions.h"

#include "codec/message_record.h"
#include "codec/protocol_numbers.h"
#include "core/core_engine.h"
#include "core/event_codes.h"
#include "core/front_end.h"
#include "core/service_registry.h"
#include "core/waiting_offers.h"
#include "store/contact_store.h"

namespace telmir {

MediaSessions::MediaSessions(CoreEngine& core, VideoCapture& capture, Notice notice)
    : core_(core), capture_(capture), notice_(std::move(notice))
{
    core_.setSessionOpener(evMediaRequest, [this](const Event& data) { openReceiver(data.key); });
}

MediaSessions::~MediaSessions()
{
    // The opener is removed before end(), so no new receiver opens during teardown.
    core_.setSessionOpener(evMediaRequest, {});
    end();
}

bool MediaSessions::openChat(const QString& sign)
{
    // The own sign, in any letter case, never opens a chat or a session.
    if (sign.compare(ownSign, Qt::CaseInsensitive) == 0)
        return false;
    if (services.frontEnd)
        services.frontEnd->showChatWindow(sign);
    ContactRecord contact;
    // The chat window is shown even when the contact turns out to be unknown.
    return core_.users().get(sign, contact);
}

bool MediaSessions::request(const QString& sign)
{
    if (!openChat(sign))
        return false;
    if (MediaSession::busy()) {
        notice_(sign, medianotice::Busy);
        return false;
    }
    ContactRecord contact;
    // The result is not checked because openChat just confirmed the contact.
    core_.users().get(sign, contact);
    if (contact.status() == StatusOffline) {
        notice_(sign, medianotice::PeerOffline);
        return false;
    }
    // The session is keyed by the store's userSign, not by the text passed in.
    open(contact.userSign(), true);
    return true;
}

void MediaSessions::openReceiver(const QString& sign)
{
    if (const QString crowded = WaitingOffers::refusal(sign); !crowded.isEmpty()) {
        writeLog(QStringLiteral("Refused a request for video from %1: %2").arg(sign, crowded));
        // The refusal goes straight to the contact; no session or chat window is opened.
        core_.sendToContact(MessageBuilder(Function::Media, Operation::MediaRefuse).set(u"UserSign", ownSign).text(),
                            sign);
        return;
    }
    if (!openChat(sign))
        return;
    if (MediaSession::busy()) {
        notice_(sign, medianotice::BusyAnswered);
        core_.sendToContact(MessageBuilder(Function::Media, Operation::MediaRefuse).set(u"UserSign", ownSign).text(),
                            sign);
        return;
    }
    ContactRecord contact;
    core_.users().get(sign, contact);
    open(contact.userSign(), false);
}

void MediaSessions::open(const QString& sign, bool initiator)
{
    MediaServices context {core_.users(), core_.events(), core_, capture_, ownSign, core_.bindAddress(), notice_};
    session_ = std::make_unique<MediaSession>(context, sign, initiator);
    // Every way a session ends reaches end() through this callback.
    session_->onClosed = [this] { end(); };
    if (onOpened)
        onOpened(*session_);
}

void MediaSessions::end()
{
    // Out of the member first: the front end may call end() again while it lets go of the
    // session's pane.
    std::unique_ptr<MediaSession> ending = std::move(session_);
    // A repeated call finds session_ empty and returns.
    if (!ending)
        return;
    if (onClosed)
        onClosed(*ending);
    // The session is destroyed only after onClosed, so the front end can still read it there.
    ending.reset();
}

} // namespace telmir
