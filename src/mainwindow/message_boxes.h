#pragma once
#include <QString>
#include <functional>

class QWidget;

// Every message box of the desktop windows goes through these calls, so tests can answer
// them; with no hook set the real box is shown.
struct TMessageBoxHooks {
    // (text, caption)
    std::function<void(const QString&, const QString&)> Error;
    std::function<void(const QString&, const QString&)> Information;
    // (text, caption) -> true for OK
    std::function<bool(const QString&, const QString&)> OkCancel;
};
extern TMessageBoxHooks MessageBoxHooks;

void ShowErrorBox(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("错误"));
void ShowInformationBox(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("提示"));
// OK and Cancel, OK the default; true for OK.
bool AskOkCancel(QWidget* parent, const QString& text, const QString& caption);
