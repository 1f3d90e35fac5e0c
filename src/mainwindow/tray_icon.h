#pragma once
#include <QIcon>
#include <QList>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

// The main window's tray icon. Entry 0 of its icon list is the own status; while it cycles it
// shows entry 0 first and then entries 1 to the last and back to 1, one every 500 ms, to
// signal a waiting message.
class TTrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int CycleInterval = 500; // ms

    explicit TTrayIcon(QObject* parent = nullptr);

    void SetIcons(const QList<QIcon>& icons);
    void SetIcon(int index, const QIcon& icon);
    void ShowIcon(int index);
    int ShownIcon() const { return shown_; }

    bool CycleIcons() const { return cycleTimer_.isActive(); }
    void SetCycleIcons(bool on);

    void SetHint(const QString& hint);
    QString Hint() const { return tray_.toolTip(); }
    bool Visible() const { return tray_.isVisible(); }
    void SetVisible(bool visible);
    void ShowMessage(const QString& title, const QString& text);
    static bool Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

signals:
    void Clicked();        // left button released
    void DoubleClicked();
    void RightPressed();
    // A single left click that no second click followed, made while the icon was still.
    void SingleClickSettled();

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void NextFrame();

    QSystemTrayIcon tray_;
    QList<QIcon> icons_;
    int shown_ = 0;
    QTimer cycleTimer_;
    QTimer singleClickTimer_;
};
