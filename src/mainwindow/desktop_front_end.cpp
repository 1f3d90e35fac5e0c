#include "desktop_front_end.h"

#include "chat/chat_window_hooks.h"
#include "core/chat_session.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "mainwindow/main_window.h"
#include "mainwindow/main_window_hooks.h"
#include "codec/share.h"
#include "mainwindow/global_hot_keys.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QMessageBox>

namespace telmir {

void DesktopFrontEnd::showChatWindow(const QString& sign) { openTalkForm(sign, sessions_); }

void DesktopFrontEnd::showHint(const QString& sign, const QString& text)
{
    if (main_)
        main_->showHint(sign, text);
}

int runDesktop(CoreEngine& core)
{
    QApplication::setQuitOnLastWindowClosed(false);
    GlobalHotKeys hotKeys;
    telmir::ChatSessions sessions(core.handlerContext());
    DesktopFrontEnd frontEnd(sessions);
    frontEnd.setCore(&core);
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
        frontEnd.sendFiles(sign, files.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts));
    };
    int result = 0;
    {
        MainWindow mainForm(core, hotKeys, sessions,
                            [&frontEnd](const QString& sign) { frontEnd.showChatWindow(sign); });
        frontEnd.setMainWindow(&mainForm);
        result = QApplication::exec();
        closeAllTalkForms();
        frontEnd.setMainWindow(nullptr);
    }
    services.frontEnd = nullptr;
    chatWindowHooks().sendFiles = nullptr;
    mainWindowHooks().chooseAndSendFiles = nullptr;
    mainWindowHooks().sendFilesTo = nullptr;
    hotKeys.setActive(false);
    return result;
}

void showStartFailure(const QString& text) { QMessageBox::warning(nullptr, QStringLiteral("提示"), text); }

} // namespace telmir
