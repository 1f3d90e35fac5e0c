#pragma once
#include "core/event_bus.h"
#include "mainwindow/contact_operations.h"
#include "mainwindow/control_center.h"
#include "mainwindow/main_window_frame.h"
#include "mainwindow/main_menus.h"
#include "mainwindow/main_tray.h"
#include "mainwindow/own_status.h"

#include <QIcon>
#include <QList>
#include <QTimer>
#include <functional>

class QSessionManager;

namespace telmir {

class GlobalHotKeys;
class CoreEngine;
class ChatSessions;

// The application's main window: the skinned frame with the control centre, its place on the
// screen, hiding to the tray and closing, the main-window events, the hot keys, and the
// window's own commands (help, web site, exit). Its parts do the rest: the contact
// operations keep the lists and run the contact commands, the menus offer them, the tray
// signals waiting messages, the own status follows the user's choices and idleness.
class MainWindow : public MainWindowFrame {
    Q_OBJECT
public:
    static constexpr QSize SmallestMainSize {266, 466};
    static constexpr QSize DefaultSize {280, 620};
    static constexpr int FlashStatusInterval = 500; // ms

    // `openChat` opens (or brings up) the chat with a contact, as one of `sessions`.
    MainWindow(CoreEngine& core, GlobalHotKeys& hotKeys, telmir::ChatSessions& sessions,
               std::function<void(const QString& sign)> openChat, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up position from the saved one, kept on the screen.
    static QPoint startPosition(QPoint saved, QSize size, const QRect& screen);
    // A tray double click brings the window back onto the screen.
    static QPoint clampedToScreen(QPoint position, QSize size, const QRect& screen);

    ControlCenter& controlCenter() const { return *controlCenter_; }
    telmir::ContactOperations& operations() { return operations_; }
    telmir::MainMenus& menus() { return *menus_; }
    telmir::MainTray& tray() { return tray_; }
    telmir::OwnStatus& status() { return ownStatus_; }

    // One tick of the 500 ms timer: automatic away, then the signalling of waiting messages.
    void flashStatusTimeTimer();
    // The own name, status, signature and avatar, in the window, the menus and the tray.
    void showOwnInfo();
    void showMainWindow();
    // A hint that belongs to no chat (the engine's front end passes it on).
    void showHint(const QString& sign, const QString& text);
    // "退出(&X)", and every other way of quitting: when drafts, transfers or sessions would be
    // lost, asks once, naming them. Then either the program ends (its windows and the tray
    // icon go at once, the orderly shutdown follows when the event loop has ended) or
    // everything stays as it was. True when the program ends.
    bool exit();
    // The program is ending: the windows are gone and the event loop is told to end.
    bool ending() const { return ending_; }

protected:
    void minimizeClicked() override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void loadIcons();
    void buildControlCenter();
    void doMainEvent(const Event& received);
    void hideToTray();
    // The desktop session may end: ask now, while it lets us, and cancel the end if the user
    // keeps what would be lost.
    void sessionEnding(QSessionManager& manager);
    void endProgram();
    void updateFlashStatusTimer();
    void openHelp();
    void openWebSite();

    CoreEngine& core_;
    GlobalHotKeys& hotKeys_;
    telmir::ChatSessions& sessions_;
    QList<QIcon> statusIcons_;
    telmir::ContactOperations operations_;
    telmir::OwnStatus ownStatus_;
    telmir::MainTray tray_;
    ControlCenter* controlCenter_ = nullptr;
    telmir::MainMenus* menus_ = nullptr;
    QTimer flashStatusTime_;
    SubscriptionHandle subscription_;
    bool ending_ = false;
    bool asking_ = false;        // the quit question is open
    bool sessionAgreed_ = false; // the session's end was agreed to: its quit asks no more
};

} // namespace telmir
