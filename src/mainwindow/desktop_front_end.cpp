#include "desktop_front_end.h"

#include "chat/chat_window.h"
#include "core/services.h"
#include "mainwindow/main_window.h"
#include "mainwindow/sys_hot_key.h"

#include <QApplication>
#include <QMessageBox>

void TDesktopFrontEnd::ShowChatWindow(const QString& sign)
{
    if (!OpenTalkForm(sign))
        return; // the own sign, or a contact no longer stored
    if (main_)
        main_->ChatOpened(sign);
}

void TDesktopFrontEnd::ShowHint(const QString& sign, const QString& text)
{
    if (main_)
        main_->ShowHint(sign, text);
}

int RunDesktop(Tudpcore& core)
{
    QApplication::setQuitOnLastWindowClosed(false);
    TSysHotKey hotKeys;
    TDesktopFrontEnd frontEnd;
    Services.FrontEnd = &frontEnd;
    int result = 0;
    {
        TMainForm mainForm(core, hotKeys, [&frontEnd](const QString& sign) { frontEnd.ShowChatWindow(sign); });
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
