#include "tray_icon.h"

#include <QApplication>
#include <QStyleHints>

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent)
{
    cycleTimer_.setInterval(CycleInterval);
    connect(&cycleTimer_, &QTimer::timeout, this, &TTrayIcon::nextFrame);
    singleClickTimer_.setSingleShot(true);
    connect(&singleClickTimer_, &QTimer::timeout, this, &TTrayIcon::singleClickSettled);
    connect(&tray_, &QSystemTrayIcon::activated, this, &TTrayIcon::activated);
}

void TTrayIcon::setIcons(const QList<QIcon>& icons)
{
    icons_ = icons;
    showIcon(qBound(0, shown_, int(icons_.size()) - 1));
}

void TTrayIcon::setIcon(int index, const QIcon& icon)
{
    while (icons_.size() <= index)
        icons_.append(QIcon());
    icons_[index] = icon;
    if (shown_ == index)
        showIcon(index);
}

void TTrayIcon::showIcon(int index)
{
    if (index < 0 || index >= icons_.size())
        return;
    shown_ = index;
    tray_.setIcon(icons_.at(index));
}

void TTrayIcon::setCycleIcons(bool on)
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

void TTrayIcon::nextFrame()
{
    const int last = int(icons_.size()) - 1;
    if (last < 1)
        return;
    showIcon(shown_ >= last || shown_ < 1 ? 1 : shown_ + 1);
}

void TTrayIcon::setHint(const QString& hint) { tray_.setToolTip(hint); }

void TTrayIcon::setVisible(bool visible) { tray_.setVisible(visible); }

void TTrayIcon::showMessage(const QString& title, const QString& text)
{
    if (tray_.isVisible() && QSystemTrayIcon::supportsMessages())
        tray_.showMessage(title, text, QSystemTrayIcon::Information, 5000);
}

void TTrayIcon::activated(QSystemTrayIcon::ActivationReason reason)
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
