/*
 * Works like the telmir message box calls, but in the global namespace with TMessageBoxHooks. A
 * set hook answers instead of the box; otherwise the static QMessageBox helpers show it, and
 * AskOkCancel returns true only for Ok.
 */
#include "message_boxes.h"

#include <QMessageBox>

TMessageBoxHooks MessageBoxHooks;

void ShowErrorBox(QWidget* parent, const QString& text, const QString& caption)
{
    if (MessageBoxHooks.Error) {
        MessageBoxHooks.Error(text, caption);
        return;
    }
    QMessageBox::critical(parent, caption, text);
}

void ShowInformationBox(QWidget* parent, const QString& text, const QString& caption)
{
    if (MessageBoxHooks.Information) {
        MessageBoxHooks.Information(text, caption);
        return;
    }
    QMessageBox::information(parent, caption, text);
}

bool AskOkCancel(QWidget* parent, const QString& text, const QString& caption)
{
    if (MessageBoxHooks.OkCancel)
        return MessageBoxHooks.OkCancel(text, caption);
    return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
           QMessageBox::Ok;
}
