#pragma once
#include <QIcon>
#include <QList>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

namespace telmir {

// The main window's tray icon. entry 0 of its icon list is the own status; while it cycles it
// shows entry 0 first and then entries 1 to the last and back to 1, one every 500 ms, to
// signal a waiting message.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int CycleInterval = 500; // ms

    explicit TrayIcon(QObject* parent = nullptr);

    void setIcons(const QList<QIcon>& icons);
    void setIcon(int index, const QIcon& icon);
    void showIcon(int index);
    int shownIcon() const { return shown_; }

    bool cycleIcons() const { return cycleTimer_.isActive(); }
    void setCycleIcons(bool on);

    void setHint(const QString& hint);
    QString hint() const { return tray_.toolTip(); }
    bool visible() const { return tray_.isVisible(); }
    void setVisible(bool visible);
    void showMessage(const QString& title, const QString& text);
    static bool available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

signals:
    void clicked(); // left button released
    void doubleClicked();
    void rightPressed();
    // A single left click that no second click followed, made while the icon was still.
    void singleClickSettled();

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void nextFrame();

    QSystemTrayIcon tray_;
    QList<QIcon> icons_;
    int shown_ = 0;
    QTimer cycleTimer_;
    QTimer singleClickTimer_;
};

} // namespace telmir
