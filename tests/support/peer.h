#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <functional>
#include <memory>

namespace telmir {

// One real program (console front end) on a loopback address with a private home and port,
// driven through its standard input and watched through its standard output.
class Peer {
public:
    Peer(const QString& address, quint16 port, const QString& home);
    ~Peer(); // kills the process if it still runs

    bool start(const QStringList& extraArguments = {});
    void send(const QString& command);
    // Waits until the output holds `text` (after `from`, an offset into the output); returns
    // the offset just past it, or -1 when the deadline passes.
    qsizetype waitForOutput(const QString& text, qsizetype from = 0, int milliseconds = 30000);
    bool contains(const QString& text, qsizetype from = 0);
    // /quit (twice when the first one asks), then waits for the process to end; true when it
    // ended by itself with code 0.
    bool quit();
    bool waitForExit(int milliseconds = 30000);

    QString output();
    QString signOf();
    QString address() const { return address_; }
    QString Home() const { return home_; }
    QString userFolder() const { return home_ + "/UserData/" + address_; }
    QProcess& process() { return *process_; }
    // The X display the program may use (none unless set before start).
    QString display;
    // A command the program runs under (another user, another network namespace); empty: none.
    QStringList wrapper;
    // False: started without --address, the program chooses its own (the address given to
    // the constructor is then the one it is expected to choose).
    bool giveAddress = true;
    // Variables set (or, with an empty value, removed) for the program.
    std::map<QString, QString> environment;
    // Runs in the child before the program starts (limits, signal dispositions).
    std::function<void()> childSetup;
    qint64 pid() const { return process_ ? process_->processId() : 0; }

private:
    QString address_;
    quint16 port_;
    QString home_;
    std::unique_ptr<QProcess> process_;
    QString output_;
};

} // namespace telmir
