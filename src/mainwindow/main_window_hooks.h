#pragma once
#include <QString>
#include <functional>

namespace telmir {

// Windows and sessions of other parts that the main window starts. A menu item whose hook
// is not set is shown disabled. (The settings dialog and the information window are reached
// through chatWindowHooks(), which the chat windows share.)
struct MainWindowHooks {
    std::function<void()> showHistory;                      // "消息管理(&M)"
    std::function<void(const QString& sign)> showHistoryOf; // a contact's history
    std::function<void()> showAbout;                        // "关于(&A)"
    std::function<void(const QString& sign)> chooseAndSendFiles;
    std::function<void(const QString& sign, const QString& files)> sendFilesTo; // names joined by CR
    std::function<void(const QString& sign)> requestMediaSession;
    std::function<void(const QString& sign)> requestRemoteAssistance;
};
MainWindowHooks& mainWindowHooks();

} // namespace telmir
