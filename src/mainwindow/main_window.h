#pragma once
#include "core/event_bus.h"
#include "mainwindow/contact_operations.h"
#include "mainwindow/control_center.h"
#include "mainwindow/main_frame.h"
#include "mainwindow/main_menus.h"
#include "mainwindow/main_tray.h"
#include "mainwindow/own_status.h"

#include <QIcon>
#include <QList>
#include <QTimer>
#include <functional>

class TSysHotKey;
class Tudpcore;
namespace telmir {
class ChatSessions;
}

// The application's main window: the skinned frame with the control centre, its place on the
// screen, hiding to the tray and closing, the main-window events, the hot keys, and the
// window's own commands (help, web site, exit). Its parts do the rest: the contact
// operations keep the lists and run the contact commands, the menus offer them, the tray
// signals waiting messages, the own status follows the user's choices and idleness.
class TMainForm : public TFrmMain {
    Q_OBJECT
public:
    static constexpr QSize SmallestMainSize{266, 466};
    static constexpr QSize DefaultSize{280, 620};
    static constexpr int FlashStatusInterval = 500; // ms

    // `openChat` opens (or brings up) the chat with a contact, as one of `sessions`.
    TMainForm(Tudpcore& core, TSysHotKey& hotKeys, telmir::ChatSessions& sessions,
              std::function<void(const QString& sign)> openChat, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The start-up position from the saved one, kept on the screen.
    static QPoint StartPosition(QPoint saved, QSize size, const QRect& screen);
    // A tray double click brings the window back onto the screen.
    static QPoint ClampedToScreen(QPoint position, QSize size, const QRect& screen);

    TFrame_ControlCenter& ControlCenter() const { return *controlCenter_; }
    telmir::ContactOperations& Operations() { return operations_; }
    telmir::MainMenus& Menus() { return *menus_; }
    telmir::MainTray& Tray() { return tray_; }
    telmir::OwnStatus& Status() { return ownStatus_; }

    // One tick of the 500 ms timer: automatic away, then the signalling of waiting messages.
    void FlashStatusTimeTimer();
    // The own name, status, signature and avatar, in the window, the menus and the tray.
    void ShowOwnInfo();
    void ShowMainWindow();
    // A hint that belongs to no chat (the engine's front end passes it on).
    void ShowHint(const QString& sign, const QString& text);
    // "退出(&X)": closing ends the program.
    void Exit();

protected:
    void MinimizeClicked() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadIcons();
    void BuildControlCenter();
    void DoMainEvent(const TEventData& data);
    void HideToTray();
    void UpdateFlashStatusTimer();
    void OpenHelp();
    void OpenWebSite();

    Tudpcore& core_;
    TSysHotKey& hotKeys_;
    telmir::ChatSessions& sessions_;
    QList<QIcon> statusIcons_;
    telmir::ContactOperations operations_;
    telmir::OwnStatus ownStatus_;
    telmir::MainTray tray_;
    TFrame_ControlCenter* controlCenter_ = nullptr;
    telmir::MainMenus* menus_ = nullptr;
    QTimer flashStatusTime_;
    TSubscriptionHandle subscription_;
    bool exiting_ = false; // closing ends the program instead of hiding the window
    bool saved_ = false;
};
