/*
 * Runs the program as a child process in console mode with its own port and home folder, for tests
 * that drive several instances. Commands go to its standard input, one line each. Standard output
 * and standard error are merged and accumulated in `output_`, which `output` tops up with whatever
 * has arrived. Tests wait for text with `waitForOutput`, then end the child with `quit`, or the
 * destructor kills it.
 */
#include "support/peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace telmir {

Peer::Peer(const QString& address, quint16 port, const QString& home) : address_(address), port_(port), home_(home) { }

Peer::~Peer()
{
    // A child still running when the Peer is destroyed is killed so it does not outlive the test.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

bool Peer::start(const QStringList& extraArguments)
{
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Display variables from the test's environment are dropped; only `display`, when set, is
    // passed on.
    variables.remove("DISPLAY");
    variables.remove("WAYLAND_DISPLAY");
    variables.remove("QT_QPA_PLATFORM");
    if (!display.isEmpty())
        variables.insert("DISPLAY", display);
    for (const auto& [name, value] : environment) {
        // An empty value in `environment` removes that variable instead of setting it empty.
        if (value.isEmpty())
            variables.remove(name);
        else
            variables.insert(name, value);
    }
    process_->setProcessEnvironment(variables);
    if (childSetup)
        process_->setChildProcessModifier(childSetup);
    output_.clear();
    // TELMIR_PROGRAM runs another build of the program (the ThreadSanitizer one) under these tests.
    const QString program = qEnvironmentVariable("TELMIR_PROGRAM", QStringLiteral(TELMIR_BINARY));
    QStringList arguments {"--console", "--port", QString::number(port_), "--home", home_};
    if (giveAddress)
        arguments << "--address" << address_;
    // The first element of the list becomes the executable, so a non-empty `wrapper` runs the
    // program under its first entry.
    arguments = wrapper + QStringList {program} + arguments + extraArguments;
    process_->start(arguments.takeFirst(), arguments);
    return process_->waitForStarted(10000);
}

void Peer::send(const QString& command)
{
    process_->write((command + "\n").toUtf8());
    process_->waitForBytesWritten(1000);
}

QString Peer::output()
{
    if (process_)
        output_ += QString::fromUtf8(process_->readAll());
    return output_;
}

bool Peer::contains(const QString& text, qsizetype from) { return output().indexOf(text, from) >= 0; }

qsizetype Peer::waitForOutput(const QString& text, qsizetype from, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        const qsizetype found = output().indexOf(text, from);
        // Returns the index just past the match, so a later wait can start there and not find the
        // same text again.
        if (found >= 0)
            return found + text.size();
        if (clock.elapsed() > milliseconds)
            return -1;
        if (process_->state() == QProcess::NotRunning)
            process_->waitForReadyRead(50);
        else
            process_->waitForReadyRead(100);
    }
}

bool Peer::waitForExit(int milliseconds)
{
    if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(milliseconds))
        return false;
    output();
    // Success means a normal exit with code 0; a crash or a non-zero code counts as failure.
    return process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
}

bool Peer::quit()
{
    // Only output produced after this point is searched for the prompt to repeat /quit.
    const qsizetype from = output().size();
    send("/quit");
    // With transfers or sessions running the first /quit names them and asks for another.
    QElapsedTimer clock;
    clock.start();
    while (process_->state() != QProcess::NotRunning && clock.elapsed() < 30000) {
        if (contains(QStringLiteral("Type /quit again"), from)) {
            send("/quit");
            break;
        }
        process_->waitForFinished(100);
    }
    return waitForExit();
}

QString Peer::signOf()
{
    // Takes the first match of 32 lowercase hex digits after "sign "; empty if none has appeared
    // yet.
    const QRegularExpression pattern("sign ([0-9a-f]{32})");
    const auto match = pattern.match(output());
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace telmir
