/*
 * Routes error, information and OK/Cancel prompts through the global messageBoxHooks. A set hook
 * gets the text and caption, and no box appears. Otherwise execPlainBox builds a modal QMessageBox
 * that shows the text as plain text. askOkCancel returns true only when the hook says so or the
 * box returns Ok.
 */
#include "message_box_hooks.h"

#include <QMessageBox>

namespace telmir {

// Starts with no hooks set; each call checks only its own member, so the hooks can be set one at a
// time.
MessageBoxHooks messageBoxHooks;

namespace {

// Box texts name contacts and groups as people wrote them: never read as markup.
int execPlainBox(QMessageBox::Icon icon, QWidget* parent, const QString& caption, const QString& text,
                 QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (buttons.testFlag(QMessageBox::Ok))
        box.setDefaultButton(QMessageBox::Ok);
    return box.exec();
}

} // namespace

void showErrorBox(QWidget* parent, const QString& text, const QString& caption)
{
    if (messageBoxHooks.error) {
        messageBoxHooks.error(text, caption);
        return;
    }
    execPlainBox(QMessageBox::Critical, parent, caption, text, QMessageBox::Ok);
}

void showInformationBox(QWidget* parent, const QString& text, const QString& caption)
{
    if (messageBoxHooks.information) {
        messageBoxHooks.information(text, caption);
        return;
    }
    execPlainBox(QMessageBox::Information, parent, caption, text, QMessageBox::Ok);
}

bool askOkCancel(QWidget* parent, const QString& text, const QString& caption)
{
    if (messageBoxHooks.okCancel)
        return messageBoxHooks.okCancel(text, caption);
    return execPlainBox(QMessageBox::Question, parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok;
}

} // namespace telmir
