/*
 * Runs remote assistance in the console on top of RemoteSessions. The constructor routes the
 * sessions' hooks to printed lines and to two pieces of state: open_, the signs of the open
 * sessions, and views_, the assistant's copy of each remote screen. It then registers its commands
 * through the front end's addCommand. opened connects each new session's signals so that screen
 * updates reach views_ and the session becomes the default target. pick resolves which session a
 * command means. offered is called when a contact asks.
 */
#include "console_remote.h"

#include "app/console_frontend.h"
#include "codec/share.h"
#include "core/core_engine.h"
#include "remote/input_mapping.h"
#include "remote/remote_session.h"
#include "remote/remote_sessions.h"
#include "store/contact_store.h"

namespace telmir {

namespace {

// Lets the code in this file call print unqualified, sending lines through the front end's
// printer.
void print(const QString& line) { ConsoleFrontEnd::print(line); }

} // namespace

ConsoleRemote::ConsoleRemote(CoreEngine& core, const AddCommand& addCommand, FindContact findContact)
    : core_(core), findContact_(std::move(findContact))
{
    RemoteSessions::Hooks hooks;
    hooks.notice = [this](const QString& sign, const QString& text) {
        print(QStringLiteral("[remote %1] %2").arg(name(sign), ConsoleFrontEnd::oneLine(text)));
    };
    hooks.setClipboard = [this](const QString& sign, const QString& text) {
        // The peer's clipboard text is printed, not placed on any clipboard.
        print(QStringLiteral("[remote %1] clipboard: %2").arg(name(sign), text));
    };
    hooks.opened = [this](RemoteSession& session) {
        open_.append(session.peerSign());
        opened(session);
    };
    hooks.closed = [this](const QString& sign) {
        // The sign is matched case-insensitively in open_, while views_ is erased by the exact
        // key. That drops the screen copy and update count, so a later session with this contact
        // starts with a fresh view.
        open_.removeIf([&sign](const QString& open) { return open.compare(sign, Qt::CaseInsensitive) == 0; });
        views_.erase(sign);
        print(QStringLiteral("Remote assistance with %1 ended").arg(name(sign)));
    };
    // The hooks capture this, so sessions_ is created after they are set. The destructor resets it
    // first.
    sessions_ = std::make_unique<RemoteSessions>(
        RemoteSessions::Context {core_.users(), core_, core_.events(), ownSign, core_.bindAddress()}, std::move(hooks));
    addCommand("/assist", "<contact>", "ask a contact for remote assistance (shares this display)",
               [this](const QStringList& arguments, const QString&) {
                   ContactRecord contact;
                   // A line is printed only when the request gives the verdict Start and a session
                   // for the contact now exists.
                   if (findContact_(arguments.value(0), contact)
                       && sessions_->request(contact.userSign()) == RemoteVerdict::Start
                       && sessions_->find(contact.userSign()))
                       print(QStringLiteral("Asked %1 for remote assistance").arg(name(contact.userSign())));
               });
    addCommand("/accept", "[contact]", "accept a request for remote assistance",
               [this](const QStringList& a, const QString&) {
                   // With assistantOnly set, pick rejects sessions this side requested, so only a
                   // request from the contact can be accepted or refused. /stop passes false, so
                   // either side can end a session.
                   if (RemoteSession* session = pick(a, true))
                       session->accept();
               });
    addCommand("/refuse", "[contact]", "refuse a request for remote assistance",
               [this](const QStringList& a, const QString&) {
                   if (RemoteSession* session = pick(a, true))
                       sessions_->close(session->peerSign());
               });
    addCommand("/stop", "[contact]", "end a remote-assistance session", [this](const QStringList& a, const QString&) {
        if (RemoteSession* session = pick(a, false))
            sessions_->close(session->peerSign());
    });
    addCommand(
        "/screen", "<file.png>", "save the remote screen as it is now", [this](const QStringList& a, const QString&) {
            // The target is always the newest session. views_[...] creates an empty view when no
            // screen has arrived yet, so the save is then tried on an empty picture.
            RemoteSession* session = pick({}, true);
            if (!session || a.isEmpty())
                return;
            const View& view = views_[session->peerSign()];
            if (view.picture.save(a.value(0)))
                print(QStringLiteral("Saved the remote screen (%1 updates) to %2").arg(view.updates).arg(a.value(0)));
            else
                print(QStringLiteral("The remote screen could not be saved to %1").arg(a.value(0)));
        });
    addCommand("/key", "<keys>", "type keys on the remote screen ({enter} {tab} {esc} {backspace} too)",
               [this](const QStringList&, const QString& rest) {
                   if (RemoteSession* session = pick({}, true))
                       typeKeys(*session, rest);
               });
    addCommand("/click", "<x> <y> [right]", "click on the remote screen", [this](const QStringList& a, const QString&) {
        // Each click sends three records with the same coordinates: a move, then a press and a
        // release. Any third argument other than "right" (letter case ignored) means the left
        // button.
        RemoteSession* session = pick({}, true);
        bool okX = false;
        bool okY = false;
        const int x = a.value(0).toInt(&okX);
        const int y = a.value(1).toInt(&okY);
        if (!session || !okX || !okY)
            return;
        const bool right = a.value(2).compare(QLatin1String("right"), Qt::CaseInsensitive) == 0;
        session->sendControl(mouseRecord(MouseMove, 0, x, y));
        session->sendControl(mouseRecord(right ? MouseRightDown : MouseLeftDown, 0, x, y));
        session->sendControl(mouseRecord(right ? MouseRightUp : MouseLeftUp, 0, x, y));
    });
    addCommand("/clip", "<text>", "put text on the clipboard (it reaches the remote side)",
               [this](const QStringList&, const QString& rest) {
                   if (RemoteSession* session = pick({}, false))
                       session->clipboardChanged(rest);
               });
}

// sessions_ is declared before views_ and open_, so by default it would be destroyed after them.
// Resetting it first destroys it while the state its hooks use still exists.
ConsoleRemote::~ConsoleRemote() { sessions_.reset(); }

QString ConsoleRemote::name(const QString& sign) const
{
    ContactRecord contact;
    // Falls back to the first 8 characters of the sign when the contact is unknown or has no
    // nickname.
    if (core_.users().get(sign, contact) && !contact.nickName().isEmpty())
        return ConsoleFrontEnd::oneLine(contact.nickName());
    return sign.left(8);
}

void ConsoleRemote::offered(const QString& sign)
{
    // The check is taken before offered() runs, so the prompt prints only when this request
    // creates a session, not when it repeats one that already exists.
    const bool known = sessions_->find(sign) != nullptr;
    if (sessions_->offered(sign) == RemoteVerdict::Start && !known && sessions_->find(sign))
        print(QStringLiteral("%1 asks for remote assistance: /accept or /refuse").arg(name(sign)));
}

void ConsoleRemote::opened(RemoteSession& session)
{
    const QString key = session.peerSign();
    RemoteSession* target = &session;
    connect(target, &RemoteSession::viewerOpened, this, [this, key](const ScreenRect& screen) {
        views_[key].picture.reset(screen);
        print(QStringLiteral("Remote screen of %1: %2x%3").arg(name(key)).arg(screen.width()).arg(screen.height()));
    });
    // Connections use this as context, so they end with this object. The key is captured by value,
    // because the session reports no sign later in these lambdas.
    connect(target, &RemoteSession::updateReceived, this,
            [this, key](const QByteArray& jpeg, const ScreenUpdate& update) {
                View& view = views_[key];
                // The update count rises only when apply succeeds, so "First screen update" prints
                // once per view and only for an update that could be applied.
                if (view.picture.apply(jpeg, update.rect) && ++view.updates == 1)
                    print(QStringLiteral("First screen update from %1").arg(name(key)));
            });
    connect(target, &RemoteSession::stateChanged, this, [this, key, target] {
        if (target->state() == RemoteSession::State::Running)
            print(QStringLiteral("Remote assistance with %1 is running").arg(name(key)));
    });
    // The newest opened session becomes pick's default. newest_ is not cleared on close, so pick
    // then finds no session and says so.
    newest_ = key;
}

bool ConsoleRemote::takes(const QStringList& arguments) const
{
    // A first argument that parses as an integer names a file transfer. For example, "/accept 2"
    // is not taken here, while "/accept bob" is taken whenever any session exists.
    bool number = false; // a number names a file transfer
    arguments.value(0).toInt(&number);
    return !sessions_->empty() && !number;
}

RemoteSession* ConsoleRemote::pick(const QStringList& arguments, bool assistantOnly)
{
    // With no arguments the newest session is meant. A named contact that cannot be found returns
    // null; findContact_ has already printed why.
    QString key = newest_;
    if (!arguments.isEmpty()) {
        ContactRecord contact;
        if (!findContact_(arguments.value(0), contact))
            return nullptr;
        key = contact.userSign();
    }
    RemoteSession* session = sessions_->find(key);
    if (!session || (assistantOnly && session->requester())) {
        print(QStringLiteral("No such remote-assistance session."));
        return nullptr;
    }
    return session;
}

void ConsoleRemote::typeKeys(RemoteSession& session, const QString& keys)
{
    static const std::map<QString, int> named = {
        {"enter", 0x0D}, {"tab", 0x09}, {"esc", 0x1B}, {"backspace", 0x08}, {"space", 0x20}};
    // Each press sends a key-down and a key-up record. When shift is asked for, they are bracketed
    // by a down and an up of key code 0x10.
    const auto press = [&](int key, bool shift) {
        if (shift)
            session.sendControl(keyboardRecord(0x10, true));
        session.sendControl(keyboardRecord(key, true));
        session.sendControl(keyboardRecord(key, false));
        if (shift)
            session.sendControl(keyboardRecord(0x10, false));
    };
    // "{name}" is looked up case-insensitively in the table. An unknown or unclosed brace falls
    // through, and the '{' itself is then dropped, because only ASCII letters, digits and spaces
    // are sent. For example, "a{Tab}B" sends A, tab, then B with shift.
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
