#include "desktop_front_end.h"

#include "chat/chat_window_hooks.h"
#include "core/chat_session.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "mainwindow/main_window.h"
#include "mainwindow/global_hot_keys.h"
#include "mainwindow/main_window_hooks.h"
#include "remoteview/desktop_remote.h"

#include <QApplication>
#include <QMessageBox>

namespace telmir {

void DesktopFrontEnd::showChatWindow(const QString& sign) { openTalkForm(sign, sessions_); }

void DesktopFrontEnd::showHint(const QString& sign, const QString& text)
{
    if (main_)
        main_->showHint(sign, text);
}

void DesktopFrontEnd::openRemoteAssistantPane(const QString& sign)
{
    if (remote_)
        remote_->offered(sign);
}

int runDesktop(CoreEngine& core)
{
    QApplication::setQuitOnLastWindowClosed(false);
    GlobalHotKeys hotKeys;
    telmir::ChatSessions sessions(core.handlerContext());
    DesktopFrontEnd frontEnd(sessions);
    services.frontEnd = &frontEnd;
    int result = 0;
    {
        DesktopRemote remote(core, sessions);
        frontEnd.setRemote(&remote);
        const auto requestRemote = [&remote](const QString& sign) { remote.requestAssistance(sign); };
        mainWindowHooks().requestRemoteAssistance = requestRemote;
        chatWindowHooks().requestRemoteAssistance = requestRemote;
        MainWindow mainForm(core, hotKeys, sessions,
                            [&frontEnd](const QString& sign) { frontEnd.showChatWindow(sign); });
        frontEnd.setMainWindow(&mainForm);
        result = QApplication::exec();
        closeAllTalkForms();
        frontEnd.setMainWindow(nullptr);
        mainWindowHooks().requestRemoteAssistance = nullptr;
        chatWindowHooks().requestRemoteAssistance = nullptr;
        frontEnd.setRemote(nullptr);
    }
    services.frontEnd = nullptr;
    hotKeys.setActive(false);
    return result;
}

void showStartFailure(const QString& text) { QMessageBox::warning(nullptr, QStringLiteral("提示"), text); }

} // namespace telmir
