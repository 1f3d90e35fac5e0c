#include "message_box_hooks.h"

#include <QMessageBox>

namespace telmir {

MessageBoxHooks messageBoxHooks;

void showErrorBox(QWidget* parent, const QString& text, const QString& caption)
{
    if (messageBoxHooks.error) {
        messageBoxHooks.error(text, caption);
        return;
    }
    QMessageBox::critical(parent, caption, text);
}

void showInformationBox(QWidget* parent, const QString& text, const QString& caption)
{
    if (messageBoxHooks.information) {
        messageBoxHooks.information(text, caption);
        return;
    }
    QMessageBox::information(parent, caption, text);
}

bool askOkCancel(QWidget* parent, const QString& text, const QString& caption)
{
    if (messageBoxHooks.okCancel)
        return messageBoxHooks.okCancel(text, caption);
    return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

} // namespace telmir
