#pragma once
#include <QString>
#include <QStringList>
#include <optional>

struct TCommandLine {
    QString Home;       // --home DIR or TELMIR_HOME
    QString Address;    // --address A.B.C.D or TELMIR_ADDRESS
    int Port = 0;       // --port N
    bool Console = false;
    QString Script;     // --script FILE: console commands to run first
    bool Help = false;
};

// Parses the program's arguments (argv without the program name). On a bad argument returns
// nothing and sets `error` to a one-line explanation.
std::optional<TCommandLine> ParseCommandLine(const QStringList& arguments, QString& error);
QString CommandLineUsage();
