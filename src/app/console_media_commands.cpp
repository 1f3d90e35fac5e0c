// The console's video chat: the session runs headless; these commands drive it and print
// what it says.
#include "console_frontend.h"

#include "core/core_engine.h"
#include "media/media_sessions.h"
#include "media/video_capture.h"
#include "store/contact_store.h"

#include <QImage>

namespace telmir {

// Builds the video-chat session manager and registers its commands. Its /accept, /refuse and /stop
// are shared verbs: they sit beside other session kinds that answer the same verbs, and the takes
// function decides which kind runs a given line.
void ConsoleFrontEnd::addMediaCommands()
{
    // Every message from the session manager is printed as a "* " line, trimmed and flattened by
    // oneLine, so a peer's text cannot add extra lines to the output.
    media_ = std::make_unique<MediaSessions>(core_, VideoCapture::shared(), [](const QString&, const QString& text) {
        print(QStringLiteral("* %1").arg(oneLine(text.trimmed())));
    });
    // The initiator is told that it waits for an answer; the other side is told how to answer. The
    // running callback captures the peer's sign by value and looks the name up again when the chat
    // starts, so it prints a nickname that changed in the meantime.
    media_->onOpened = [this](MediaSession& session) {
        const QString name = displayName(session.peerSign());
        if (session.initiator())
            print(QStringLiteral("* Video chat with %1: waiting for the answer (/stop cancels).").arg(name));
        else
            print(QStringLiteral("* %1 asks for a video chat: /accept or /refuse.").arg(name));
        session.onRunning = [this, sign = session.peerSign()] {
            print(QStringLiteral("* Video chat with %1 is running.").arg(displayName(sign)));
        };
    };
    media_->onClosed = [](MediaSession&) { print(QStringLiteral("* The video chat has ended.")); };

    addCommand("/video", "<contact>", "ask a contact for a video chat",
               [this](const QStringList&, const QString& rest) {
                   ContactRecord contact;
                   if (findContact(rest, contact))
                       media_->request(contact.userSign());
               });
    // The session of the commands below, or why there is none to act on.
    auto current = [this]() -> MediaSession* {
        // Treating an ended session like no session makes every command below report "No video
        // chat." rather than act on a chat that is over.
        MediaSession* session = media_->current();
        if (!session || session->state() == MediaSession::State::Ended) {
            print(QStringLiteral("No video chat."));
            return nullptr;
        }
        return session;
    };
    // Video chat answers the shared verbs while it has a session.
    const auto takes = [this](const QStringList& arguments) {
        // Video chat claims a shared verb only when the verb has no arguments, so "/accept 3" or
        // "/stop bob" is left to the session kinds that take arguments.
        const MediaSession* session = media_->current();
        return arguments.isEmpty() && session && session->state() != MediaSession::State::Ended;
    };
    addSharedCommand("/accept", "", "accept the video chat a contact asks for", takes,
                     [current](const QStringList&, const QString&) {
                         if (MediaSession* session = current()) {
                             // Only the answering side can accept, and only while the session
                             // still waits. The initiator accepting its own request, or a second
                             // /accept once the chat runs, prints "Nothing to accept.".
                             if (session->initiator() || session->state() != MediaSession::State::Waiting)
                                 print(QStringLiteral("Nothing to accept."));
                             else
                                 session->accept();
                         }
                     });
    // /refuse and /stop both close the session; only their help text differs, and it is chosen by
    // comparing the name.
    for (const char* name : {"/refuse", "/stop"})
        addSharedCommand(name, "", name == QLatin1String("/stop") ? "end the video chat" : "refuse the video chat",
                         takes, [current](const QStringList&, const QString&) {
                             if (MediaSession* session = current())
                                 session->close();
                         });
    addCommand("/frame", "<file.png>", "save the last picture of the contact in the video chat",
               [current](const QStringList&, const QString& rest) {
                   MediaSession* session = current();
                   if (!session)
                       return;
                   const QImage picture = session->lastPeerPicture();
                   // Checked in order: no file name, no frame received yet, a failed save.
                   // QImage::save picks the format from the file's suffix.
                   if (rest.isEmpty())
                       print(QStringLiteral("Usage: /frame <file.png>"));
                   else if (picture.isNull())
                       print(QStringLiteral("No picture of the contact yet."));
                   else if (!picture.save(rest))
                       print(QStringLiteral("The picture could not be saved to %1.").arg(rest));
                   else
                       print(QStringLiteral("Saved the contact's picture to %1.").arg(rest));
               });
    addCommand("/stats", "", "frames of the video chat: sent, received, dropped, rate",
               [current](const QStringList&, const QString&) {
                   if (MediaSession* session = current()) {
                       const MediaSession::Statistics stats = session->statistics();
                       // The receive rate is printed with one decimal; for example, 12.34 shows as
                       // 12.3.
                       print(QStringLiteral("Video: sent %1, received %2, dropped %3, %4 frames/s received.")
                                 .arg(stats.sent)
                                 .arg(stats.received)
                                 .arg(stats.dropped)
                                 .arg(stats.receiveRate, 0, 'f', 1));
                   }
               });
}

} // namespace telmir
