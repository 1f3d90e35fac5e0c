#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace telmir {

// What quitting now would end, gathered by a front end before it asks whether to quit:
// unsent drafts, running file transfers and running sessions, each with the contact's name.
class QuitLosses {
public:
    void addDraft(const QString& contact) { drafts_.append(contact); }
    void addTransfers(const QString& contact, int count);
    void addVideoChat(const QString& contact) { videoChats_.append(contact); }
    void addRemoteAssistance(const QString& contact) { remoteAssistance_.append(contact); }

    bool isEmpty() const;
    // One line for each thing: drafts, then transfers, then sessions.
    QStringList lines() const;

private:
    QStringList drafts_;
    QList<std::pair<QString, int>> transfers_;
    QStringList videoChats_;
    QStringList remoteAssistance_;
};

// The desktop's question before it quits, naming what would be lost.
QString quitQuestion(const QuitLosses& losses);

} // namespace telmir
