/*
 * Turns the program's arguments into a CommandLine, or into nullopt and an error message at the
 * first problem. The values start from the TELMIR_HOME and TELMIR_ADDRESS environment variables,
 * and options override them; the address is checked after all options are read. The same file also
 * gives the help text and the version line.
 */
#include "command_line.h"

#include "codec/share.h"

namespace telmir {

// Every argument must be an option or an option's value, so the caller passes the list without the
// program name. An empty list returns the environment values with the other fields left as
// CommandLine initializes them.
std::optional<CommandLine> parseCommandLine(const QStringList& arguments, QString& error)
{
    CommandLine line;
    line.home = qEnvironmentVariable("TELMIR_HOME");
    line.address = qEnvironmentVariable("TELMIR_ADDRESS");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Reads an option's value by moving i forward, so the loop's ++i then skips it. For
        // ["--port", "8000"], i goes from 0 to 1 here and to 2 in the loop, which ends. An option
        // that is the last argument sets the error and fails.
        auto value = [&](QString& into) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("%1 needs a value").arg(argument);
                return false;
            }
            into = arguments.at(++i);
            return true;
        };
        QString text;
        // A repeated option overwrites its earlier value, so the last one given wins.
        if (argument == QLatin1String("--home")) {
            if (!value(line.home))
                return std::nullopt;
        } else if (argument == QLatin1String("--address")) {
            if (!value(line.address))
                return std::nullopt;
        } else if (argument == QLatin1String("--port")) {
            if (!value(text))
                return std::nullopt;
            bool ok = false;
            // toInt fails on text such as "80x" and leaves ok false. Values outside 1 to 65535,
            // such as "0", are refused as well.
            line.port = text.toInt(&ok);
            if (!ok || line.port < 1 || line.port > 65535) {
                error = QStringLiteral("--port needs a number from 1 to 65535, not \"%1\"").arg(text);
                return std::nullopt;
            }
        } else if (argument == QLatin1String("--script")) {
            if (!value(line.script))
                return std::nullopt;
            // --script also turns the console on, whatever else is given.
            line.console = true;
        } else if (argument == QLatin1String("--console")) {
            line.console = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.help = true;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            line.version = true;
        } else {
            error = QStringLiteral("unknown argument \"%1\" (try --help)").arg(argument);
            return std::nullopt;
        }
    }
    // The check runs after the loop, so an address from TELMIR_ADDRESS is checked as well as one
    // from --address. When no address is set at all, the check is skipped.
    if (!line.address.isEmpty() && !isIPv4(line.address)) {
        error = QStringLiteral("--address needs a dotted IPv4 address, not \"%1\"").arg(line.address);
        return std::nullopt;
    }
    return line;
}

QString commandLineUsage()
{
    return QStringLiteral("Usage: telmir [--console] [--script FILE] [--home DIR] [--address A.B.C.D] [--port N]\n"
                          "A serverless instant messenger for the local network.\n\n"
                          "  --console        the line-oriented front end on standard input and output\n"
                          "                   (chosen by itself when no display is available)\n"
                          "  --script FILE    run the console commands in FILE first (implies --console)\n"
                          "  --home DIR       keep UserData and the settings in DIR. Default: an installed copy\n"
                          "                   (/usr/bin/telmir) uses $XDG_DATA_HOME/telmir (~/.local/share/telmir);\n"
                          "                   a copy in a folder it can write keeps them beside itself, else\n"
                          "                   uses that same folder\n"
                          "  --address A      use A as the local address and bind the core port to it only.\n"
                          "                   Default: the address of the interface with the default route,\n"
                          "                   else of the first connected one; it follows the machine's\n"
                          "                   address and is printed at start\n"
                          "  --port N         use UDP port N as the core port for this run\n"
                          "  -h, --help       print this help and exit\n"
                          "  -v, --version    print the version and exit\n\n"
                          "TELMIR_HOME and TELMIR_ADDRESS stand for --home and --address. In the console,\n"
                          "/help lists the commands. See telmir(1).\n");
}

// TELMIR_VERSION is pasted into the literal when compiling, so it must be a string literal.
QString versionText() { return QStringLiteral("telmir " TELMIR_VERSION "\n"); }

} // namespace telmir
