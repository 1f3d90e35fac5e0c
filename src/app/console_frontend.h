#pragma once
#include "core/event_bus.h"
#include "core/chat_session.h"
#include "core/front_end.h"
#include "core/sweep_progress.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace telmir {

class CoreEngine;
class ContactRecord;
class ConsoleRemote;
class HistoryRecord;

// The line-oriented front end: reads commands from a script and from standard input, runs
// them on the user-interface thread against the engine, and prints what the engine reports.
// It plays the main window (class 1) and, for the contact opened with /open, the chat window.
// Messages that arrive for a contact whose chat is not open wait; /open alone opens the
// chat of the contact that waits longest.
class ConsoleFrontEnd : public QObject, public FrontEnd {
    Q_OBJECT
public:
    explicit ConsoleFrontEnd(CoreEngine& core, QObject* parent = nullptr);
    ~ConsoleFrontEnd() override;

    // Loads the user's data, announces the user online, runs the script's lines (if any),
    // then reads standard input until it ends or /quit.
    void start(const QString& scriptPath);
    // Runs one command line as typed.
    void execute(const QString& line);

    // FrontEnd
    void showChatWindow(const QString& sign) override;
    void showHint(const QString& sign, const QString& text) override;
    void openRemoteAssistantPane(const QString& sign) override;

    static void print(const QString& line);

signals:
    void quitRequested();

private:
    struct Command {
        QString arguments;
        QString help;
        std::function<void(const QStringList& arguments, const QString& rest)> run;
    };
    void addCommand(const QString& name, const QString& arguments, const QString& help,
                    std::function<void(const QStringList&, const QString&)> run);
    void addCommands();
    void addContactCommands();
    void addChatCommands();
    void runNext();
    void quit();

    // A contact by nickname, user id or sign prefix (letter case ignored); prints why not.
    bool findContact(const QString& name, ContactRecord& contact);
    void openChat(const ContactRecord& contact);
    void closeChat();
    void printMessage(const ContactRecord& contact, const QString& text, const QDateTime& time, bool outgoing,
                      const QString& note = {});
    void printStoredMessage(const HistoryRecord& message);
    QString displayName(const QString& sign) const;

    void onMainEvent(const Event& data);
    void onAllEvent(const Event& data);
    void onChatEvent(const Event& data);
    void onPeerTyping(bool typing);

    CoreEngine& core_;
    telmir::SweepProgress sweep_;
    telmir::ChatSessions sessions_; // the chat opened with /open, and the contacts waiting
    std::map<QString, Command> commands_;
    void readInput();

    QSocketNotifier* input_ = nullptr; // standard input, watched by the event loop
    QByteArray partialLine_;           // input after the last line feed
    QStringList pending_;              // commands waiting (a /wait holds the rest back)
    bool waiting_ = false;
    bool inputEnded_ = false;
    bool quitting_ = false;
    QString openSign_; // the contact whose chat is open
    SubscriptionHandle mainSubscription_;
    SubscriptionHandle allSubscription_;
    std::unique_ptr<ConsoleRemote> remote_;
};

} // namespace telmir
