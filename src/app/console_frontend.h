#pragma once
#include "core/event_bus.h"
#include "core/chat_session.h"
#include "core/front_end.h"
#include "core/sweep_progress.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class Tudpcore;
class TContactRecord;
class TChatRecord;

// The line-oriented front end: reads commands from a script and from standard input, runs
// them on the user-interface thread against the engine, and prints what the engine reports.
// It plays the main window (class 1) and, for the contact opened with /open, the chat window.
// Messages that arrive for a contact whose chat is not open wait; /open alone opens the
// chat of the contact that waits longest.
class TConsoleFrontEnd : public QObject, public TFrontEnd {
    Q_OBJECT
public:
    explicit TConsoleFrontEnd(Tudpcore& core, QObject* parent = nullptr);
    ~TConsoleFrontEnd() override;

    // Loads the user's data, announces the user online, runs the script's lines (if any),
    // then reads standard input until it ends or /quit.
    void Start(const QString& scriptPath);
    // Runs one command line as typed.
    void Execute(const QString& line);

    // TFrontEnd
    void ShowChatWindow(const QString& sign) override;
    void ShowHint(const QString& sign, const QString& text) override;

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
    void AddContactCommands();
    void AddChatCommands();
    void RunNext();
    void Quit();

    // A contact by nickname, user id or sign prefix (letter case ignored); prints why not.
    bool FindContact(const QString& name, TContactRecord& contact);
    void OpenChat(const TContactRecord& contact);
    void CloseChat();
    void PrintMessage(const TContactRecord& contact, const QString& text, const QDateTime& time, bool outgoing,
                      const QString& note = {});
    void PrintStoredMessage(const TChatRecord& message);
    QString DisplayName(const QString& sign) const;

    void OnMainEvent(const TEventData& data);
    void OnAllEvent(const TEventData& data);
    void OnChatEvent(const TEventData& data);
    void OnPeerTyping(bool typing);

    Tudpcore& core_;
    telmir::SweepProgress sweep_;
    telmir::ChatSessions sessions_; // the chat opened with /open, and the contacts waiting
    std::map<QString, TCommand> commands_;
    QStringList pending_; // commands waiting (a /wait holds the rest back)
    bool waiting_ = false;
    bool inputEnded_ = false;
    bool quitting_ = false;
    QString openSign_; // the contact whose chat is open
    TSubscriptionHandle mainSubscription_;
    TSubscriptionHandle allSubscription_;
};
