#pragma once
#include "mainwindow/tray_icon.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <functional>

namespace telmir {

class ChatSessions;
class ContactListModel;

// The main window's tray icon and the signalling of waiting messages: the icon shows the own
// status; while a message waits it animates for one contact at a time (the one that waits
// longest), and a click opens that chat. The row of every contact whose message waits
// animates in the contact lists.
class MainTray : public QObject {
    Q_OBJECT
public:
    // `openChat` opens (or brings up) the chat with a contact.
    MainTray(ChatSessions& sessions, ContactListModel& contacts, std::function<void(const QString& sign)> openChat,
             QObject* parent = nullptr);

    TrayIcon& icon() { return icon_; }
    // The four status icons (entry 0 of the tray follows the own status) and the two frames
    // of the animation.
    void setIcons(const QList<QIcon>& statusIcons, const QIcon& flash1, const QIcon& flash2);
    void showOwnStatus(int status, const QString& hint);
    // A hint that belongs to no chat, as a balloon (when up/down hints are on).
    void showHint(const QString& text);

    // One tick: a waiting contact starts animating unless one animates already.
    void signalNext();
    bool signalling() const { return icon_.cycleIcons(); }
    const QString& signalledSign() const { return signalled_; }
    // Opens the chat of the contact being signalled (a tray click).
    void openPending();
    // Opens the chat with the contact: the pending one when it is the contact signalled.
    void openChat(const QString& sign);
    // A chat with the contact opened, or the contact is gone: it is signalled no more.
    void stopSignalling(const QString& sign);

signals:
    void statusMenuRequested();
    void mainMenuRequested();
    void windowRequested();

private:
    void signal(const QString& sign, bool on);
    // The rows of the waiting contacts animate, and only theirs.
    void markWaiting();

    ChatSessions& sessions_;
    ContactListModel& contacts_;
    std::function<void(const QString&)> openChat_;
    TrayIcon icon_;
    QList<QIcon> statusIcons_;
    QString signalled_;
    QStringList marked_; // lower-case signs whose rows animate for a waiting message
};

} // namespace telmir
