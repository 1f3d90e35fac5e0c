/*
 * Shows one contact's chat and sends the user's messages through that contact's session. The
 * session's eventArrived signal is handled by doChatEvent. An incoming message goes through
 * receiveMessage and showMessage to appendMessage. If older unread messages are still in backlog_,
 * waiting to be written in short time slices by showBacklog, the new message is queued behind
 * them. Sending starts from the button, Alt+S or the send key caught in eventFilter, goes through
 * the session, and marks a message that is still in the outbox; refreshWaitingMarks drops those
 * marks later. Missing pictures are fetched by a PictureDownloader that asks nextMissingPicture
 * for names, the avatar first. Closing may first ask the user; unbind then lets go of the session
 * once and emits unbound.
 */
#include "chat_window.h"

#include "chat/chat_font_dialog.h"
#include "chat/chat_fonts.h"
#include "chat/chat_window_hooks.h"
#include "chat/emoticon_manager.h"
#include "chat/emoticon_picker.h"
#include "chat/screen_capture_window.h"
#include "core/handler_values.h"
#include "chat/work_area.h"
#include "chat/info_area.h"
#include "chat/rich_text_view.h"
#include "core/chat_commands.h"
#include "core/event_codes.h"
#include "core/core_engine.h"
#include "core/service_registry.h"
#include "store/history_store.h"
#include "store/contact_store.h"
#include "core/picture_requests.h"
#include "core/quit_losses.h"
#include "store/image_cache.h"
#include "store/outbox.h"
#include "store/picture_downloader.h"
#include "store/settings_saver.h"
#include "store/special_pictures.h"
#include "widgets/plain_text.h"

#include <QActionGroup>
#include <algorithm>
#include <QApplication>
#include <QMimeData>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>

namespace telmir {

namespace {

// Appended to the caption by showCaption while the session reports that the peer is typing.
const QString TypingMark = QStringLiteral(" 正在输入...");

// The contact-tree picture for a status and sex: man online 2, offline 3, away 4; woman 5, 6, 7.
int statusPictureName(const ContactRecord& contact)
{
    // Any status other than online or away counts as offline. A sex text without the character 女,
    // the empty one included, gives the man's pictures. For example, a woman who is away gets 5 +
    // 2 = 7, and an offline man gets 2 + 1 = 3.
    const int state = contact.status() == StatusOnline ? 0 : contact.status() == StatusAway ? 2 : 1;
    const bool woman = contact.sex().contains(QStringLiteral("女"));
    return (woman ? 5 : 2) + state;
}

QString avatarFileOf(const ContactRecord& contact)
{
    // Without the image cache service, every contact gets the default avatar file.
    return services.images ? images().avatarFile(contact.pictureId()) : ImageCache::defaultAvatarFile();
}

bool isWebLink(const QUrl& url)
{
    static const QStringList Schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                        QStringLiteral("mailto")};
    return url.isValid() && Schemes.contains(url.scheme().toLower());
}

} // namespace

// The session's context and sign are copied. session_ is a QPointer, so it becomes null by itself
// if the session object is destroyed. bound_ starts true so that unbind acts exactly once.
ChatWindow::ChatWindow(telmir::ChatSession& session, QWidget* parent)
    : ChatWindowFrame(parent), context_(session.context()), session_(&session), sign_(session.sign()), bound_(true)
{
    // Once closed, the window is deleted; the destructor's unbind does nothing if closeEvent
    // already unbound it.
    setAttribute(Qt::WA_DeleteOnClose);
    infoArea_->showInfo(QStringLiteral("欢迎使用KestrinIM系统！"), InfoArea::iiInformation, true);
    historyView_->prepare();
    inputBox_->prepare();
    // The history view asks this for the file of a picture name; the answer is empty when there is
    // no image cache.
    historyView_->pictureFile = [](const QString& name) {
        return services.images ? images().pictureFile(name) : QString();
    };

    // pictures_ exists only with an image cache; every other use checks it for null first.
    if (services.images) {
        // The core port's address: all of them when the own address follows the machine's.
        const QString bindAddress = services.core ? services.core->bindAddress() : localAddress;
        pictures_ = std::make_unique<PictureDownloader>(images(), userImagesFolder(), bindAddress);
        connectPictureDownloader(*pictures_, context_, sign_);
        // The downloader pulls names from the window one at a time. The success flag is not used
        // because pictureDownloaded asks the cache whether the file arrived.
        pictures_->nextName = [this] { return nextMissingPicture(); };
        pictures_->downloadEnded = [this](const QString& name, bool) { pictureDownloaded(name); };
    }

    connect(&session, &telmir::ChatSession::eventArrived, this, &ChatWindow::doChatEvent);
    connect(&session, &telmir::ChatSession::peerTypingChanged, this, &ChatWindow::showCaption);
    // When the session goes first, the window unbinds and closes without the question. If the
    // window has already unbound, bound_ is false and nothing happens.
    connect(&session, &QObject::destroyed, this, [this] {
        if (!bound_)
            return;
        unbind();
        closeWithoutAsking();
    });

    bindCommands();
}

