/*
 * Runs the console: commands are registered in a table by name, lines come first from an optional
 * script and then from standard input, and engine events are printed as lines. Every line goes
 * into pending_, and runNext executes them one at a time, pausing while a /wait timer runs and
 * stopping for good once quitting starts. When the input ends and the queue is empty, endOfInput
 * quits. /quit asks first when transfers, a video chat or remote assistance would end, and a
 * second /quit in a row confirms. The destructor ends media, then transfers, then remote
 * assistance before it leaves the shared services and drops its event subscriptions.
 */
#include "console_frontend.h"

#include "app/console_remote.h"
#include "codec/share.h"
#include "core/event_codes.h"
#include "core/presence_handler.h"
#include "core/quit_losses.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "media/media_sessions.h"
#include "media/media_session.h"
#include "filetransfer/file_transfers.h"
#include "store/contact_store.h"
#include "store/picture_downloader.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <unistd.h>
#include <cstdio>

namespace telmir {

// sweep_ gets two callbacks: one starts the subnet sweep, and the other flushes queued sends
// without waiting. Registering a name again later replaces the earlier command.
ConsoleFrontEnd::ConsoleFrontEnd(CoreEngine& core, QObject* parent)
    : QObject(parent), core_(core),
      sweep_([&core] { core.sweepSubnets(); }, [&core] { return core.flushOutgoing(std::chrono::milliseconds(0)); }),
      sessions_(core.handlerContext())
{
    connect(&sweep_, &telmir::SweepProgress::finished, this,
            [](int found) { print(QStringLiteral("Sweep finished: %1 contact(s) answered.").arg(found)); });
    addCommands();
    addContactCommands();
    addChatCommands();
    addPictureCommands();
    addMediaCommands();
    addTransferCommands();
    remote_ = std::make_unique<ConsoleRemote>(
        core_,
        [this](const QString& name, const QString& arguments, const QString& help, ConsoleRemote::Run run) {
            // /accept, /refuse and /stop can be claimed by several features, so the remote ones
            // become shared verbs. Their takes check also requires remote_ to exist.
            if (name == QLatin1String("/accept") || name == QLatin1String("/refuse") || name == QLatin1String("/stop"))
                addSharedCommand(
                    name, arguments, help, [this](const QStringList& a) { return remote_ && remote_->takes(a); },
                    std::move(run));
            else
                addCommand(name, arguments, help, std::move(run));
        },
        [this](const QString& name, ContactRecord& contact) { return findContact(name, contact); });
    // Registers as the front end before subscribing to the engine's events.
    services.frontEnd = this;
    mainSubscription_ = core_.events().subscribe(tcMain, {}, [this](const Event& data) { onMainEvent(data); });
    allSubscription_ = core_.events().subscribe(tcAll, {}, [this](const Event& data) { onAllEvent(data); });
}

ConsoleFrontEnd::~ConsoleFrontEnd()
{
    media_.reset();     // a running session says goodbye while the engine still sends
    transfers_.reset(); // running transfers tell their peers
    // After remote assistance and the open chat end, services.frontEnd is cleared only while it
    // still points here.
    remote_.reset();
    closeChat();
    if (services.frontEnd == this)
        services.frontEnd = nullptr;
    // The subscriptions are dropped only while an event hub is registered.
    if (services.events) {
        services.events->unsubscribe(mainSubscription_);
        services.events->unsubscribe(allSubscription_);
    }
}

// Uses remote_ directly; the constructor creates it.
void ConsoleFrontEnd::openRemoteAssistantPane(const QString& sign) { remote_->offered(sign); }

void ConsoleFrontEnd::ownAddressChanged(const OwnAddressChoice& choice)
{
    print(QStringLiteral("* The machine's address changed. %1 Your contacts are told.").arg(ownAddressText(choice)));
}

// Each line is written to stdout as UTF-8 and flushed at once.
void ConsoleFrontEnd::print(const QString& line)
{
    // Lines quote what peers wrote: no control character reaches the terminal as it is.
    const QByteArray bytes = (escapeControlCharacters(line, true) + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void ConsoleFrontEnd::addCommand(const QString& name, const QString& arguments, const QString& help,
                                 std::function<void(const QStringList&, const QString&)> run)
{
    // A name registered again replaces the earlier command.
    commands_[name] = Command {arguments, help, std::move(run)};
}

// Lets several handlers share one command name. Each call adds a verb and registers the combined
// command again, whose usage joins the distinct argument forms with " | " and whose help joins
// every help with "; or ". At run time the first verb whose takes accepts the words runs, and with
// none a message is printed.
void ConsoleFrontEnd::addSharedCommand(const QString& name, const QString& arguments, const QString& help,
                                       std::function<bool(const QStringList&)> takes,
                                       std::function<void(const QStringList&, const QString&)> run)
{
    std::vector<SharedVerb>& verbs = sharedVerbs_[name];
    verbs.push_back(SharedVerb {arguments, help, std::move(takes), std::move(run)});
    QStringList argumentForms, helps;
    for (const SharedVerb& verb : verbs) {
        if (!verb.arguments.isEmpty() && !argumentForms.contains(verb.arguments))
            argumentForms << verb.arguments;
        helps << verb.help;
    }
    addCommand(name, argumentForms.join(QStringLiteral(" | ")), helps.join(QStringLiteral("; or ")),
               [this, name](const QStringList& given, const QString& rest) {
                   // The verbs are looked up by name at run time, so a verb added later is also
                   // tried.
                   for (const SharedVerb& verb : sharedVerbs_[name])
                       if (verb.takes(given)) {
                           verb.run(given, rest);
                           return;
                       }
                   print(QStringLiteral("Nothing waits for %1 (/transfers lists the file transfers).").arg(name));
               });
}

void ConsoleFrontEnd::addCommands()
{
    addCommand("/help", "", "list the commands", [this](const QStringList&, const QString&) {
        for (const auto& [name, command] : commands_) {
            const QString usage = command.arguments.isEmpty() ? name : name + QLatin1Char(' ') + command.arguments;
            // The usage is padded to 30 characters so the help text lines up.
            print(QStringLiteral("  %1  %2").arg(usage, -30).arg(command.help));
        }
    });
    addCommand("/sweep", "", "look for peers on every subnet of the subnet list",
               [this](const QStringList&, const QString&) {
                   // Only one sweep runs at a time.
                   if (sweep_.running()) {
                       print(QStringLiteral("A sweep is running already."));
                       return;
                   }
                   print(QStringLiteral("Sweeping %1 ...").arg(subnetList.join(QStringLiteral(", "))));
                   sweep_.start();
               });
    addCommand("/wait", "<milliseconds>", "hold the following commands back for a while",
               [this](const QStringList& arguments, const QString&) {
                   bool ok = false;
                   const int milliseconds = arguments.value(0).toInt(&ok);
                   if (!ok || milliseconds < 0) {
                       print(QStringLiteral("Usage: /wait <milliseconds>"));
                       return;
                   }
                   // waiting_ stops runNext until the timer fires. Since the timer is tied to this
                   // object, it does not fire after the object is destroyed.
                   waiting_ = true;
                   QTimer::singleShot(milliseconds, this, [this] {
                       waiting_ = false;
                       runNext();
                   });
               });
    addCommand("/quit", "", "announce offline, save and end (asks first when transfers or sessions would end)",
               [this](const QStringList&, const QString&) { requestQuit(); });
}

// Runs one line. Blank lines and lines starting with '#' are skipped. The command name runs up to
// the first space and is lowercased, and the rest is trimmed, then also split into words without
// empty ones.
void ConsoleFrontEnd::execute(const QString& text)
{
    const QString line = text.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return;
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    const QString name = line.left(space < 0 ? line.size() : space).toLower();
    const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
    // Any command but /quit drops a pending confirmation, so "/quit", "/contacts", "/quit" asks a
    // second time.
    if (name != QLatin1String("/quit"))
        quitAsked_ = false; // the answer "keep them"
    const auto found = commands_.find(name);
    if (found == commands_.end()) {
        print(QStringLiteral("Unknown command \"%1\"; /help lists the commands.").arg(name));
        return;
    }
    found->second.run(rest.split(QLatin1Char(' '), Qt::SkipEmptyParts), rest);
}

void ConsoleFrontEnd::runNext()
{
    // A command can set waiting_ or quitting_, which stops the loop mid-queue; the remaining lines
    // stay queued.
    while (!waiting_ && !quitting_ && !pending_.isEmpty())
        execute(pending_.takeFirst());
    if (!waiting_ && pending_.isEmpty() && inputEnded_)
        endOfInput();
}

QuitLosses ConsoleFrontEnd::quitLosses() const
{
    QuitLosses losses;
    if (transfers_) {
        // Transfers are counted per display name, and std::map keeps the names sorted.
        std::map<QString, int> perContact; // by name, in name order
        for (const auto& [number, session] : transfers_->sessions())
            ++perContact[displayName(session->peerSign())];
        for (const auto& [name, count] : perContact)
            losses.addTransfers(name, count);
    }
    if (media_ && media_->current())
        losses.addVideoChat(displayName(media_->current()->peerSign()));
    if (remote_)
        for (const QString& sign : remote_->sessionSigns())
            losses.addRemoteAssistance(displayName(sign));
    return losses;
}

void ConsoleFrontEnd::requestQuit()
{
    const QuitLosses losses = quitLosses();
    // Quits at once when nothing would be lost, or when this is the second /quit in a row.
    if (losses.isEmpty() || quitAsked_) {
        quit();
        return;
    }
    quitAsked_ = true;
    print(QStringLiteral("Quitting now ends:"));
    for (const QString& line : losses.lines())
        print(QStringLiteral("  ") + line);
    print(QStringLiteral("Type /quit again to end them and quit; any other command keeps them."));
}

void ConsoleFrontEnd::endOfInput()
{
    // At the end of the input nothing asks: the losses are listed and the program quits.
    const QuitLosses losses = quitLosses();
    if (!losses.isEmpty()) {
        print(QStringLiteral("The input has ended; quitting ends:"));
        for (const QString& line : losses.lines())
            print(QStringLiteral("  ") + line);
    }
    quit();
}

void ConsoleFrontEnd::quit()
{
    // A repeated call does nothing, so quitting runs once.
    if (quitting_)
        return;
    quitting_ = true;
    transfers_.reset(); // running transfers tell their peers before the engine ends
    closeChat();
    // The offline announcement and the saving follow when the engine ends.
    print(QStringLiteral("Bye."));
    emit quitRequested();
}

void ConsoleFrontEnd::start(const QString& scriptPath)
{
    // Script lines are queued before standard input is watched. execute trims each line, so a CR
    // left by CRLF line ends does no harm.
    if (!scriptPath.isEmpty()) {
        QFile script(scriptPath);
        if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
            print(QStringLiteral("Cannot read the script \"%1\": %2").arg(scriptPath, script.errorString()));
        else
            pending_ = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'));
    }
    for (const DataNotice& notice : core_.startNotices())
        print(QStringLiteral("! ") + dataNoticeText(notice));
    ContactRecord own;
    users().get(ownSign, own);
    print(QStringLiteral("Telmir: %1 (%2) on %3, port %4, sign %5. Type /help for the commands.")
              .arg(oneLine(own.nickName()), oneLine(own.userId()), localAddress)
              .arg(core_.corePort())
              .arg(ownSign));
    // Messages an earlier run stored unread wait as if they had just come.
    QStringList unread;
    for (const auto& [sign, count] : sessions_.addStoredUnread())
        unread << QStringLiteral("%1 (%2)").arg(displayName(sign)).arg(count);
    if (!unread.isEmpty())
        print(QStringLiteral("Unread messages from an earlier run: %1. /open shows the one waiting longest.")
                  .arg(unread.join(QStringLiteral(", "))));
    // runNext is queued, so it runs only once the event loop is running, after start returns.
    QMetaObject::invokeMethod(
        this, [this] { runNext(); }, Qt::QueuedConnection);

    // Standard input is watched by the event loop, so every line runs on this thread as it
    // arrives and the window of a /wait keeps everything else going.
    input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, &ConsoleFrontEnd::readInput);
}

void ConsoleFrontEnd::readInput()
{
    char buffer[4096];
    // Reads up to 4096 bytes at a time. EAGAIN and EINTR mean "try again", so the notifier calls
    // this again later.
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // Zero means the input ended; any other failure is handled in the same way.
    if (count <= 0) {
        // The input ended (or cannot be read): what is left of the last line still counts.
        input_->setEnabled(false);
        if (!partialLine_.isEmpty())
            pending_.append(QString::fromUtf8(partialLine_));
        partialLine_.clear();
        inputEnded_ = true;
        runNext();
        return;
    }
    // Bytes gather until a newline, so a line split across reads, or a UTF-8 character split
    // across them, is decoded whole.
    partialLine_.append(buffer, count);
    qsizetype end;
    while ((end = partialLine_.indexOf('\n')) >= 0) {
        QByteArray line = partialLine_.left(end);
        // A CRLF line end loses its CR as well.
        if (line.endsWith('\r'))
            line.chop(1);
        pending_.append(QString::fromUtf8(line));
        partialLine_.remove(0, end + 1);
    }
    runNext();
}

} // namespace telmir
