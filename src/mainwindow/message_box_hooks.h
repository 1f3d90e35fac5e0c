#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace telmir {

// Every message box of the desktop windows goes through these calls, so tests can answer
// them; with no hook set the real box is shown.
struct MessageBoxHooks {
    // (text, caption)
    std::function<void(const QString&, const QString&)> error;
    std::function<void(const QString&, const QString&)> information;
    // (text, caption) -> true for OK
    std::function<bool(const QString&, const QString&)> okCancel;
};
extern MessageBoxHooks messageBoxHooks;

void showErrorBox(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("错误"));
void showInformationBox(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("提示"));
// OK and cancel, OK the default; true for OK.
bool askOkCancel(QWidget* parent, const QString& text, const QString& caption);

} // namespace telmir