ChatWindow::~ChatWindow() { unbind(); }

// Connects every button, menu, shortcut and filter once, from the constructor.
void ChatWindow::bindCommands()
{
    connect(sendButton_, &ClickLabel::clicked, this, &ChatWindow::sendChatMessage);
    // Alt+S sends whatever the Enter-key setting says.
    auto* sendShortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+S")), this);
    connect(sendShortcut, &QShortcut::activated, this, &ChatWindow::sendChatMessage);

    sendKeyMenu_ = new QMenu(this);
    // The action group makes the two choices exclusive.
    auto* sendKeys = new QActionGroup(sendKeyMenu_);
    QAction* enterSends = sendKeyMenu_->addAction(QStringLiteral("按 Enter 键发送"));
    QAction* ctrlEnterSends = sendKeyMenu_->addAction(QStringLiteral("按 Ctrl+Enter 键发送"));
    for (QAction* action : {enterSends, ctrlEnterSends}) {
        action->setCheckable(true);
        sendKeys->addAction(action);
    }
    // The check mark is read from the settings each time the menu opens, so a change made
    // elsewhere shows up.
    connect(sendKeyMenu_, &QMenu::aboutToShow, this, [enterSends, ctrlEnterSends] {
        (settings.pressentersend ? enterSends : ctrlEnterSends)->setChecked(true);
    });
    connect(enterSends, &QAction::triggered, this, [this] { setPressEnterSend(true); });
    connect(ctrlEnterSends, &QAction::triggered, this, [this] { setPressEnterSend(false); });
    connect(sendMenuButton_, &ClickLabel::clicked, this, [this] { sendKeyMenu_->popup(QCursor::pos()); });

    quickReplyMenu_ = new QMenu(this);
    quickReplyMenu_->setToolTipsVisible(true);
    connect(quickReplyButton_, &QToolButton::clicked, this, [this] {
        buildQuickReplyMenu();
        quickReplyMenu_->popup(QCursor::pos());
    });
    connect(fontButton_, &QToolButton::clicked, this, &ChatWindow::openFontDialog);

    connect(screenCaptureButton_, &QToolButton::clicked, this, &ChatWindow::captureScreen);
    connect(emoticonButton_, &QToolButton::clicked, this, &ChatWindow::showEmoticonPicker);
    connect(sendPictureButton_, &QToolButton::clicked, this, &ChatWindow::choosePictureFile);
    // Buttons are enabled only if the hook was set at construction. Their handlers test the hook
    // again on each click.
    videoChatButton_->setEnabled(bool(chatWindowHooks().startVideoChat));
    connect(videoChatButton_, &ClickLabel::clicked, this, [this] {
        if (chatWindowHooks().startVideoChat)
            chatWindowHooks().startVideoChat(sign_);
    });
    sendFileButton_->setEnabled(bool(chatWindowHooks().sendFiles));
    connect(sendFileButton_, &ClickLabel::clicked, this, [this] {
        // The dialog starts in settings.defaultOpenDir, but unlike insertPictureFile this path
        // does not update it.
        const QStringList paths = QFileDialog::getOpenFileNames(this, {}, settings.defaultOpenDir);
        if (!paths.isEmpty() && chatWindowHooks().sendFiles)
            chatWindowHooks().sendFiles(sign_, paths);
    });
    // files dropped on the input box are offered to the contact
    inputBox_->viewport()->installEventFilter(this);
    remoteAssistButton_->setEnabled(bool(chatWindowHooks().requestRemoteAssistance));
    connect(remoteAssistButton_, &ClickLabel::clicked, this, [this] {
        if (chatWindowHooks().requestRemoteAssistance)
            chatWindowHooks().requestRemoteAssistance(sign_);
    });

    connect(workArea_, &WorkArea::viewUserInfoClicked, this, [this] {
        if (chatWindowHooks().showFriendInfo)
            chatWindowHooks().showFriendInfo(sign_);
    });
    // Releasing the mouse on the caption shows the friend's info; see eventFilter.
    chatCaption_->installEventFilter(this);

    // The menu is built fresh on each request, so Copy and Save Picture reflect the selection at
    // that moment. WA_DeleteOnClose frees the menu after use.
    for (RichTextView* control : {historyView_, inputBox_}) {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(control, &QWidget::customContextMenuRequested, this, [this, control] {
            QMenu* menu = buildDialogPopup(control);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(QCursor::pos());
        });
        connect(control, &RichTextView::urlClick, this, &ChatWindow::openLink);
    }
    // Each edit can send a typing notice and reapplies the user's font; see sendMemoChanged.
    connect(inputBox_, &QTextEdit::textChanged, this, &ChatWindow::sendMemoChanged);
    connect(inputBox_, &RichTextView::pasteImage, this, &ChatWindow::insertPastedPicture);
    connect(historyView_, &RichTextView::failedPictureClicked, this,
            [this](const QString& name) { retryPictures(name); });
    // The clicked handle is not used: the core resends every waiting message of this contact.
    connect(historyView_, &RichTextView::resendClicked, this, [this](std::uint32_t) {
        // Sent in the order written, with the ones before it; to a contact shown offline once it
        // answers.
        if (services.core && core().resendWaitingMessages(sign_) == CoreEngine::ResendResult::AskedContact)
            core().showNotice(sign_, waitingForContactNotice());
    });
    // files pasted into the input box (or dropped where the filter above did not take them)
    connect(inputBox_, &RichTextView::dropFiles, this, [this](const QString& files) {
        // Pasted names are separated by '\r', so "a\rb" gives two paths. filesOffered is emitted
        // whether or not the sendFiles hook exists.
        emit filesOffered(files.split(u'\r'));
        if (chatWindowHooks().sendFiles) {
            chatWindowHooks().sendFiles(sign_, files.split(u'\r'));
            return;
        }
        // Without file transfer, the user learns why nothing happened.
        infoArea_->showInfo(QStringLiteral("文件传输功能尚未提供，未发送: %1").arg(QString(files).replace(u'\r', u' ')),
                            InfoArea::iiWarning, true);
    });
    // The input box's own filter catches the send key. The history view's filters forward typed
    // keys and handle double-clicks.
    inputBox_->installEventFilter(this);
    historyView_->installEventFilter(this);
    historyView_->viewport()->installEventFilter(this);
}

