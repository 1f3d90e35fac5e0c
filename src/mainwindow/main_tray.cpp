/*
 * Drives the tray icon and the signalling of waiting messages. Icon entry 0 shows the own status.
 * While a waiting contact is signalled, the icon cycles through its frames, that contact's row
 * flashes, and signalled_ names the contact. signalNext, called on each tick, picks the first
 * waiting contact when none is signalled, and a click or an opened chat ends the signal.
 * markWaiting keeps every waiting contact's row flashing and tracks those contacts in marked_ in
 * lower case.
 */
#include "main_tray.h"

#include "codec/share.h"
#include "core/chat_session.h"
#include "core/contact_list_model.h"
#include "core/service_registry.h"
#include "store/contact_store.h"

namespace telmir {

MainTray::MainTray(ChatSessions& sessions, ContactListModel& contacts, std::function<void(const QString&)> openChat,
                   QObject* parent)
    : QObject(parent), sessions_(sessions), contacts_(contacts), openChat_(std::move(openChat))
{
    connect(&icon_, &TrayIcon::clicked, this, &MainTray::openPending);
    // A double click opens the pending chat while a contact is signalled; otherwise it asks for
    // the window.
    connect(&icon_, &TrayIcon::doubleClicked, this, [this] {
        if (signalling())
            openPending();
        else
            emit windowRequested();
    });
    connect(&icon_, &TrayIcon::singleClickSettled, this, &MainTray::statusMenuRequested);
    connect(&icon_, &TrayIcon::rightPressed, this, &MainTray::mainMenuRequested);
    // A chat that opens shows the contact's messages: they wait no longer.
    connect(&sessions_, &ChatSessions::opened, this, &MainTray::stopSignalling);
    connect(&sessions_, &ChatSessions::waitingChanged, this, &MainTray::markWaiting);
}

void MainTray::setIcons(const QList<QIcon>& statusIcons, const QIcon& flash1, const QIcon& flash2)
{
    statusIcons_ = statusIcons;
    // The tray cycles three icons: the status icon at entry 0 and the two animation frames.
    icon_.setIcons({statusIcons_.value(0), flash1, flash2});
}

void MainTray::showOwnStatus(int status, const QString& hint)
{
    icon_.setHint(hint);
    icon_.setIcon(0, statusIcons_.value(status));
    if (!icon_.cycleIcons())
        icon_.showIcon(0);
}

void MainTray::showHint(const QString& text)
{
    if (settings.showupdownhint && !text.isEmpty())
        icon_.showMessage(QStringLiteral("Telmir 2012"), text);
}

void MainTray::signal(const QString& sign, bool on)
{
    // Contacts unknown to the store are never signalled.
    if (!users().exists(sign))
        return;
    icon_.setCycleIcons(on);
    contacts_.setFlashing(sign, on);
    if (on) {
        signalled_ = sign;
    } else {
        icon_.showIcon(0);
        signalled_.clear();
    }
}

void MainTray::markWaiting()
{
    QStringList waiting;
    for (const QString& sign : sessions_.waiting())
        waiting.append(sign.toLower());
    // A row stops flashing once its contact no longer waits, unless that contact is the signalled
    // one. The check against the signalled contact ignores case, and the check against the
    // lower-cased waiting list uses exact match.
    for (const QString& sign : std::as_const(marked_))
        if (!waiting.contains(sign) && signalled_.compare(sign, Qt::CaseInsensitive) != 0)
            contacts_.setFlashing(sign, false);
    for (const QString& sign : std::as_const(waiting))
        if (!marked_.contains(sign))
            contacts_.setFlashing(sign, true);
    marked_ = waiting;
}

void MainTray::signalNext()
{
    sessions_.dropVanished(); // contacts deleted meanwhile wait no longer
    if (!signalling() && !sessions_.waiting().isEmpty())
        signal(sessions_.waiting().first(), true);
}

void MainTray::openPending()
{
    if (!signalling())
        return;
    const QString sign = signalled_;
    signal(sign, false);
    openChat_(sign); // the opened chat takes it off the waiting list
    sessions_.removeWaiting(sign);
}

void MainTray::openChat(const QString& sign)
{
    if (signalling() && signalled_.compare(sign, Qt::CaseInsensitive) == 0)
        openPending();
    else
        openChat_(sign);
}

void MainTray::stopSignalling(const QString& sign)
{
    // Only the signalled contact stops the animation, but any contact passed here has its row stop
    // flashing and leaves the waiting list.
    if (signalling() && signalled_.compare(sign, Qt::CaseInsensitive) == 0) {
        icon_.setCycleIcons(false);
        icon_.showIcon(0);
        signalled_.clear();
    }
    contacts_.setFlashing(sign, false);
    sessions_.removeWaiting(sign);
}

} // namespace telmir
