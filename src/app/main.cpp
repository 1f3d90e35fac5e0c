/*
 * Parses the command line, picks the console or desktop front end, settles the home folder and own
 * address, takes the single-instance lock, then runs the engine between start and finish. Exit
 * codes: 2 for bad arguments, 0 for help or version, 3 when another copy holds the lock, 1 when
 * the lock or the start fails, 4 when the run ended well but files stayed unwritten, and otherwise
 * the event loop's result.
 */
#include "app/command_line.h"
#include "app/console_frontend.h"
#include "app/data_folder.h"
#include "app/engine_lifetime.h"
#include "app/logging_application.h"
#include "app/termination_signals.h"
#include "codec/share.h"
#include "core/single_instance.h"
#include "mainwindow/desktop_front_end.h"
#include "mainwindow/x11_display_probe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <memory>

using namespace telmir;

namespace {

bool displayAvailable() { return desktopDisplayReachable(); }

void printTo(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void printError(const QString& text) { printTo(stderr, text); }

QStringList arguments(int argc, char** argv)
{
    QStringList arguments;
    // Starts at 1 so the program path is not taken as an argument.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int runConsole(CoreEngine& core, const CommandLine& line)
{
    ConsoleFrontEnd console(core);
    QObject::connect(&console, &ConsoleFrontEnd::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    console.start(line.script);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QString error;
    const auto line = parseCommandLine(arguments(argc, argv), error);
    if (!line) {
        printError(QStringLiteral("telmir: ") + error);
        return 2;
    }
    if (line->help || line->version) {
        // Written as is, with no newline added, unlike printTo.
        std::fputs((line->help ? commandLineUsage() : versionText()).toUtf8().constData(), stdout);
        return 0;
    }
    bool console = line->console;
    // Without a reachable display the desktop front end cannot run, so the console one is used
    // instead of failing.
    if (!console && !displayAvailable()) {
        console = true;
        printError(QStringLiteral("No display is available: starting the console front end."));
    }

    // The application type follows the front end: QApplication only for the desktop. Both types
    // log exceptions that escape an event handler.
    std::unique_ptr<QCoreApplication> application;
    if (console)
        application = std::make_unique<LoggingApplication<QCoreApplication>>(argc, argv);
    else
        application = std::make_unique<LoggingApplication<QApplication>>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Telmir 2012"));
    // The program speaks Chinese; so do the toolkit's own dialogs (font and file choosers).
    QTranslator toolkitTexts;
    // The translator is loaded only for the desktop. It lives on main's stack, so it stays
    // installed for the whole run.
    if (!console
        && toolkitTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&toolkitTexts);

    programFolder = QCoreApplication::applicationDirPath();
    // An explicit home is made absolute against the current folder; otherwise the program folder's
    // writability decides.
    homeFolder = line->home.isEmpty() ? defaultHomeFolder(programFolder) : QDir(line->home).absolutePath();
    initShare(line->address);
    // The address the user gave needs no word; a chosen one says where it comes from.
    if (ownAddressChoice.source != OwnAddressSource::Given)
        printTo(stdout, ownAddressText(ownAddressChoice));

    SingleInstance instance(programFolder, localAddress);
    switch (instance.tryLock(lockFolders(homeFolder))) {
    case SingleInstance::Result::Locked:
        break;
    case SingleInstance::Result::Busy:
        printError(QStringLiteral("Telmir is already running for %1 in %2.").arg(localAddress, programFolder));
        return 3;
    case SingleInstance::Result::Failed:
        printError(QStringLiteral("No lock against a second copy can be made: %1").arg(instance.error()));
        return 1;
    }

    // Declared after the lock, so it is destroyed first. Its destructor calls finish, so an early
    // return below still shuts the engine down.
    EngineLifetime engine;
    if (!engine.start(*line, error)) {
        printError(error);
        if (!console)
            showStartFailure(error);
        return 1;
    }
    // Ended from outside, the program still says goodbye and saves: the event loop ends, the
    // front end closes its windows and sessions, the engine announces offline.
    TerminationSignals termination([] { QCoreApplication::exit(0); });
    const int result = console ? runConsole(engine.core(), *line) : runDesktop(engine.core());
    if (!engine.finish()) {
        // What the run changed in these files is lost: say so, and end with a code that says it.
        const QStringList files = engine.unwrittenFiles();
        for (const QString& file : files)
            printError(QStringLiteral("%1 could not be written: the changes of this run are lost.")
                           .arg(QDir::toNativeSeparators(file)));
        if (!console)
            showUnwrittenFiles(files);
        // A clean exit becomes 4 so callers see the loss; a non-zero loop result is kept as it is.
        return result == 0 ? 4 : result;
    }
    return result;
}
