#pragma once
#include "core/event_bus.h"
#include "core/chat_session.h"
#include "core/front_end.h"
#include "core/sweep_progress.h"
#include "codec/share.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace telmir {

class CoreEngine;
class PictureDownloader;
class ContactRecord;
class ConsoleRemote;
class HistoryRecord;
class MediaSessions;
class FileTransfers;
class QuitLosses;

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
    void openFileOffer(const QString& sign, const QString& offerText) override;
    void openRemoteAssistantPane(const QString& sign) override;
    void ownAddressChanged(const OwnAddressChoice& choice) override;

    // Prints one line; control characters are escaped, line feeds kept.
    static void print(const QString& line);
    // A peer's single-line text (a name, a file name, a notice): line feeds escaped too.
    static QString oneLine(const QString& text) { return escapeControlCharacters(text); }

signals:
    void quitRequested();

private:
    struct Command {
        QString arguments;
        QString help;
        std::function<void(const QStringList& arguments, const QString& rest)> run;
    };
    struct SharedVerb {
        QString arguments;
        QString help;
        std::function<bool(const QStringList& arguments)> takes;
        std::function<void(const QStringList& arguments, const QString& rest)> run;
    };
    std::map<QString, std::vector<SharedVerb>> sharedVerbs_;
    void addCommand(const QString& name, const QString& arguments, const QString& help,
                    std::function<void(const QStringList&, const QString&)> run);
    // A verb that several kinds of session answer (/accept, /refuse, /stop): each kind says
    // whether it takes the arguments; the first that does runs the command.
    void addSharedCommand(const QString& name, const QString& arguments, const QString& help,
                          std::function<bool(const QStringList&)> takes,
                          std::function<void(const QStringList&, const QString&)> run);
    void addCommands();
    void addContactCommands();
    void addChatCommands();
    void addMediaCommands(); // console_media_commands.cpp
    void addTransferCommands();
    void printTransferProgress();
    void runNext();
    // /quit: when transfers or sessions would end, names them and ends only on a second
    // /quit right after; any other command keeps them.
    void requestQuit();
    // Nobody can answer any more: names what ends, then quits.
    void endOfInput();
    QuitLosses quitLosses() const;
    void quit();

    // A contact by nickname, user id or sign prefix (letter case ignored); prints why not.
    bool findContact(const QString& name, ContactRecord& contact);
    void openChat(const ContactRecord& contact);
    void closeChat();
    void printMessage(const ContactRecord& contact, const QString& text, const QDateTime& time, bool outgoing,
                      const QString& note = {});
    void printStoredMessage(const HistoryRecord& message);
    // The note after a message of the user's that waits to be sent; empty otherwise.
    QString waitingNote(std::uint32_t handle) const;
    QString displayName(const QString& sign) const;

    void onMainEvent(const Event& data);
    void onAllEvent(const Event& data);
    void onChatEvent(const Event& data);
    void onPeerTyping(bool typing);

    // Pictures of the open chat (console_pictures.cpp): the missing ones of the messages shown
    // are fetched one after the other, and the contact's requests are served.
    void addPictureCommands();
    void openPictures();
    void closePictures();
    void fetchPicturesOf(const QString& text);
    // Failed pictures are asked for again: /fetch, and the contact coming online again.
    void retryPictures();
    void pictureArrived(const QString& name);
    void openContactChanged(const ContactRecord& contact);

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
    bool quitAsked_ = false; // the last command was a /quit that named what would end
    QString openSign_;       // the contact whose chat is open
    SubscriptionHandle mainSubscription_;
    SubscriptionHandle allSubscription_;
    std::unique_ptr<PictureDownloader> pictures_;
    QStringList missingPictures_;          // in the order shown
    QStringList failedPictures_;           // of the open chat, to be asked for again
    int openStatus_ = 3;                   // the open chat's contact's status as last seen
    std::unique_ptr<MediaSessions> media_; // the video chat, ended before the engine
    std::unique_ptr<FileTransfers> transfers_;
    QTimer* progressTimer_ = nullptr;
    std::unique_ptr<ConsoleRemote> remote_;
};

} // namespace telmir