// Safe to call again: only the first call clears session_ and emits unbound. After that, code that
// checks session_ skips sending and typing notices.
void ChatWindow::unbind()
{
    if (!bound_)
        return;
    bound_ = false;
    session_ = nullptr;
    emit unbound(sign_);
}

void ChatWindow::formShow()
{
    inputBox_->applyFont(settings.font);
    refreshHeader(true);
    showUnreadMessages();
    inputBox_->setFocus();
}

// Empty when the user's own record is not in the store.
QString ChatWindow::ownNickName() const
{
    ContactRecord own;
    return context_.users.get(ownSign, own) ? own.nickName() : QString();
}

// Nothing is taken from the session unless the contact's record exists. The messages are added to
// backlog_, so they are written after anything already queued there.
void ChatWindow::showUnreadMessages()
{
    ContactRecord contact;
    if (!context_.users.get(sign_, contact))
        return;
    const QString ownName = ownNickName();
    if (!session_)
        return;
    // The unread messages, and the user's own that still wait to be sent, in the order stored.
    QList<HistoryRecord> shown = session_->takeUnread();
    // Only the outbox's handles get a waiting mark; unread incoming messages get 0.
    QList<std::uint32_t> waiting;
    if (Outbox* outbox = context_.sender.outbox()) {
        for (const Outbox::Entry& entry : outbox->waitingFor(sign_)) {
            HistoryRecord record;
            if (context_.chats.get(entry.handle, record)) {
                shown.append(record);
                waiting.append(entry.handle);
            }
        }
    }
    // Unread and waiting messages are merged by history handle. For example, unread 5 and 9 with
    // waiting 7 give 5, 7, 9. The stable sort keeps the input order of equal handles.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const HistoryRecord& a, const HistoryRecord& b) { return a.handle() < b.handle(); });
    for (const HistoryRecord& message : shown)
        backlog_.push_back({message.outgoing(), message.outgoing() ? ownName : contact.nickName(), defaultFontFormat(),
                            message.text(), message.time(), waiting.contains(message.handle()) ? message.handle() : 0});
    showBacklog();
}

