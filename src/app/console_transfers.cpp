// The console's file-transfer commands and the lines it prints about transfers.
#include "console_frontend.h"

#include "codec/message_record.h"
#include "codec/share.h"
#include "core/core_engine.h"
#include "filetransfer/file_transfers.h"
#include "store/contact_store.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace telmir {

namespace {

// Builds one summary line: the transfer number, "to" or "from", the first 8 characters of the
// peer's sign, the display name, the total size, the file count and the state text.
QString transferLine(int number, const FileTransferSession& session)
{
    const bool sender = session.role() == FileTransferSession::Role::Sender;
    return QStringLiteral("[%1] %2 %3 %4 (%5, %6 file(s)): %7")
        .arg(number)
        .arg(sender ? QStringLiteral("to") : QStringLiteral("from"))
        .arg(session.peerSign().left(8), ConsoleFrontEnd::oneLine(session.displayName()), sizeText(session.totalSize()))
        .arg(session.fileCount())
        .arg(session.stateText());
}

QString progressLine(int number, const FileTransferSession& session)
{
    const std::int64_t done = session.bytesDone();
    const std::int64_t left = session.totalSize() - done;
    // Time left is whole seconds from integer division. For example, 5,000,000 bytes left at
    // 1,000,000 bytes/s gives "5 s left"; a zero speed gives "time left unknown".
    const QString timeLeft = session.speed() > 0 ? QStringLiteral("%1 s left").arg(left / std::int64_t(session.speed()))
                                                 : QStringLiteral("time left unknown");
    // Integer percent, for example 250 of 1000 bytes gives 25. A zero total prints 0 rather than
    // dividing by zero.
    const int bytePercent = session.totalSize() > 0 ? int(done * 100 / session.totalSize()) : 0;
    return QStringLiteral("[%1] %2% %3 of %4, %5/s, %6")
        .arg(number)
        .arg(bytePercent)
        .arg(sizeText(done), sizeText(session.totalSize()), sizeText(qint64(session.speed())), timeLeft);
}

QString expandHome(const QString& path)
{
    // Only a leading "~/" is expanded: "~/x" becomes the home path plus "/x". "~user/x" is left as
    // it stands.
    return path.startsWith(QStringLiteral("~/")) ? QDir::homePath() + path.mid(1) : path;
}

} // namespace

