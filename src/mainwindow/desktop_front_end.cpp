/*
 * Runs the desktop front end. runDesktop wires the engine to a front end, chat sessions, media and
 * remote objects and a main window, fills the hook tables the windows call, then runs the Qt event
 * loop. The remaining methods pass engine events on to the main window or the remote object and do
 * nothing while these are unset. The teardown follows an order: hooks that capture locals are
 * cleared, and windows that read the engine are closed, before those locals go out of scope.
 */
#include "desktop_front_end.h"

#include "chat/chat_window_hooks.h"
#include "core/chat_session.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "mainwindow/data_notice_box.h"
#include "mainwindow/main_window.h"
#include "mainwindow/message_box_hooks.h"
#include "mainwindow/desktop_hot_keys.h"
#include "mainwindow/main_window_hooks.h"
#include "codec/share.h"
#include "mainwindow/global_hot_keys.h"
#include "mainwindow/history_viewer.h"
#include "mainwindow/main_window_hooks.h"
#include "mainwindow/settings_dialog.h"
#include "mainwindow/user_info_window.h"
#include "media/media_sessions.h"
#include "mediapane/desktop_media.h"
#include "remote/remote_sessions.h"
#include "remoteview/desktop_remote.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QMessageBox>
#include <QTimer>

namespace telmir {

void DesktopFrontEnd::showChatWindow(const QString& sign) { openTalkForm(sign, sessions_); }

void DesktopFrontEnd::showHint(const QString& sign, const QString& text)
{
    // main_ is null before setMainWindow and again after runDesktop clears it on the way out.
    if (main_)
        main_->showHint(sign, text);
}

void DesktopFrontEnd::ownAddressChanged(const OwnAddressChoice& choice)
{
    if (main_)
        main_->showHint({}, QStringLiteral("本机地址已改为 %1，已通知所有联系人。").arg(choice.address));
}

void DesktopFrontEnd::openRemoteAssistantPane(const QString& sign)
{
    if (remote_)
        remote_->offered(sign);
}

int runDesktop(CoreEngine& core)
{
    // Closing the last window does not end the event loop; it runs until quit or exit is called.
    QApplication::setQuitOnLastWindowClosed(false);
    GlobalHotKeys hotKeys;
    telmir::ChatSessions sessions(core.handlerContext());
    DesktopFrontEnd frontEnd(sessions);
    frontEnd.setCore(&core);
    // This points at a local, so it is reset before runDesktop returns.
    services.frontEnd = &frontEnd;
    chatWindowHooks().sendFiles = [&frontEnd](const QString& sign, const QStringList& paths) {
        frontEnd.sendFiles(sign, paths);
    };
    // the contact menu's "发送文件(&F)" and files dropped on the contact tree or the recent list
    mainWindowHooks().chooseAndSendFiles = [&frontEnd](const QString& sign) {
        const QStringList paths = QFileDialog::getOpenFileNames(nullptr, {}, settings.defaultOpenDir);
        if (!paths.isEmpty())
            frontEnd.sendFiles(sign, paths);
    };
    mainWindowHooks().sendFilesTo = [&frontEnd](const QString& sign, const QString& files) {
        // The text is split on any run of CR and LF characters and empty pieces are dropped, so
        // "a.txt\r\nb.txt\n" gives two paths.
        frontEnd.sendFiles(sign, files.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts));
    };
    int result = 0;
    DesktopMedia media(core); // outlives the chat windows, whose panes end its sessions
    mainWindowHooks().requestMediaSession = [&media](const QString& sign) { media.sessions().request(sign); };
    {
        // This inner scope destroys the main window and the remote object before the hooks that
        // outlive them are cleared and before media is destroyed.
        DesktopRemote remote(core, sessions);
        frontEnd.setRemote(&remote);
        followRemoteSharing(hotKeys, remote.sessions());
        mainWindowHooks().requestRemoteAssistance = [&remote](const QString& sign) { remote.requestAssistance(sign); };
        MainWindow mainForm(core, hotKeys, sessions,
                            [&frontEnd](const QString& sign) { frontEnd.showChatWindow(sign); });
        frontEnd.setMainWindow(&mainForm);
        // Once the window is up: what the start found wrong with the user's files.
        QTimer::singleShot(0, &mainForm, [&mainForm, &core] { showDataNotices(&mainForm, core.startNotices()); });
        chatWindowHooks().showSettings = [&](int page) {
            SettingsDialog dialog(core, page); // a top-level window of its own
            dialog.hotKeysChanged = [&hotKeys, &remote] {
                // The hot keys are registered again, told whether a remote sharing session is
                // running.
                registerHotKeys(hotKeys, remote.sessions().sharing() != nullptr);
            };
            dialog.playSound = [&frontEnd](const QString& file) { frontEnd.playSound(file); };
            dialog.exec();
        };
        chatWindowHooks().showFriendInfo = [&core](const QString& sign) {
            auto* window = new UserInfoWindow(core, sign); // every call opens another window
            window->show();
        };
        std::unique_ptr<HistoryViewer> history; // created on first use, then shown again
        const auto historyViewer = [&]() -> HistoryViewer& {
            if (!history)
                history = std::make_unique<HistoryViewer>(core);
            return *history;
        };
        mainWindowHooks().showHistory = [&] { historyViewer().showHistory(); };
        mainWindowHooks().showHistoryOf = [&](const QString& sign) {
            // The viewer is opened first, then moved to the contact's history.
            historyViewer().showHistory();
            historyViewer().showHistoryOf(sign);
        };
        mainWindowHooks().showAbout = [&mainForm] {
            AboutBox box(&mainForm);
            box.exec();
        };
        result = QApplication::exec();
        // Resets every chat-window hook at once, sendFiles included; the main-window hooks are
        // cleared one by one.
        chatWindowHooks() = {};
        mainWindowHooks().showHistory = nullptr;
        mainWindowHooks().showHistoryOf = nullptr;
        mainWindowHooks().showAbout = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<UserInfoWindow*>(window))
                delete window; // they read the engine's stores
        // The chat windows close while the remote object and main window they may reach still
        // exist.
        closeAllTalkForms();
        frontEnd.setMainWindow(nullptr);
        mainWindowHooks().requestRemoteAssistance = nullptr;
        frontEnd.setRemote(nullptr);
    }
    services.frontEnd = nullptr;
    mainWindowHooks().requestMediaSession = nullptr;
    chatWindowHooks().sendFiles = nullptr;
    mainWindowHooks().chooseAndSendFiles = nullptr;
    mainWindowHooks().sendFilesTo = nullptr;
    // The hot keys are switched off before the GlobalHotKeys object is destroyed.
    hotKeys.setActive(false);
    return result;
}

// A parentless box, so it can be shown before any window exists.
void showStartFailure(const QString& text) { QMessageBox::warning(nullptr, QStringLiteral("提示"), text); }

void showUnwrittenFiles(const QStringList& files) { showErrorBox(nullptr, unwrittenFilesText(files)); }

} // namespace telmir