// writingBacklog_ tells appendMessage not to lock and unlock the view itself or end each block
// with the usual end handling. The lock, unlock and scroll happen once per slice here.
void ChatWindow::showBacklog()
{
    // A long backlog is written a slice at a time with the view locked, laid out once a
    // slice, so the window (and every other) stays responsive while it fills.
    QElapsedTimer slice;
    slice.start();
    writingBacklog_ = true;
    historyView_->lockRedraw(true);
    // The elapsed time is checked before each message, so each slice writes at least one message.
    while (!backlog_.empty() && slice.elapsed() < BacklogSliceMilliseconds) {
        const ShownMessage message = std::move(backlog_.front());
        backlog_.pop_front();
        appendMessage(message.outgoing, message.name, message.font, message.text, message.time, message.waitingHandle);
    }
    writingBacklog_ = false;
    historyView_->lockRedraw(false);
    historyView_->scrollToEnd();
    // The rest waits for the event loop. Because the window is the context object, the call is
    // dropped if the window has been deleted meanwhile.
    if (!backlog_.empty())
        QTimer::singleShot(0, this, &ChatWindow::showBacklog);
}

// Keeps arrival order: while a backlog is still being written, a new message waits behind it.
void ChatWindow::showMessage(ShownMessage message)
{
    if (!backlog_.empty()) {
        backlog_.push_back(std::move(message)); // after the older ones still waiting
        return;
    }
    appendMessage(message.outgoing, message.name, message.font, message.text, message.time, message.waitingHandle);
}

// ---- header ----

void ChatWindow::refreshHeader(bool firstShow)
{
    // On first show, this starts fetching the avatar and any picture placeholders.
    if (firstShow && pictures_)
        pictures_->requestNext(); // the avatar, when it is missing
    ContactRecord contact;
    if (!context_.users.get(sign_, contact))
        return;
    // For example, nickname "Ann" with user id "1001" gives the caption "Ann(1001)".
    contactCaption_ = contact.nickName() + QLatin1Char('(') + contact.userId() + QLatin1Char(')');
    showCaption();
    setWindowTitle(QStringLiteral("与 ") + contact.nickName() + QStringLiteral(" 交谈中"));

    const auto present = [](int status) { return status == StatusOnline || status == StatusAway; };
    // shownStatus_ is -1 before the first refresh, so the first showing never retries. Going from
    // offline to online or away retries the failed pictures; going from away to online does not.
    if (shownStatus_ >= 0 && !present(shownStatus_) && present(contact.status()))
        retryPictures(); // back online: what failed is asked for again
    shownStatus_ = contact.status();
    switch (contact.status()) {
    case StatusOnline:
        infoArea_->hideInfo();
        break;
    case StatusAway:
        infoArea_->showInfo(QStringLiteral("对方离开,可能无法立即回复"), InfoArea::iiWarning, false);
        break;
    // Any status other than online or away shows the offline warning.
    default:
        infoArea_->showInfo(QStringLiteral("对方不在线,可能无法立即回复"), InfoArea::iiWarning, false);
        if (session_)
            session_->setPeerTyping(false); // nobody types there any more
        break;
    }

    // The file is "Tree<n>.png" with n from statusPictureName. When the skin lacks it, the icons
    // stay as they were.
    const QPixmap statusPicture = loadSkinPixmap(QStringLiteral("Tree%1.png").arg(statusPictureName(contact)));
    if (!statusPicture.isNull()) {
        setWindowIcon(QIcon(statusPicture));
        titleIcon_->setPixmap(statusPicture);
    }
    workArea_->showContactCard(contact.nickName(), contact.communication(), avatarFileOf(contact), contact.email(),
                               contact.phone());
}

// The tooltip takes the caption text made plain.
void ChatWindow::showCaption()
{
    const bool typing = session_ && session_->peerTyping();
    chatCaption_->setText(typing ? contactCaption_ + TypingMark : contactCaption_);
    chatCaption_->setToolTip(plainToolTip(chatCaption_->text()));
}

// ---- events ----

void ChatWindow::doChatEvent(const Event& received)
{
    // evContactChanged and evOutboxChanged carry a contact sign and are ignored for other
    // contacts; the comparison ignores case.
    switch (received.code) {
    case evContactChanged:
        if (received.key.compare(sign_, Qt::CaseInsensitive) == 0)
            refreshHeader();
        break;
    case evChatMessage:
        receiveMessage(received.text);
        break;
    case evTyping:
        break; // the session keeps the mark; the caption follows it
    case evChatNotice:
        appendNotice(received.text);
        flashWindow();
        break;
    case evMediaStopped:
        workArea_->removeMediaPane();
        historyView_->scrollToEnd();
        break;
    case evFileOver:
        // The event text is the pane's number; text that is not a number gives 0.
        workArea_->removeTransferPane(received.text.trimmed().toULongLong());
        historyView_->scrollToEnd();
        break;
    case evRemoteStopped:
        workArea_->removeRemotePane();
        historyView_->scrollToEnd();
        break;
    case evEmoticonChosen:
        // The emoticon is inserted only with an image cache, but focus returns to the input box
        // either way.
        if (services.images)
            inputBox_->insertPictureFile(images().pictureFile(received.text), received.text);
        inputBox_->setFocus();
        break;
    case evPictureArrived:
        pictureArrived(received.text);
        break;
    case evOutboxChanged:
        if (received.key.compare(sign_, Qt::CaseInsensitive) == 0)
            refreshWaitingMarks();
        break;
    default:
        break;
    }
}

