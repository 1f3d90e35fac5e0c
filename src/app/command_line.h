#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace telmir {

struct CommandLine {
    QString home;    // --home DIR or TELMIR_HOME
    QString address; // --address A.B.C.D or TELMIR_ADDRESS
    int port = 0;    // --port N
    bool console = false;
    QString script; // --script FILE: console commands to run first
    bool help = false;
    bool version = false; // --version: print versionText() and end
};

// Parses the program's arguments (argv without the program name). On a bad argument returns
// nothing and sets `error` to a one-line explanation.
std::optional<CommandLine> parseCommandLine(const QStringList& arguments, QString& error);
QString commandLineUsage();
QString versionText(); // "telmir 0.1\n"

} // namespace telmir
