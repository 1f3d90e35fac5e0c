#pragma once
#include <QString>
#include <functional>

// Windows and sessions of other parts that the main window starts. A menu item whose hook
// is not set is shown disabled. (The settings dialog and the information window are reached
// through ChatWindowHooks(), which the chat windows share.)
struct TMainWindowHooks {
    std::function<void()> ShowHistory;                          // "消息管理(&M)"
    std::function<void(const QString& sign)> ShowHistoryOf;     // a contact's history
    std::function<void()> ShowAbout;                            // "关于(&A)"
    std::function<void(const QString& sign)> ChooseAndSendFiles;
    std::function<void(const QString& sign, const QString& files)> SendFilesTo; // names joined by CR
    std::function<void(const QString& sign)> RequestMediaSession;
    std::function<void(const QString& sign)> RequestRemoteAssistance;
};
TMainWindowHooks& MainWindowHooks();