void ChatWindow::receiveMessage(const QString& record)
{
    // A record that does not parse is dropped silently. The current time is handed to the reader.
    const std::optional<ChatMessage> message = readChatMessage(record, QDateTime::currentDateTime());
    if (!message)
        return;
    ContactRecord contact;
    // If the contact is not in the store, the message is still shown, under an empty name.
    context_.users.get(sign_, contact);
    showMessage({false, contact.nickName(), message->font, message->text, message->time, 0});
    flashWindow();
}

void ChatWindow::flashWindow()
{
    // Only a window that is not active is flashed.
    if (!isActiveWindow())
        QApplication::alert(this);
}

// ---- the conversation ----

void ChatWindow::appendMessage(bool outgoing, const QString& name, const FontFormat& font, const QString& text,
                               const QDateTime& time, std::uint32_t waitingHandle)
{
    // Each message normally locks, writes, unlocks and ends its own block. During a backlog,
    // showBacklog does the locking and scrolling once per slice.
    if (!writingBacklog_)
        historyView_->lockRedraw(true);
    historyView_->beginBlock();
    historyView_->setHeaderStyle(outgoing);
    // The header line is the name and the time, e.g. "Ann 09:05:03", styled by direction.
    historyView_->insertText(name + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss")));
    historyView_->beginBlock();
    // Picture tags and links are converted only from here on, so the header line is left alone.
    const int bodyStart = historyView_->endPosition();
    historyView_->applyBodyFont(font);
    historyView_->insertText(text);
    historyView_->tagsToPictures(bodyStart);
    historyView_->markUrls(bodyStart);
    if (waitingHandle != 0)
        historyView_->insertWaitingMark(waitingHandle);
    // Placeholders from this message are queued for download.
    if (pictures_)
        pictures_->requestNext();
    if (writingBacklog_) {
        historyView_->endBlock(false);
        return;
    }
    historyView_->lockRedraw(false);
    historyView_->endBlock();
}

void ChatWindow::appendNotice(const QString& text)
{
    historyView_->beginBlock();
    historyView_->setNoticeStyle();
    const int start = historyView_->endPosition();
    // noticeIconPicture is a picture tag that tagsToPictures turns into the notice icon. Notices
    // use markLinks, not the message's markUrls.
    historyView_->insertText(noticeIconPicture + text + QLatin1Char('\n'));
    historyView_->tagsToPictures(start);
    historyView_->markLinks(start);
    historyView_->endBlock();
}

// ---- sending ----

void ChatWindow::sendChatMessage()
{
    ContactRecord contact, own;
    // Without a session or either contact record, nothing is sent.
    if (!session_ || !context_.users.get(sign_, contact) || !context_.users.get(ownSign, own))
        return; // the text stays in the input box
    QString sent;
    std::uint32_t handle = 0;
    // The session reports the record it sent and its history handle. The window shows the parsed
    // record rather than the raw input.
    if (!session_->send(inputBox_->getMessageText(), &sent, &handle))
        return;
    const std::optional<ChatMessage> message = readChatMessage(sent, QDateTime::currentDateTime());
    Outbox* outbox = context_.sender.outbox();
    // The waiting mark appears only while the outbox still holds the handle, for example when the
    // message could not go out yet.
    if (message)
        showMessage({true, own.nickName(), message->font, message->text, message->time,
                     outbox && outbox->isWaiting(handle) ? handle : 0});
}

void ChatWindow::quickReply(const QString& text)
{
    inputBox_->setFocus();
    // suppressTyping_ keeps sendMemoChanged from reacting while the reply is inserted.
    suppressTyping_ = true; // a quick reply goes at once: no typing notice
    QTextCursor end = inputBox_->textCursor();
    end.movePosition(QTextCursor::End);
    // An existing draft is kept and the reply goes on its own line after it, so both are sent
    // together.
    if (!inputBox_->document()->isEmpty())
        end.insertBlock();
    end.insertText(text);
    suppressTyping_ = false;
    sendChatMessage();
}

void ChatWindow::sendMemoChanged()
{
    // The flag is set only by quickReply; see there.
    if (suppressTyping_)
        return;
    if (!inputBox_->textCursor().hasSelection()) // with a selection the merge would change the text again
        inputBox_->mergeCurrentCharFormat(charFormatOf(settings.font));
    if (session_)
        session_->inputChanged(inputBox_->document()->characterCount() - 1);
}

bool ChatWindow::sendKeyPressed(const QKeyEvent& key) const
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    // The keypad modifier is removed so that the numeric keypad's Enter acts like Return.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    // With Enter sending, only a bare Enter sends. Otherwise only Ctrl+Enter sends. Every other
    // Enter, Shift+Enter included, becomes a new line in eventFilter.
    return settings.pressentersend ? modifiers == Qt::NoModifier : modifiers == Qt::ControlModifier;
}

