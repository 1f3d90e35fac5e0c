#pragma once
#include "core/event_bus.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class Tudpcore;

// The line-oriented front end: reads commands from a script and from standard input, runs
// them on the user-interface thread against the engine, and prints what the engine reports.
class TConsoleFrontEnd : public QObject {
    Q_OBJECT
public:
    TConsoleFrontEnd(Tudpcore& core, QObject* parent = nullptr);
    ~TConsoleFrontEnd() override;

    // Runs the script's lines (if any), then reads standard input until it ends or /quit.
    void Start(const QString& scriptPath);
    // Runs one command line as typed.
    void Execute(const QString& line);

    static void Print(const QString& line);

signals:
    void QuitRequested();

private:
    struct TCommand {
        QString Arguments;
        QString Help;
        std::function<void(const QStringList& arguments, const QString& rest)> Run;
    };
    void AddCommand(const QString& name, const QString& arguments, const QString& help,
                    std::function<void(const QStringList&, const QString&)> run);
    void AddCommands();
    void RunNext();
    void OnEvent(const TEventData& data);

    Tudpcore& core_;
    std::map<QString, TCommand> commands_;
    QStringList pending_; // commands waiting (a /wait holds the rest back)
    bool waiting_ = false;
    bool inputEnded_ = false;
    TSubscriptionHandle mainSubscription_;
};
