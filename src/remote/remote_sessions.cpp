/*
 * Keeps one RemoteSession per contact sign, each with its own tcRemote subscription for that sign.
 * One more subscription to all events handles clipboard changes and the stop key. request() and
 * offered() judge whether a session may start; open() then builds it and routes its hooks to the
 * owner's hooks, tagged with the sign. close() takes a session out of the map before destroying
 * it. X11SharedDesktop creates the screen source and input injector only when a requester needs
 * them, and sharingChanged is emitted whenever the existence of a running requester session flips.
 */
#include "remote_sessions.h"

#include "codec/message_record.h"
#include "codec/share.h"
#include "core/core_sender.h"
#include "core/event_codes.h"
#include "core/waiting_offers.h"
#include "remote/remote_session.h"
#include "remote/screen_source.h"
#include "remote/x11_input_injector.h"
#include "store/contact_store.h"

#include <QTimer>

namespace telmir {

namespace {

// The source and injector are created on first need and then kept for the desktop's lifetime, used
// by each later requester session.
class X11SharedDesktop : public SharedDesktop {
public:
    // Only asks; opens nothing.
    bool available() const override { return ScreenSource::available(); }
    ScreenShare* screen() override
    {
        make();
        return source_.get();
    }
    InputInjector* input() override
    {
        make();
        return injector_.get();
    }
    void deliverUpdates(RemoteSession& session) override
    {
        make();
        RemoteSession* target = &session;
        // With the session as context object, Qt drops this connection when the session is
        // destroyed.
        QObject::connect(source_.get(), &ScreenSource::updateReady, target,
                         [target](const QByteArray& jpeg, const ScreenRect& rect) { target->sendUpdate(jpeg, rect); });
    }

private:
    // Only a computer that shares its screen opens the display.
    void make()
    {
        if (source_)
            return;
        source_ = std::make_unique<ScreenSource>();
        injector_ = std::make_unique<X11InputInjector>();
        // If the input device cannot be opened, input() returns null and the session injects
        // nothing.
        if (!injector_->open())
            injector_.reset();
    }
    std::unique_ptr<ScreenSource> source_;
    std::unique_ptr<X11InputInjector> injector_;
};

} // namespace

std::unique_ptr<SharedDesktop> makeX11SharedDesktop() { return std::make_unique<X11SharedDesktop>(); }

RemoteSessions::RemoteSessions(Context context, Hooks hooks, std::unique_ptr<SharedDesktop> desktop)
    : context_(std::move(context)), hooks_(std::move(hooks)), desktop_(std::move(desktop))
{
    allSubscription_ = context_.events.subscribe(tcAll, {}, [this](const Event& data) { onEvent(data); });
}

RemoteSessions::~RemoteSessions()
{
    context_.events.unsubscribe(allSubscription_);
    // close() erases the entry, so the loop ends; each destroyed session tells its peer unless the
    // session ended there.
    while (!sessions_.empty())
        close(sessions_.begin()->first);
}

void RemoteSessions::onEvent(const Event& data)
{
    // A contact's change (10001, to every class) reaches each session through its own
    // subscription already.
    switch (data.code) {
    case evClipboardChanged:
        // The text is fetched once and offered to each session; sessions that are not running
        // ignore it.
        if (hooks_.clipboardText) {
            const QString text = hooks_.clipboardText();
            for (auto& [sign, entry] : sessions_)
                entry.session->clipboardChanged(text);
        }
        break;
    // The stop key closes the session that shares this screen, if any.
    case evRemoteStopKey:
        stopSharing();
        break;
    default:
        break;
    }
}

RemoteSession* RemoteSessions::find(const QString& sign) const
{
    const auto found = sessions_.find(sign);
    return found == sessions_.end() ? nullptr : found->second.session.get();
}

RemoteSession* RemoteSessions::sharing() const
{
    // Only a running requester counts; one still waiting does not.
    for (const auto& [sign, entry] : sessions_)
        if (entry.session->requester() && entry.session->running())
            return entry.session.get();
    return nullptr;
}

RemoteVerdict RemoteSessions::request(const QString& sign)
{
    // The owner can veto by refusing to open the chat.
    if (hooks_.openChat && !hooks_.openChat(sign))
        return RemoteVerdict::Ignore;
    // A request still waiting counts as sharing: this screen goes to one session only.
    bool requesting = false;
    // Any requester session counts here, waiting or running.
    for (const auto& [key, entry] : sessions_)
        requesting = requesting || entry.session->requester();
    const RemoteVerdict verdict = judgeAssistanceRequest(context_.users, context_.ownSign, sign,
                                                         RemoteSession::sharingActive() || requesting,
                                                         desktop_ && desktop_->available());
    ContactRecord contact;
    // The contact must still be known to open a session or show a notice.
    if (verdict == RemoteVerdict::Ignore || !context_.users.get(sign, contact))
        return RemoteVerdict::Ignore;
    // Only Start opens a session; other verdicts just show their notice.
    if (verdict == RemoteVerdict::Start)
        open(contact.userSign(), true);
    else if (hooks_.notice)
        hooks_.notice(contact.userSign(), remoteVerdictNotice(verdict, false));
    return verdict;
}

RemoteVerdict RemoteSessions::offered(const QString& sign)
{
    ContactRecord contact;
    // The crowd check applies only to known contacts without a session yet.
    if (!find(sign) && context_.users.get(sign, contact)) {
        // A flood of requests must not pile up sessions (nor chat windows): beyond the limits
        // they are refused.
        if (const QString crowded = WaitingOffers::refusal(contact.userSign()); !crowded.isEmpty()) {
            writeLog(
                QStringLiteral("Refused a request for remote assistance from %1: %2").arg(contact.userSign(), crowded));
            // Refused at once, with no chat window or session opened.
            context_.sender.sendToContact(MessageBuilder(Function::RemoteAssistance, Operation::RemoteRefuse)
                                              .set(u"UserSign", context_.ownSign)
                                              .text(),
                                          contact.userSign());
            return RemoteVerdict::Busy;
        }
    }
    if (hooks_.openChat && !hooks_.openChat(sign))
        return RemoteVerdict::Ignore;
    const RemoteVerdict verdict = judgeAssistanceOffer(context_.users, context_.ownSign, sign,
                                                       RemoteSession::sharingActive());
    if (verdict == RemoteVerdict::Ignore || !context_.users.get(sign, contact))
        return RemoteVerdict::Ignore;
    // Already sharing: the user is told and the peer refused.
    if (verdict == RemoteVerdict::Busy) {
        if (hooks_.notice)
            hooks_.notice(contact.userSign(), remoteVerdictNotice(verdict, true));
        context_.sender.sendToContact(MessageBuilder(Function::RemoteAssistance, Operation::RemoteRefuse)
                                          .set(u"UserSign", context_.ownSign)
                                          .text(),
                                      contact.userSign());
    } else if (verdict == RemoteVerdict::Start) {
        open(contact.userSign(), false);
    }
    return verdict;
}

RemoteSession* RemoteSessions::open(const QString& sign, bool requester)
{
    // One session per sign: a repeated open returns the existing one.
    if (RemoteSession* existing = find(sign))
        return existing;
    RemoteSession::Hooks hooks;
    hooks.notice = [this, sign](const QString& text) {
        if (hooks_.notice)
            hooks_.notice(sign, text);
    };
    // Without the owner's hook, the close is deferred to the event loop so the session is not
    // destroyed inside its own call.
    hooks.closePage = [this, sign] {
        if (hooks_.closePage)
            hooks_.closePage(sign);
        else
            QTimer::singleShot(0, this, [this, sign] { close(sign); });
    };
    hooks.setClipboard = [this, sign](const QString& text) {
        if (hooks_.setClipboard)
            hooks_.setClipboard(sign, text);
    };
    // Only a requester gets the desktop objects, and asking for them creates them.
    ScreenShare* screen = requester && desktop_ ? desktop_->screen() : nullptr;
    InputInjector* input = requester && desktop_ ? desktop_->input() : nullptr;
    Entry& entry = sessions_[sign];
    entry.session = std::make_unique<RemoteSession>(context_.users, context_.sender, context_.ownSign, sign, requester,
                                                    context_.bindAddress, hooks, screen, input);
    RemoteSession* session = entry.session.get();
    // The raw pointer is valid because close() unsubscribes before destroying the session.
    entry.subscription = context_.events.subscribe(tcRemote, sign,
                                                   [session](const Event& data) { session->handleEvent(data); });
    if (requester && desktop_)
        desktop_->deliverUpdates(*session);
    connect(session, &RemoteSession::stateChanged, this, &RemoteSessions::checkSharing);
    if (hooks_.opened)
        hooks_.opened(*session);
    // A session that cannot begin is closed again, after the opened hook has already seen it.
    if (!session->begin()) {
        close(sign);
        return nullptr;
    }
    return session;
}

void RemoteSessions::close(const QString& peer)
{
    const QString sign = peer; // `peer` may be the session's own member, gone below
    const auto found = sessions_.find(sign);
    if (found == sessions_.end())
        return;
    // Unsubscribed first, so no event reaches the session while it is destroyed.
    context_.events.unsubscribe(found->second.subscription);
    // Out of the map first: the front end may ask to close it again while it lets go.
    std::unique_ptr<RemoteSession> session = std::move(found->second.session);
    sessions_.erase(found);
    // Disconnected so the Ended state emitted during destruction does not reach checkSharing;
    // checkSharing is called once afterwards instead.
    session->disconnect(this);
    if (hooks_.closing)
        hooks_.closing(*session);
    session.reset(); // tells the peer unless it ended there
    if (hooks_.closed)
        hooks_.closed(sign);
    checkSharing();
}

bool RemoteSessions::stopSharing()
{
    RemoteSession* session = sharing();
    if (!session)
        return false;
    close(session->peerSign());
    return true;
}

void RemoteSessions::checkSharing()
{
    const bool shared = sharing() != nullptr;
    // Emits only when the answer changes.
    if (shared == shared_)
        return;
    shared_ = shared;
    emit sharingChanged(shared);
}

} // namespace telmir
