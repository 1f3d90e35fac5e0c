/*
 * Wraps a system tray icon with an indexed icon list, a cycling timer and a single-click timer.
 * showIcon is where the shown index changes, and it ignores indices outside the list. Activations
 * become signals. A left click made while the icons were still also starts a timer of the
 * double-click interval, and the settled signal fires when that timer runs out.
 */
#include "tray_icon.h"

#include <QApplication>
#include <QStyleHints>

namespace telmir {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent)
{
    cycleTimer_.setInterval(CycleInterval);
    connect(&cycleTimer_, &QTimer::timeout, this, &TrayIcon::nextFrame);
    singleClickTimer_.setSingleShot(true);
    connect(&singleClickTimer_, &QTimer::timeout, this, &TrayIcon::singleClickSettled);
    connect(&tray_, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
}

void TrayIcon::setIcons(const QList<QIcon>& icons)
{
    icons_ = icons;
    // Keeps the shown index inside the new list: showing 3 with two icons moves to 1, and an empty
    // list gives 0, which showIcon ignores.
    showIcon(qBound(0, shown_, int(icons_.size()) - 1));
}

void TrayIcon::setIcon(int index, const QIcon& icon)
{
    // Pads with empty icons so any index of 0 or more can be set.
    while (icons_.size() <= index)
        icons_.append(QIcon());
    icons_[index] = icon;
    if (shown_ == index)
        showIcon(index);
}

void TrayIcon::showIcon(int index)
{
    if (index < 0 || index >= icons_.size())
        return;
    shown_ = index;
    tray_.setIcon(icons_.at(index));
}

void TrayIcon::setCycleIcons(bool on)
{
    if (on == cycleIcons())
        return;
    if (on) {
        showIcon(0);
        cycleTimer_.start();
    } else {
        cycleTimer_.stop();
        showIcon(0);
    }
}

void TrayIcon::nextFrame()
{
    const int last = int(icons_.size()) - 1;
    if (last < 1)
        return;
    // With four icons (last 3) the shown index goes 0→1, 1→2, 2→3, 3→1; fewer than two icons never
    // change.
    showIcon(shown_ >= last || shown_ < 1 ? 1 : shown_ + 1);
}

void TrayIcon::setHint(const QString& hint) { tray_.setToolTip(hint); }

void TrayIcon::setVisible(bool visible) { tray_.setVisible(visible); }

void TrayIcon::showMessage(const QString& title, const QString& text)
{
    if (tray_.isVisible() && QSystemTrayIcon::supportsMessages())
        tray_.showMessage(title, text, QSystemTrayIcon::Information, 5000);
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: {
        const bool wasCycling = cycleIcons();
        emit clicked();
        if (!wasCycling)
            singleClickTimer_.start(QApplication::styleHints()->mouseDoubleClickInterval());
        break;
    }
    case QSystemTrayIcon::DoubleClick:
        // Stopping the timer keeps a double click from also counting as a settled single click.
        singleClickTimer_.stop();
        emit doubleClicked();
        break;
    case QSystemTrayIcon::Context:
        emit rightPressed();
        break;
    default:
        break;
    }
}

} // namespace telmir
