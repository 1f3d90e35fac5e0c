#include "tray_icon.h"

#include <QApplication>
#include <QStyleHints>

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent)
{
    cycleTimer_.setInterval(CycleInterval);
    connect(&cycleTimer_, &QTimer::timeout, this, &TTrayIcon::NextFrame);
    singleClickTimer_.setSingleShot(true);
    connect(&singleClickTimer_, &QTimer::timeout, this, &TTrayIcon::SingleClickSettled);
    connect(&tray_, &QSystemTrayIcon::activated, this, &TTrayIcon::Activated);
}

void TTrayIcon::SetIcons(const QList<QIcon>& icons)
{
    icons_ = icons;
    ShowIcon(qBound(0, shown_, int(icons_.size()) - 1));
}

void TTrayIcon::SetIcon(int index, const QIcon& icon)
{
    while (icons_.size() <= index)
        icons_.append(QIcon());
    icons_[index] = icon;
    if (shown_ == index)
        ShowIcon(index);
}

void TTrayIcon::ShowIcon(int index)
{
    if (index < 0 || index >= icons_.size())
        return;
    shown_ = index;
    tray_.setIcon(icons_.at(index));
}

void TTrayIcon::SetCycleIcons(bool on)
{
    if (on == CycleIcons())
        return;
    if (on) {
        ShowIcon(0);
        cycleTimer_.start();
    } else {
        cycleTimer_.stop();
        ShowIcon(0);
    }
}

void TTrayIcon::NextFrame()
{
    const int last = int(icons_.size()) - 1;
    if (last < 1)
        return;
    ShowIcon(shown_ >= last || shown_ < 1 ? 1 : shown_ + 1);
}

void TTrayIcon::SetHint(const QString& hint) { tray_.setToolTip(hint); }

void TTrayIcon::SetVisible(bool visible) { tray_.setVisible(visible); }

void TTrayIcon::ShowMessage(const QString& title, const QString& text)
{
    if (tray_.isVisible() && QSystemTrayIcon::supportsMessages())
        tray_.showMessage(title, text, QSystemTrayIcon::Information, 5000);
}

void TTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: {
        const bool wasCycling = CycleIcons();
        emit Clicked();
        if (!wasCycling)
            singleClickTimer_.start(QApplication::styleHints()->mouseDoubleClickInterval());
        break;
    }
    case QSystemTrayIcon::DoubleClick:
        singleClickTimer_.stop();
        emit DoubleClicked();
        break;
    case QSystemTrayIcon::Context:
        emit RightPressed();
        break;
    default:
        break;
    }
}
