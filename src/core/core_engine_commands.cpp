// The engine's event handling and the commands the front ends share.
#include "core_engine.h"

#include "codec/share.h"
#include "core/chat_commands.h"
#include "core/event_codes.h"
#include "core/handler_context.h"
#include "core/file_transfer_handler.h"
#include "core/front_end.h"
#include "core/message_handler.h"
#include "core/presence_handler.h"
#include "core/service_registry.h"
#include "core/waiting_offers.h"
#include "store/history_store.h"
#include "store/contact_store.h"
#include "store/image_cache.h"
#include "store/outbox.h"
#include "core/presence_watch.h"
#include "core/picture_server.h"
#include "store/picture_grants.h"
#include "store/user_settings.h"

#include <QDir>
#include <QFileInfo>

namespace telmir {

void CoreEngine::makeUserFolders()
{
    ensureFolder(userFolder());
    ensureFolder(userImagesFolder());
}

bool CoreEngine::loadUserData(QString* error)
{
    // Folders exist before anything is loaded; the user's settings come before the stores.
    makeUserFolders();
    loadUserSettings();
    // Each store is cleared before loading, so a second load replaces its contents instead of
    // merging.
    users_->clear();
    users_->load();
    images_->loadCache();
    chats_->clear();
    chats_->load();
    // The outbox and the picture grants are built from the loaded history, so they load after it.
    outbox_->load(*chats_);
    grants_->load(*chats_);
    // Handlers see the own sign and settings just loaded.
    publishSettings();
    // A store kept aside starts afresh; one that cannot be read or moved aside stops the start,
    // or the user would run with no identity and lose whatever is written next.
    for (const auto& [attached, file] : {std::pair {users_->attached(), ContactStore::fileName()},
                                         std::pair {chats_->attached(), HistoryStore::fileName()}}) {
        if (!attached) {
            if (error)
                *error = QStringLiteral("%1 cannot be read.").arg(QDir::toNativeSeparators(file));
            return false;
        }
    }
    return true;
}

void CoreEngine::saveUserData()
{
    users_->save();
    chats_->save();
    saveUserSettings();
}

void CoreEngine::changeOwnStatus(int status)
{
    // modify is true when the own record exists; the status change is then announced, even when
    // the status was already that value.
    if (users_->modify(values_.get()->ownSign, [status](ContactRecord& own) { own.setStatus(status); }))
        announceStatus(telmir::Operation::StatusChange);
}

bool CoreEngine::changeOwnProfile(const std::function<bool(ContactRecord&)>& change)
{
    const QString sign = values_.get()->ownSign;
    bool changed = false;
    const bool found = users_->modify(sign, [&](ContactRecord& own) {
        changed = change(own);
        // The time is stamped inside modify, under the store's lock, and only when `change`
        // reports a change.
        if (changed)
            own.setLastDt(QDateTime::currentDateTime());
    });
    if (!found || !changed)
        return false;
    // A copy read after the change is what is posted and sent.
    ContactRecord own;
    if (!users_->get(sign, own))
        return false;
    events_->postToMain(evContactChanged, own.userSign());
    // The record carries the sign and the information bytes under the field names as they stand.
    sendToAllContacts(MessageBuilder(Function::FriendInfo, Operation::InfoAnswer)
                          .set(u"UserSign", own.userSign())
                          .setStream(u"FirendInfor", own.friendInfoBytes())
                          .text());
    return true;
}

bool CoreEngine::sendChatMessage(const QString& sign, const QString& text, QString* sent, std::uint32_t* handle)
{
    return sendInstantMessage(handlerContext(), sign, text, sent, handle);
}

int CoreEngine::sendWaitingMessages(const QString& sign)
{
    // Entries whose conversation was cleared are removed before taking.
    outbox_->dropVanished(*chats_); // a cleared conversation sends nothing
    // take removes the contact's entries from the outbox, so each is queued once.
    const QList<Outbox::Entry> waiting = outbox_->take(sign);
    for (const Outbox::Entry& entry : waiting)
        queueToContact(entry.record, entry.sign);
    if (!waiting.isEmpty()) {
        writeLog(QStringLiteral("%1 waiting message(s) sent to %2").arg(waiting.size()).arg(sign));
        // The event carries the sign and the number of messages sent, e.g. "3".
        events_->postToAll(evOutboxChanged, waiting.front().sign, QString::number(waiting.size()));
    }
    return int(waiting.size());
}

CoreEngine::ResendResult CoreEngine::resendWaitingMessages(const QString& sign)
{
    outbox_->dropVanished(*chats_);
    if (outbox_->waitingFor(sign).isEmpty())
        return ResendResult::NothingWaits;
    ContactRecord contact;
    ContactRecord own;
    if (!users_->get(sign, contact) || !users_->get(values_.get()->ownSign, own))
        return ResendResult::NothingWaits;
    // A contact whose status does not make messages wait gets them at once.
    if (!messageWaitsFor(contact.status())) {
        sendWaitingMessages(contact.userSign());
        return ResendResult::Sent;
    }
    // Only this contact gets the online announcement; its answer raises evContactAnnounced, which
    // doCoreEvent turns into sendWaitingMessages.
    queueToContact(presenceRecord(telmir::Operation::Online, own), contact.userSign());
    return ResendResult::AskedContact;
}

void CoreEngine::startPresenceWatch()
{
    presenceWatch_ = std::make_unique<PresenceWatch>(
        *users_, [this] { return values_.get()->ownSign; },
        [this](const QString& sign) {
            // The probe is an information request carrying the own sign, queued like any other
            // record to the contact.
            queueToContact(MessageBuilder(Function::FriendInfo, Operation::InfoRequest)
                               .set(u"UserSign", values_.get()->ownSign)
                               .text(),
                           sign);
        },
        [this](const QString& sign) {
            writeLog(QStringLiteral("%1 answered nothing to %2 probes; it is taken for offline")
                         .arg(sign)
                         .arg(PresenceWatch::MissedLimit));
            // Called after MissedLimit unanswered probes.
            takeContactOffline(handlerContext(), sign);
        });
    // Tests shorten the period; users always have the default.
    bool number = false;
    const int testPeriod = qEnvironmentVariableIntValue("TELMIR_TEST_PROBE_PERIOD_MS", &number);
    // A missing, non-numeric or non-positive value keeps the default period.
    if (number && testPeriod > 0)
        presenceWatch_->setPeriod(std::chrono::milliseconds(testPeriod));
    presenceWatch_->rescan();
}

void CoreEngine::sendTypingNotice(const QString& sign, bool active) { telmir::sendTypingNotice(*this, sign, active); }

void CoreEngine::showNotice(const QString& sign, const QString& text)
{
    ContactRecord contact;
    // Nothing is posted when the contact is unknown or has no chat window open.
    if (users_->get(sign, contact) && contact.chatWindow() != 0)
        events_->postToChat(evChatNotice, contact.userSign(), text);
}

void CoreEngine::playAlert(const QString& file)
{
    // The sound plays only when sounds are allowed, a front end is registered and the named file
    // exists.
    if (settings.allowPlaywave && services.frontEnd && !file.isEmpty() && QFileInfo::exists(file))
        services.frontEnd->playSound(file);
}

void CoreEngine::doCoreEvent(const Event& data)
{
    switch (data.code) {
    case evChatMessage:
        playAlert(settings.clientMsgWave);
        showReceivedMessage(data);
        break;
    case evNotice:
        // An empty key marks a peer's notice, which plays the system sound; the hint is shown in
        // either case.
        if (data.key.isEmpty())
            playAlert(settings.systemMsgWave); // a peer's notice text, not an online hint
        if (services.frontEnd)
            services.frontEnd->showHint(data.key, data.text);
        break;
    case evContactOnline:
        playAlert(settings.newFirendWave);
        break;
    case evPictureRequest:
        if (pictureServer_)
            pictureServer_->serve(data.text);
        break;
    case evContactAnnounced:
        sendWaitingMessages(data.key);
        break;
    case evContactHeard:
        if (presenceWatch_)
            presenceWatch_->heard(data.key);
        break;
    case evContactChanged:
        if (presenceWatch_)
            presenceWatch_->contactChanged(data.key);
        break;
    case evFileOffer:
        // A non-empty refusal from WaitingOffers refuses the offer with that text; otherwise a
        // front end opens it when the key is set.
        if (const QString crowded = WaitingOffers::refusal(data.key); !crowded.isEmpty())
            refuseFileOffer(*this, values_.get()->ownSign, MessageRecord::fromText(data.text), crowded);
        else if (services.frontEnd && !data.key.isEmpty())
            services.frontEnd->openFileOffer(data.key, data.text);
        break;
    case evRemoteRequest:
        if (services.frontEnd)
            services.frontEnd->openRemoteAssistantPane(data.key);
        break;
    default:
        // Codes not handled above go to a session opener registered for that code, if any.
        if (const auto opener = sessionOpeners_.find(data.code); opener != sessionOpeners_.end())
            opener->second(data);
        break;
    }
}

void CoreEngine::showReceivedMessage(const Event& data)
{
    ContactRecord sender;
    // Deleted since: the message stays in the history.
    if (!users_->get(data.key, sender))
        return; // deleted since: the message stays in the history
    const QString sign = sender.userSign();
    const std::uint32_t handle = data.messageHandle;
    if (sender.chatWindow() != 0) {
        // stored read: show it. stored unread: show it unless the chat, opening meanwhile,
        // showed it already with the other unread messages.
        if (data.messageRead || handle == 0 || chats_->setRead(handle, true))
            events_->postToChat(evChatMessage, sign, data.text);
        return;
    }
    // Its chat closed before it could be shown: it waits unread like any other.
    if (data.messageRead && handle != 0)
        chats_->setRead(handle, false);
    // The newmsgpopup setting opens the chat; otherwise the main window is told a message waits.
    if (settings.newmsgpopup && services.frontEnd)
        services.frontEnd->showChatWindow(sign);
    else
        events_->postToMain(evMessageWaiting, sign, data.text);
}

} // namespace telmir
