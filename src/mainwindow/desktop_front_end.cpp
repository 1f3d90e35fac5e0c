#include "desktop_front_end.h"

#include "chat/chat_window.h"
#include "core/chat_session.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "mainwindow/main_window.h"
#include "mainwindow/sys_hot_key.h"

#include <QApplication>
#include <QMessageBox>

void TDesktopFrontEnd::ShowChatWindow(const QString& sign) { OpenTalkForm(sign, sessions_); }

void TDesktopFrontEnd::ShowHint(const QString& sign, const QString& text)
{
    if (main_)
        main_->ShowHint(sign, text);
}

int RunDesktop(Tudpcore& core)
{
    QApplication::setQuitOnLastWindowClosed(false);
    TSysHotKey hotKeys;
    telmir::ChatSessions sessions(core.Context());
    TDesktopFrontEnd frontEnd(sessions);
    Services.FrontEnd = &frontEnd;
    int result = 0;
    {
        TMainForm mainForm(core, hotKeys, sessions, [&frontEnd](const QString& sign) { frontEnd.ShowChatWindow(sign); });
        frontEnd.SetMainWindow(&mainForm);
        result = QApplication::exec();
        CloseAllTalkForms();
        frontEnd.SetMainWindow(nullptr);
    }
    Services.FrontEnd = nullptr;
    hotKeys.SetActive(false);
    return result;
}

void ShowStartFailure(const QString& text) { QMessageBox::warning(nullptr, QStringLiteral("提示"), text); }
