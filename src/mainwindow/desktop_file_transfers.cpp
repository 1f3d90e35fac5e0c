// The desktop's file transfers: a pane in the chat window with the contact for each.
#include "desktop_front_end.h"

#include "chat/chat_window.h"
#include "chat/chat_window_hooks.h"
#include "chat/file_transfer_pane.h"
#include "chat/work_area.h"
#include "codec/share.h"
#include "core/core_engine.h"
#include "store/contact_store.h"
#include "store/settings_saver.h"

#include <QDir>
#include <QFileInfo>

namespace telmir {

namespace {

// A session in a new pane of the contact's chat window (opened when needed); null when
// there is no such window.
FileTransferPane* openPane(CoreEngine& core, telmir::ChatSessions& sessions, const QString& sign,
                           FileTransferSession::Role role)
{
    ChatWindow* window = openTalkForm(sign, sessions);
    if (!window)
        return nullptr;
    FileTransferSession::Environment environment {core, core.events(), core.users(), ownSign, core.bindAddress()};
    auto session = std::make_unique<FileTransferSession>(environment, role);
    QObject::connect(session.get(), &FileTransferSession::notice, window,
                     [&core, sign](const QString& text) { core.showNotice(sign, text); });
    auto* pane = new FileTransferPane(std::move(session), core.events());
    window->workArea()->addTransferPane(pane);
    window->workArea()->showTransfersPage();
    window->raise();
    window->activateWindow();
    return pane;
}

} // namespace

void DesktopFrontEnd::sendFiles(const QString& sign, const QStringList& paths)
{
    if (!core_ || paths.isEmpty() || sign.compare(ownSign, Qt::CaseInsensitive) == 0)
        return;
    ChatWindow* window = openTalkForm(sign, sessions_);
    if (!window)
        return;
    ContactRecord contact;
    if (core_->users().get(sign, contact) && contact.status() == StatusOffline) {
        core_->showNotice(sign, QStringLiteral(" 对方已经下线文件传输无法回应！"));
        return;
    }
    settings.defaultOpenDir = QFileInfo(paths.front()).path();
    noteSettingsChanged();
    if (FileTransferPane* pane = openPane(*core_, sessions_, sign, FileTransferSession::Role::Sender))
        if (!pane->session().beginSending(sign, paths))
            window->workArea()->removeTransferPane(WorkArea::paneHandle(pane));
}

void DesktopFrontEnd::openFileOffer(const QString& sign, const QString& offerText)
{
    if (!core_)
        return;
    QString folder = settings.defaultSaveDir;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    FileTransferPane* pane = openPane(*core_, sessions_, sign, FileTransferSession::Role::Receiver);
    // An offer refused on arrival (its fields, its address, too many waiting) shows no pane.
    if (pane && !pane->session().beginReceiving(sign, offerText, folder))
        if (ChatWindow* window = openTalkForm(sign, sessions_))
            window->workArea()->removeTransferPane(WorkArea::paneHandle(pane));
}

} // namespace telmir