void ChatWindow::setPressEnterSend(bool enterSends)
{
    // Saved through noteSettingsChanged, and read again by the send-key menu the next time it
    // opens.
    settings.pressentersend = enterSends;
    noteSettingsChanged();
}

// ---- menus and dialogs ----

QString ChatWindow::quickReplyCaption(const QString& text)
{
    // Texts of up to 16 characters stay whole. A 20-character text shows its first 16 characters
    // plus "..".
    return text.size() <= QuickReplyCaptionLength ? text : text.left(QuickReplyCaptionLength) + QStringLiteral("..");
}

void ChatWindow::buildQuickReplyMenu()
{
    // Rebuilt from quickReplyList on each opening, so edited replies appear at once. The full text
    // goes into the tooltip.
    quickReplyMenu_->clear();
    for (const QString& text : quickReplyList) {
        QAction* item = quickReplyMenu_->addAction(quickReplyCaption(text));
        item->setToolTip(text);
        item->setStatusTip(text);
        connect(item, &QAction::triggered, this, [this, text] { quickReply(text); });
    }
    quickReplyMenu_->addSeparator();
    QAction* custom = quickReplyMenu_->addAction(QStringLiteral("自定义快捷回复信息..."));
    custom->setEnabled(bool(chatWindowHooks().showSettings));
    connect(custom, &QAction::triggered, this, [] {
        if (chatWindowHooks().showSettings)
            chatWindowHooks().showSettings(2);
    });
}

QMenu* ChatWindow::buildDialogPopup(RichTextView* control)
{
    auto* menu = new QMenu(this);
    // Paste and Clear are enabled only for the input box. The caller pops the menu up and frees it
    // when it closes.
    const bool input = control->role() == RichTextView::Role::InputBox;
    QAction* copy = menu->addAction(QStringLiteral("复制"), control, &QTextEdit::copy);
    copy->setEnabled(control->textCursor().hasSelection());
    menu->addAction(QStringLiteral("粘贴"), control, &QTextEdit::paste)->setEnabled(input);
    menu->addAction(QStringLiteral("清除"), control, &QTextEdit::clear)->setEnabled(input);
    menu->addAction(QStringLiteral("全选"), control, &QTextEdit::selectAll);
    QAction* save = menu->addAction(QStringLiteral("图片另存为"), this, [this, control] { savePicture(control); });
    save->setEnabled(!control->selectedPictureFile().isEmpty());
    return menu;
}

void ChatWindow::openFontDialog()
{
    // open() does not block. The font is applied only when the dialog is accepted, and the dialog
    // deletes itself on close.
    auto* dialog = new ChatFontDialog(settings.font, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { applyChosenFont(dialog->chosenFont()); });
    dialog->open();
}

void ChatWindow::applyChosenFont(const FontFormat& font)
{
    // The setting is changed, published to the shared values and saved. Only the input box is
    // restyled; history already shown keeps its fonts.
    settings.font = font;
    context_.values.publish();
    noteSettingsChanged();
    inputBox_->applyFont(font);
}

void ChatWindow::savePicture(RichTextView* control)
{
    const QString source = control->selectedPictureFile();
    if (source.isEmpty())
        return;
    QString target = QFileDialog::getSaveFileName(this, QStringLiteral("另存图片为"), settings.defaultSaveDir,
                                                  QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.gif)"));
    if (target.isEmpty())
        return;
    const QFileInfo chosen(target);
    // The chosen extension is replaced by the source's. For example, "x/a.jpg" for a source ending
    // in ".gif" becomes "x/a.gif".
    target = chosen.path() + QLatin1Char('/') + chosen.completeBaseName() + QLatin1Char('.')
        + QFileInfo(source).suffix();
    // An existing file is not overwritten; the user is warned instead.
    if (QFileInfo::exists(target)) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("文件已经存在，没有覆盖：") + target);
        return;
    }
    if (!QFile::copy(source, target))
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("无法保存图片：") + target);
}

void ChatWindow::openLink(const QString& link)
{
    // Existing paths come first: a folder opens itself, and a file opens the folder that holds it.
    const QFileInfo file(link.trimmed());
    if (file.exists()) {
        // The file manager shows the folder that holds it; the file itself is never run.
        QDesktopServices::openUrl(QUrl::fromLocalFile(file.isDir() ? file.absoluteFilePath() : file.absolutePath()));
        return;
    }
    const QUrl url(link.trimmed());
    // Anything else that is not a web link is ignored without a word.
    if (isWebLink(url))
        QDesktopServices::openUrl(url);
}

