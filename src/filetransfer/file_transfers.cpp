/*
 * Owns the file transfer sessions of one front end, each under a number taken from next_, which
 * starts at 1 and only grows, so no number is reused. adopt files a session, forwards its changed
 * and notice signals tagged with that number, and on its ended signal drops it from the map,
 * announces the end and frees it. send and openOffer adopt before they start the session, so added
 * comes before any notice the start gives, and they back out when the start fails.
 */
#include "file_transfers.h"

namespace telmir {

FileTransfers::FileTransfers(const FileTransferSession::Environment& environment, QObject* parent)
    : QObject(parent), environment_(environment)
{ }

FileTransfers::~FileTransfers()
{
    // Transfers still running tell their peers as they go.
    for (auto& [number, session] : sessions_)
        delete session;
}

int FileTransfers::adopt(FileTransferSession* session)
{
    // Numbers start at 1, which leaves 0 free to mean failure in send and openOffer.
    const int number = next_++;
    sessions_[number] = session;
    connect(session, &FileTransferSession::changed, this, [this, number] { emit changed(number); });
    connect(session, &FileTransferSession::notice, this,
            [this, number, session](const QString& text) { emit notice(number, session->peerSign(), text); });
    connect(session, &FileTransferSession::ended, this, [this, number, session] {
        sessions_.erase(number);
        emit ended(number);
        // deleteLater rather than delete, because this runs inside the session's own ended
        // emission.
        session->deleteLater();
    });
    emit added(number);
    return number;
}

int FileTransfers::send(const QString& sign, const QStringList& paths)
{
    auto* session = new FileTransferSession(environment_, FileTransferSession::Role::Sender);
    const int number = adopt(session);
    if (!session->beginSending(sign, paths)) {
        if (sessions_.erase(number)) // not ended through its signal: no peer was ever told
            emit ended(number);
        session->deleteLater();
        return 0;
    }
    return number;
}

int FileTransfers::openOffer(const QString& sign, const QString& offerText, const QString& saveFolder)
{
    auto* session = new FileTransferSession(environment_, FileTransferSession::Role::Receiver);
    const int number = adopt(session);
    if (!session->beginReceiving(sign, offerText, saveFolder)) {
        if (sessions_.erase(number))
            emit ended(number);
        session->deleteLater();
        return 0;
    }
    return number;
}

FileTransferSession* FileTransfers::find(int number) const
{
    const auto found = sessions_.find(number);
    return found == sessions_.end() ? nullptr : found->second;
}

} // namespace telmir