// Creates the transfer manager, ties its notice, changed and ended signals to printed lines and to
// the progress timer, and registers /send, /transfers and /cancel, plus the numbered forms of
// /accept and /refuse.
void ConsoleFrontEnd::addTransferCommands()
{
    FileTransferSession::Environment environment {core_, core_.events(), core_.users(), ownSign, core_.bindAddress()};
    transfers_ = std::make_unique<FileTransfers>(environment);
    connect(transfers_.get(), &FileTransfers::notice, this, [](int number, const QString&, const QString& text) {
        print(QStringLiteral("* [%1]%2").arg(number).arg(oneLine(text)));
    });
    // each file is named once, as it begins
    auto printedFile = std::make_shared<std::map<int, QString>>();
    connect(transfers_.get(), &FileTransfers::changed, this, [this, printedFile](int number) {
        const FileTransferSession* session = transfers_->find(number);
        // Prints only while transferring and only when the current file differs from the one last
        // printed for that number, so repeated changed signals for one file stay silent.
        if (!session || session->state() != FileTransferSession::State::Transferring || session->currentFile().isEmpty()
            || (*printedFile)[number] == session->currentFile())
            return;
        (*printedFile)[number] = session->currentFile();
        print(QStringLiteral("[%1] %2 (%3)")
                  .arg(number)
                  .arg(oneLine(session->currentFile()), sizeText(session->currentFileSize())));
    });
    connect(transfers_.get(), &FileTransfers::ended, this,
            [](int number) { print(QStringLiteral("[%1] ended.").arg(number)); });
    // The timer is parented to the front end, so it is deleted with it.
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(1000);
    connect(progressTimer_, &QTimer::timeout, this, [this] { printTransferProgress(); });
    // It ticks only while something may be transferring: an idle program does not wake for it.
    connect(transfers_.get(), &FileTransfers::changed, progressTimer_, [this] {
        if (!progressTimer_->isActive())
            progressTimer_->start();
    });

    addCommand("/send", "<contact> <path>...", "offer files or folders to a contact",
               [this](const QStringList& arguments, const QString&) {
                   ContactRecord contact;
                   if (arguments.size() < 2) {
                       print(QStringLiteral("Usage: /send <contact> <path>..."));
                       return;
                   }
                   if (!findContact(arguments.at(0), contact))
                       return;
                   QStringList paths;
                   // Every path is checked before anything is offered; the first missing one
                   // aborts the whole /send.
                   for (const QString& path : arguments.mid(1)) {
                       const QFileInfo info(expandHome(path));
                       if (!info.exists()) {
                           print(QStringLiteral("No file or folder \"%1\".").arg(path));
                           return;
                       }
                       paths.append(info.absoluteFilePath());
                   }
                   // A zero number means no transfer was started, and nothing is printed.
                   if (const int number = transfers_->send(contact.userSign(), paths))
                       print(transferLine(number, *transfers_->find(number)));
               });
    addCommand("/transfers", "", "list the file transfers", [this](const QStringList&, const QString&) {
        if (transfers_->sessions().empty())
            print(QStringLiteral("No file transfers."));
        for (const auto& [number, session] : transfers_->sessions())
            print(transferLine(number, *session));
    });
    const auto withTransfer = [this](const QStringList& arguments, const QString& usage,
                                     const std::function<void(int, FileTransferSession&)>& run) {
        bool ok = false;
        const int number = arguments.value(0).toInt(&ok);
        // A first argument that is not a number prints the usage text; a number with no transfer
        // prints a pointer to /transfers.
        FileTransferSession* session = ok ? transfers_->find(number) : nullptr;
        if (!session) {
            print(ok ? QStringLiteral("No transfer %1; /transfers lists them.").arg(number) : usage);
            return;
        }
        run(number, *session);
    };
    // File transfers answer the shared verbs when they are named by their number.
    const auto numbered = [](const QStringList& arguments) {
        // Claims a shared verb whenever the first argument parses as an integer, the case
        // ConsoleRemote::takes declines.
        bool number = false;
        arguments.value(0).toInt(&number);
        return number;
    };
    addSharedCommand("/accept", "<n> [folder]", "receive the offered files (into the folder)", numbered,
                     [this, withTransfer](const QStringList& arguments, const QString& rest) {
                         withTransfer(
                             arguments, QStringLiteral("Usage: /accept <n> [folder]"),
                             [&](int number, FileTransferSession& session) {
                                 if (session.role() != FileTransferSession::Role::Receiver
                                     || session.state() != FileTransferSession::State::Waiting) {
                                     print(QStringLiteral("Transfer %1 waits for no answer.").arg(number));
                                     return;
                                 }
                                 // The folder is the rest of the line after the number; for
                                 // example, "/accept 2 ~/in" gives the home path plus "/in". An
                                 // empty folder passes an empty string, and the printed saveFolder
                                 // shows the folder that was actually chosen.
                                 const QString folder = rest.mid(arguments.at(0).size()).trimmed();
                                 session.accept(folder.isEmpty() ? QString()
                                                                 : QFileInfo(expandHome(folder)).absoluteFilePath());
                                 print(QStringLiteral("[%1] receiving into %2").arg(number).arg(session.saveFolder()));
                             });
                     });
    // /refuse and /cancel both cancel the session; they differ only in their usage text.
    const auto stop = [this, withTransfer](const QStringList& arguments, const QString& usage) {
        withTransfer(arguments, usage, [](int, FileTransferSession& session) { session.cancel(); });
    };
    addSharedCommand("/refuse", "<n>", "refuse an offer", numbered,
                     [stop](const QStringList& arguments, const QString&) {
                         stop(arguments, QStringLiteral("Usage: /refuse <n>"));
                     });
    addCommand("/cancel", "<n>", "cancel a transfer", [stop](const QStringList& arguments, const QString&) {
        stop(arguments, QStringLiteral("Usage: /cancel <n>"));
    });
}

void ConsoleFrontEnd::openFileOffer(const QString& sign, const QString& offerText)
{
    if (!transfers_)
        return;
    // The default save folder falls back to the home directory when it is unset or is not a
    // directory.
    QString folder = settings.defaultSaveDir;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const int number = transfers_->openOffer(sign, offerText, folder);
    // A zero number means no offer was opened, and nothing is printed.
    if (!number)
        return;
    const FileTransferSession& session = *transfers_->find(number);
    // A multi-file offer shows its file count, and a single file its quoted name.
    const QString what = session.multiFile() ? QStringLiteral("%1 files").arg(session.fileCount())
                                             : QStringLiteral("\"%1\"").arg(oneLine(session.displayName()));
    print(QStringLiteral("* [%1] %2 offers %3 (%4); /accept %1 [folder] or /refuse %1")
              .arg(number)
              .arg(displayName(sign), what, sizeText(session.totalSize())));
}

void ConsoleFrontEnd::printTransferProgress()
{
    if (!transfers_)
        return;
    // On a terminal each progress line is rewritten in place with a carriage return and the ANSI
    // erase-to-end-of-line sequence, and flushed at once. Otherwise each tick prints a new line
    // through print.
    const bool terminal = ::isatty(STDOUT_FILENO);
    bool transferring = false;
    for (const auto& [number, session] : transfers_->sessions()) {
        if (session->state() != FileTransferSession::State::Transferring)
            continue;
        transferring = true;
        const QString line = progressLine(number, *session);
        if (terminal) {
            // one line that updates itself
            const QByteArray bytes = (QStringLiteral("\r") + line + QStringLiteral("\x1b[K")).toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            std::fflush(stdout);
        } else {
            print(line);
        }
    }
    // The timer stops when no transfer is running; the next changed signal starts it again.
    if (!transferring)
        progressTimer_->stop();
}

} // namespace telmir
