#include "console_remote.h"

#include "app/console_frontend.h"
#include "codec/message_record.h"
#include "codec/share.h"
#include "core/core_engine.h"
#include "core/event_codes.h"
#include "remote/input_mapping.h"
#include "remote/remote_admission.h"
#include "remote/remote_session.h"
#include "remote/screen_source.h"
#include "remote/x11_input_injector.h"
#include "store/contact_store.h"

#include <QTimer>

namespace telmir {

namespace {

void print(const QString& line) { ConsoleFrontEnd::print(line); }

} // namespace

ConsoleRemote::ConsoleRemote(CoreEngine& core, const AddCommand& addCommand, FindContact findContact)
    : core_(core), findContact_(std::move(findContact))
{
    addCommand("/assist", "<contact>", "ask a contact for remote assistance (shares this display)",
               [this](const QStringList& arguments, const QString&) {
                   ContactRecord contact;
                   if (findContact_(arguments.value(0), contact))
                       request(contact.userSign());
               });
    addCommand("/accept", "[contact]", "accept a request for remote assistance",
               [this](const QStringList& a, const QString&) {
                   if (Entry* entry = pick(a, true))
                       entry->session->accept();
               });
    addCommand("/refuse", "[contact]", "refuse a request for remote assistance",
               [this](const QStringList& a, const QString&) {
                   if (Entry* entry = pick(a, true))
                       close(entry->session->peerSign());
               });
    addCommand("/stop", "[contact]", "end a remote-assistance session", [this](const QStringList& a, const QString&) {
        if (Entry* entry = pick(a, false))
            close(entry->session->peerSign());
    });
    addCommand(
        "/screen", "<file.png>", "save the remote screen as it is now", [this](const QStringList& a, const QString&) {
            Entry* entry = pick({}, true);
            if (!entry || a.isEmpty())
                return;
            if (entry->picture.save(a.value(0)))
                print(QStringLiteral("Saved the remote screen (%1 updates) to %2").arg(entry->updates).arg(a.value(0)));
            else
                print(QStringLiteral("The remote screen could not be saved to %1").arg(a.value(0)));
        });
    addCommand("/key", "<keys>", "type keys on the remote screen ({enter} {tab} {esc} {backspace} too)",
               [this](const QStringList&, const QString& rest) {
                   if (Entry* entry = pick({}, true))
                       typeKeys(*entry->session, rest);
               });
    addCommand("/click", "<x> <y> [right]", "click on the remote screen", [this](const QStringList& a, const QString&) {
        Entry* entry = pick({}, true);
        bool okX = false;
        bool okY = false;
        const int x = a.value(0).toInt(&okX);
        const int y = a.value(1).toInt(&okY);
        if (!entry || !okX || !okY)
            return;
        const bool right = a.value(2).compare(QLatin1String("right"), Qt::CaseInsensitive) == 0;
        entry->session->sendControl(mouseRecord(MouseMove, 0, x, y));
        entry->session->sendControl(mouseRecord(right ? MouseRightDown : MouseLeftDown, 0, x, y));
        entry->session->sendControl(mouseRecord(right ? MouseRightUp : MouseLeftUp, 0, x, y));
    });
    addCommand("/clip", "<text>", "put text on the clipboard (it reaches the remote side)",
               [this](const QStringList&, const QString& rest) {
                   if (Entry* entry = pick({}, false))
                       entry->session->clipboardChanged(rest);
               });
    allSubscription_ = core_.events().subscribe(tcAll, {}, [this](const Event& data) {
        if (data.code != evContactChanged)
            return;
        const auto found = sessions_.find(data.key);
        if (found != sessions_.end())
            found->second.session->handleEvent(data);
    });
}

ConsoleRemote::~ConsoleRemote()
{
    core_.events().unsubscribe(allSubscription_);
    while (!sessions_.empty())
        close(sessions_.begin()->first);
}

QString ConsoleRemote::name(const QString& sign) const
{
    ContactRecord contact;
    if (core_.users().get(sign, contact) && !contact.nickName().isEmpty())
        return contact.nickName();
    return sign.left(8);
}

void ConsoleRemote::request(const QString& sign)
{
    bool requesting = false;
    for (const auto& [key, entry] : sessions_)
        requesting = requesting || entry.session->requester();
    const RemoteVerdict verdict = judgeAssistanceRequest(
        core_.users(), ownSign, sign, RemoteSession::sharingActive() || requesting, ScreenSource::available());
    if (verdict == RemoteVerdict::Start)
        open(sign, true);
    else if (verdict != RemoteVerdict::Ignore)
        print(QStringLiteral("[remote %1] %2").arg(name(sign), remoteVerdictNotice(verdict, false)));
}

void ConsoleRemote::offered(const QString& sign)
{
    const RemoteVerdict verdict = judgeAssistanceOffer(core_.users(), ownSign, sign, RemoteSession::sharingActive());
    if (verdict == RemoteVerdict::Busy) {
        print(QStringLiteral("[remote %1] %2").arg(name(sign), remoteVerdictNotice(verdict, true)));
        core_.sendToContact(
            MessageBuilder(Function::RemoteAssistance, Operation::RemoteRefuse).set(u"UserSign", ownSign).text(), sign);
        return;
    }
    if (verdict == RemoteVerdict::Start && !sessions_.count(sign)) {
        open(sign, false);
        print(QStringLiteral("%1 asks for remote assistance: /accept or /refuse").arg(name(sign)));
    }
}

void ConsoleRemote::open(const QString& sign, bool requester)
{
    if (sessions_.count(sign))
        return;
    ContactRecord contact;
    if (!core_.users().get(sign, contact))
        return;
    const QString key = contact.userSign();
    if (requester && !source_) {
        source_ = std::make_unique<ScreenSource>();
        injector_ = std::make_unique<X11InputInjector>();
        if (!injector_->open())
            injector_.reset();
    }
    RemoteSession::Hooks hooks;
    hooks.notice = [this, key](const QString& text) { print(QStringLiteral("[remote %1] %2").arg(name(key), text)); };
    hooks.closePage = [this, key] { QTimer::singleShot(0, this, [this, key] { close(key); }); };
    hooks.setClipboard = [this, key](const QString& text) {
        print(QStringLiteral("[remote %1] clipboard: %2").arg(name(key), text));
    };
    Entry& entry = sessions_[key];
    entry.session = std::make_unique<RemoteSession>(core_.users(), core_, ownSign, key, requester, localAddress, hooks,
                                                    requester ? source_.get() : nullptr,
                                                    requester ? injector_.get() : nullptr);
    RemoteSession* session = entry.session.get();
    entry.subscription = core_.events().subscribe(tcRemote, key,
                                                  [session](const Event& data) { session->handleEvent(data); });
    if (requester)
        connect(source_.get(), &ScreenSource::updateReady, session,
                [session](const QByteArray& jpeg, const ScreenRect& rect) { session->sendUpdate(jpeg, rect); });
    connect(session, &RemoteSession::viewerOpened, this, [this, key](const ScreenRect& screen) {
        sessions_[key].picture.reset(screen);
        print(QStringLiteral("Remote screen of %1: %2x%3").arg(name(key)).arg(screen.width()).arg(screen.height()));
    });
    connect(session, &RemoteSession::updateReceived, this,
            [this, key](const QByteArray& jpeg, const ScreenUpdate& update) {
                Entry& target = sessions_[key];
                if (target.picture.apply(jpeg, update.rect) && ++target.updates == 1)
                    print(QStringLiteral("First screen update from %1").arg(name(key)));
            });
    connect(session, &RemoteSession::stateChanged, this, [this, key, session] {
        if (session->state() == RemoteSession::State::Running)
            print(QStringLiteral("Remote assistance with %1 is running").arg(name(key)));
    });
    newest_ = key;
    if (!session->begin())
        close(key);
    else if (requester)
        print(QStringLiteral("Asked %1 for remote assistance").arg(name(key)));
}

void ConsoleRemote::close(const QString& sign)
{
    const auto found = sessions_.find(sign);
    if (found == sessions_.end())
        return;
    core_.events().unsubscribe(found->second.subscription);
    std::unique_ptr<RemoteSession> session = std::move(found->second.session);
    sessions_.erase(found);
    session.reset(); // tells the peer unless it ended there
    print(QStringLiteral("Remote assistance with %1 ended").arg(name(sign)));
}

bool ConsoleRemote::takes(const QStringList& arguments) const
{
    bool number = false; // a number names a file transfer
    arguments.value(0).toInt(&number);
    return !sessions_.empty() && !number;
}

ConsoleRemote::Entry* ConsoleRemote::pick(const QStringList& arguments, bool assistantOnly)
{
    QString key = newest_;
    if (!arguments.isEmpty()) {
        ContactRecord contact;
        if (!findContact_(arguments.value(0), contact))
            return nullptr;
        key = contact.userSign();
    }
    const auto found = sessions_.find(key);
    if (found == sessions_.end() || (assistantOnly && found->second.session->requester())) {
        print(QStringLiteral("No such remote-assistance session."));
        return nullptr;
    }
    return &found->second;
}

void ConsoleRemote::typeKeys(RemoteSession& session, const QString& keys)
{
    static const std::map<QString, int> named = {
        {"enter", 0x0D}, {"tab", 0x09}, {"esc", 0x1B}, {"backspace", 0x08}, {"space", 0x20}};
    const auto press = [&](int key, bool shift) {
        if (shift)
            session.sendControl(keyboardRecord(0x10, true));
        session.sendControl(keyboardRecord(key, true));
        session.sendControl(keyboardRecord(key, false));
        if (shift)
            session.sendControl(keyboardRecord(0x10, false));
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        if (c == QLatin1Char('{')) {
            const qsizetype end = keys.indexOf(QLatin1Char('}'), i);
            const auto found = end > i ? named.find(keys.mid(i + 1, end - i - 1).toLower()) : named.end();
            if (found != named.end()) {
                press(found->second, false);
                i = end;
                continue;
            }
        }
        if (c.isLetter() && c.unicode() < 128)
            press(c.toUpper().unicode(), c.isUpper());
        else if (c.isDigit() && c.unicode() < 128)
            press(c.unicode(), false);
        else if (c == QLatin1Char(' '))
            press(0x20, false);
    }
}

} // namespace telmir