// ---- keys and closing ----

bool ChatWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Keys in the input box: the send key sends, and any other Enter is a new line instead of the
    // editor's own handling.
    if (watched == inputBox_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (sendKeyPressed(*key)) {
            sendChatMessage();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            inputBox_->textCursor().insertBlock(); // every other Enter is a plain new line
            return true;
        }
    } else if (watched == historyView_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Printable keys typed without Ctrl, Shift or Alt in the history view are replayed into
        // the input box after it takes focus. Shifted letters are not forwarded.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
        if (plain && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            inputBox_->setFocus();
            QKeyEvent replay(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QApplication::sendEvent(inputBox_, &replay);
            return true;
        }
    } else if (watched == inputBox_->viewport()
               && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
                   || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList paths;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        // Drags are accepted only when they carry local files and file sending exists. Otherwise
        // they go on to the input box's own handling, which may emit dropFiles. Only the final
        // drop sends.
        if (!paths.isEmpty() && chatWindowHooks().sendFiles) {
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop)
                chatWindowHooks().sendFiles(sign_, paths);
            return true;
        }
    } else if (watched == historyView_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Double-clicking the history view jumps to the newest message.
        historyView_->scrollToEnd();
        return true;
    } else if (watched == chatCaption_ && event->type() == QEvent::MouseButtonRelease) {
        // The release is not consumed, so the caption still gets it.
        if (chatWindowHooks().showFriendInfo)
            chatWindowHooks().showFriendInfo(sign_);
    }
    return ChatWindowFrame::eventFilter(watched, event);
}

bool ChatWindow::canCloseAtOnce() const
{
    // An empty draft and no transfer, media or remote pane let the window close without asking.
    return inputBox_->document()->isEmpty() && !workArea_->hasTransferPanes() && !workArea_->hasMediaPane()
        && !workArea_->hasRemotePane();
}

void ChatWindow::addQuitLosses(QuitLosses& losses) const
{
    ContactRecord contact;
    context_.users.get(sign_, contact);
    // The name falls back from nickname to user id, and then to the first 8 characters of the
    // sign.
    const QString name = !contact.nickName().isEmpty() ? contact.nickName()
        : !contact.userId().isEmpty()                  ? contact.userId()
                                                       : sign_.left(8);
    if (!inputBox_->document()->isEmpty())
        losses.addDraft(name);
    // Transfers are added with their count, even when it is 0.
    losses.addTransfers(name, workArea_->transferPaneCount());
    if (workArea_->hasMediaPane())
        losses.addVideoChat(name);
    if (workArea_->hasRemotePane())
        losses.addRemoteAssistance(name);
}

void ChatWindow::closeWithoutAsking()
{
    // closeConfirmed_ is set first, so closeEvent skips the question. A question that is already
    // open is closed.
    closeConfirmed_ = true;
    if (closeQuestion_)
        closeQuestion_->close();
    close();
}

void ChatWindow::askToClose()
{
    // Only one question exists at a time; another close request just raises it. The QPointer
    // becomes null once the box deletes itself on closing.
    if (closeQuestion_) {
        closeQuestion_->raise();
        return;
    }
    closeQuestion_ = new QMessageBox(QMessageBox::Question, QStringLiteral("提示"),
                                     QStringLiteral("正在聊天，传输文件或语音视频当中，真的要关闭吗？"),
                                     QMessageBox::Ok | QMessageBox::Cancel, this);
    closeQuestion_->setAttribute(Qt::WA_DeleteOnClose);
    closeQuestion_->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    closeQuestion_->button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    // The box is not modal-blocking. On Ok, close runs again with the confirmation set; Cancel
    // leaves the window open.
    connect(closeQuestion_, &QMessageBox::finished, this, [this](int answer) {
        if (answer != QMessageBox::Ok)
            return;
        closeConfirmed_ = true;
        close();
    });
    closeQuestion_->open();
}

void ChatWindow::closeEvent(QCloseEvent* event)
{
    // The window closes at once when confirmed or when nothing would be lost. Otherwise the close
    // is refused and the user is asked.
    if (!closeConfirmed_ && !canCloseAtOnce()) {
        event->ignore();
        askToClose();
        return;
    }
    // From here on, messages for the contact are kept unread instead of going to this window.
    unbind();
    event->accept();
}

} // namespace telmir

