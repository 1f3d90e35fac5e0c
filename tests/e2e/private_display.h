/*
 * Starts an Xvfb server that picks its own free display number and writes it on standard output.
 * It keeps that number as an X display name and stops the server when the object is destroyed.
 * name() is empty until start() has returned true.
 */
#pragma once
#include <QProcess>
#include <QString>

namespace telmir {

// A private X server of its own: the number it chose is read from its -displayfd.
class PrivateDisplay {
public:
    bool start(const QString& size)
    {
        process_.setProgram(QStringLiteral("Xvfb"));
        process_.setArguments({"-displayfd", "1", "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"});
        process_.start();
        if (!process_.waitForStarted(10000))
            return false;
        QByteArray out;
        // Reads until a whole line has arrived, since the number may come in pieces. Ten seconds
        // of silence also ends the loop, leaving whatever arrived to be parsed.
        while (!out.contains('\n') && process_.waitForReadyRead(10000))
            out += process_.readAllStandardOutput();
        bool ok = false;
        // The text "1\n" gives the name ":1"; when parsing fails, start returns false and name_ is
        // left unchanged.
        const int number = out.trimmed().toInt(&ok);
        if (ok)
            name_ = QStringLiteral(":%1").arg(number);
        return ok;
    }
    ~PrivateDisplay()
    {
        // Asks the server to end first, and kills it only if it is still running after five
        // seconds.
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    QString name() const { return name_; }

private:
    QProcess process_;
    QString name_;
};

} // namespace telmir