namespace telmir {

// ---- pictures ----

QString ChatWindow::nextMissingPicture()
{
    // The avatar is asked for at most once per window, until retryPictures with an empty name
    // clears avatarAsked_. It is asked only when the avatar name has the cache's name length and
    // the picture is not cached. After that, the history's first placeholder is the next name.
    // This is called only by the downloader, which exists only with an image cache.
    ContactRecord contact;
    if (context_.users.get(sign_, contact) && avatarAsked_.isEmpty()) {
        const QString avatar = contact.pictureId();
        if (avatar.size() == ImageCache::NameLength && !images().hasPicture(avatar)) {
            avatarAsked_ = avatar;
            return avatar;
        }
    }
    return historyView_->firstPlaceholder();
}

void ChatWindow::pictureDownloaded(const QString& name)
{
    // An empty file means the download did not deliver. Those placeholders show the failed picture
    // instead, and the header is refreshed in case the avatar arrived.
    const QString file = images().pictureFile(name);
    if (file.isEmpty())
        historyView_->failPlaceholders(name, images().pictureFile(downloadFailedPicture));
    else
        historyView_->replacePlaceholders(name, file);
    refreshHeader();
}

void ChatWindow::pictureArrived(const QString& name)
{
    if (!services.images)
        return;
    const QString file = images().pictureFile(name);
    // Any copy reaching the cache fills the placeholders. The header is redrawn only when the name
    // is the contact's avatar, compared without case.
    if (!file.isEmpty())
        historyView_->replacePlaceholders(name, file);
    ContactRecord contact;
    if (context_.users.get(sign_, contact) && contact.pictureId().compare(name, Qt::CaseInsensitive) == 0)
        refreshHeader();
}

void ChatWindow::retryPictures(const QString& name)
{
    if (!services.images)
        return;
    // An empty name retries everything, the avatar included.
    if (name.isEmpty())
        avatarAsked_.clear();
    // Failed placeholders go back to the download placeholder picture before the downloader asks
    // for names again.
    historyView_->retryFailed(name, images().pictureFile(downloadPlaceholderPicture));
    if (pictures_)
        pictures_->requestNext();
}

void ChatWindow::refreshWaitingMarks()
{
    Outbox* outbox = context_.sender.outbox();
    // Without an outbox, every waiting mark is removed.
    for (const std::uint32_t handle : historyView_->waitingMarks())
        if (!outbox || !outbox->isWaiting(handle))
            historyView_->removeWaitingMark(handle);
}

void ChatWindow::showEmoticonPicker()
{
    // The picker is created on first use as a child of the window, then shown at the cursor for
    // this contact.
    if (!emoticonPicker_) {
        emoticonPicker_ = new EmoticonPicker(this);
        connect(emoticonPicker_, &EmoticonPicker::managerRequested, this, [] { EmoticonManager::showManager(); });
    }
    emoticonPicker_->showPicker(sign_, QCursor::pos());
}

void ChatWindow::captureScreen()
{
    // The capture is saved in the user's images folder. Focus returns to the input box even if
    // registration gives no name.
    const QString file = ScreenCaptureWindow::captureScreen(userImagesFolder(), this);
    if (file.isEmpty() || !services.images)
        return;
    // The file lies in the images folder already: registered where it is.
    const QString name = images().registerPicture(file, false);
    if (!name.isEmpty())
        inputBox_->insertPictureFile(file, name);
    inputBox_->setFocus();
}

void ChatWindow::insertPastedPicture(const QString& file)
{
    if (!services.images)
        return;
    // The pasted file is registered by copying. The input box shows the cache's file under the
    // returned name.
    const QString name = images().registerPicture(file, true);
    if (!name.isEmpty())
        inputBox_->insertPictureFile(images().pictureFile(name), name);
}

void ChatWindow::choosePictureFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择要发送的图片文件"),
                                                      settings.defaultOpenDir,
                                                      QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.gif *.png)"));
    if (!file.isEmpty())
        insertPictureFile(file);
}

void ChatWindow::insertPictureFile(const QString& file)
{
    const QFileInfo info(file);
    // The size check comes before anything else. A file that passes updates defaultOpenDir even if
    // it turns out not to be a picture.
    if (pictureFileTooLarge(info.size())) {
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("您传输的图片太大了，请使用文件传输功能直接传送。"));
        return;
    }
    settings.defaultOpenDir = info.absolutePath();
    noteSettingsChanged();
    // A file that QImage cannot load is not a picture.
    if (QImage(file).isNull() || !services.images)
        return; // not a picture: ignored without a word
    const QString name = images().registerPicture(info.absoluteFilePath(), true);
    if (!name.isEmpty())
        inputBox_->insertPictureFile(images().pictureFile(name), name);
    inputBox_->setFocus();
}

} // namespace telmir
