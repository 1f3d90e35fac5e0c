/*
 * Runs one chat window. It listens to its ChatSession for events and typing changes, writes
 * incoming, outgoing and unread messages into the history view, and sends the input box's text
 * through the session. Unread messages are written in time-limited slices from a backlog queue,
 * and any message arriving meanwhile is queued behind them so the order is kept. The window stays
 * bound to its session until it closes or the session is destroyed; Unbind then clears the session
 * pointer and emits Unbound once. A close asks a question while text is typed or a work-area pane
 * is open, unless the close was already confirmed.
 */
#include "message_form.h"

#include "chat/chat_font_dialog.h"
#include "chat/chat_fonts.h"
#include "chat/chat_window.h"
#include "core/handler_values.h"
#include "chat/expand_work_form.h"
#include "chat/info_area.h"
#include "chat/rich_edit_ole.h"
#include "core/chat_commands.h"
#include "core/event_codes.h"
#include "core/services.h"
#include "store/chat_store.h"
#include "store/contact_store.h"
#include "store/image_cache.h"
#include "store/special_pictures.h"

#include <QActionGroup>
#include <QApplication>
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

namespace {

// ShowCaption appends this to the contact caption while the session reports the peer typing.
const QString TypingMark = QStringLiteral(" 正在输入...");

// The contact-tree picture for a status and sex: man online 2, offline 3, away 4; woman 5, 6, 7.
int StatusPicture(const TContactRecord& contact)
{
    // Any status that is neither online nor away counts as offline, giving 1. For example, an away
    // woman gives 5 + 2 = 7.
    const int state = contact.Status() == StatusOnline ? 0 : contact.Status() == StatusAway ? 2 : 1;
    // The match is a substring test. Any other text, including an empty one, gives the man's
    // pictures.
    const bool woman = contact.Sex().contains(QStringLiteral("女"));
    return (woman ? 5 : 2) + state;
}

QString AvatarFileOf(const TContactRecord& contact)
{
    // Without an image cache service, every contact shows the default avatar.
    return Services.Images ? Images().AvatarFile(contact.PictureId()) : TImageOle::DefaultAvatarFile();
}

bool IsWebLink(const QUrl& url)
{
    static const QStringList Schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                        QStringLiteral("mailto")};
    // Only these schemes are opened from a clicked link. The scheme is lowercased first, so "HTTP"
    // also passes.
    return url.isValid() && Schemes.contains(url.scheme().toLower());
}

} // namespace

TfrmMessage::TfrmMessage(telmir::ChatSession& session, QWidget* parent)
    : TTalkForm(parent), context_(session.context()), session_(&session), sign_(session.sign()), bound_(true)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The welcome notice is shown with auto-hide, so it disappears after the info area's
    // countdown.
    Image_InfoArea->ShowInfo(QStringLiteral("欢迎使用KestrinIM系统！"), TInfoArea::iiInformation, true);
    main_memo->Prepare();
    Send_Memo->Prepare();
    // The history view resolves picture tags through the image cache. Without a cache, every name
    // gives an empty file, and TagsToPictures falls back to its placeholder or inserts nothing.
    main_memo->PictureFile = [](const QString& name) { return Services.Images ? Images().PictureFile(name) : QString(); };

    connect(&session, &telmir::ChatSession::eventArrived, this, &TfrmMessage::DoChatEvent);
    connect(&session, &telmir::ChatSession::peerTypingChanged, this, &TfrmMessage::ShowCaption);
    // When the session is destroyed while the window still stands for it, the window unbinds
    // first, so Unbound fires and session_ is cleared. It then closes without the question, since
    // there is no chat left to keep. The bound_ test stops this path after the window has already
    // unbound itself while closing.
    connect(&session, &QObject::destroyed, this, [this] {
        if (!bound_)
            return;
        Unbind();
        CloseWithoutAsking();
    });

    BindCommands();
}

TfrmMessage::~TfrmMessage() { Unbind(); }

void TfrmMessage::BindCommands()
{
    connect(Lab_SendMsg, &TClickLabel::Clicked, this, &TfrmMessage::SendChatMessage);
    // Alt+S sends whatever the Enter-key setting says.
    auto* sendShortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+S")), this);
    connect(sendShortcut, &QShortcut::activated, this, &TfrmMessage::SendChatMessage);

    SendKeyPopup = new QMenu(this);
    // The exclusive action group makes the two send-key choices behave like radio items.
    auto* sendKeys = new QActionGroup(SendKeyPopup);
    QAction* enterSends = SendKeyPopup->addAction(QStringLiteral("按 Enter 键发送"));
    QAction* ctrlEnterSends = SendKeyPopup->addAction(QStringLiteral("按 Ctrl+Enter 键发送"));
    for (QAction* action : {enterSends, ctrlEnterSends}) {
        action->setCheckable(true);
        sendKeys->addAction(action);
    }
    // The check mark is set each time the menu opens, so it always mirrors
    // Settings.pressentersend, even if the setting changed since the menu was last shown.
    connect(SendKeyPopup, &QMenu::aboutToShow, this, [enterSends, ctrlEnterSends] {
        (Settings.pressentersend ? enterSends : ctrlEnterSends)->setChecked(true);
    });
    connect(enterSends, &QAction::triggered, this, [this] { SetPressEnterSend(true); });
    connect(ctrlEnterSends, &QAction::triggered, this, [this] { SetPressEnterSend(false); });
    connect(Lab_SendMsgMenu, &TClickLabel::Clicked, this, [this] { SendKeyPopup->popup(QCursor::pos()); });

    ShortCutPopup = new QMenu(this);
    ShortCutPopup->setToolTipsVisible(true);
    // The menu is rebuilt on every click, so it shows the quick-reply list as it is at that
    // moment.
    connect(Tsb_QuickSend, &QToolButton::clicked, this, [this] {
        BuildQuickReplyMenu();
        ShortCutPopup->popup(QCursor::pos());
    });
    connect(Tsb_Font, &QToolButton::clicked, this, &TfrmMessage::OpenFontDialog);

    // Session buttons, pictures, emoticons and screen capture are not offered yet.
    for (QWidget* later : std::initializer_list<QWidget*>{Lab_SendFile, Lab_VSChat, Lab_RmtControl, Tsb_Icon,
                                                          Tsb_SendImage, Tsb_CopyScreen})
        later->setEnabled(false);

    connect(WorkArea, &TFrmExpandWorkForm::ViewUserInfoClicked, this, [this] {
        if (ChatWindowHooks().ShowFriendInfo)
            ChatWindowHooks().ShowFriendInfo(sign_);
    });
    // A release of the mouse on the caption opens the friend's info; this is handled in
    // eventFilter.
    Lab_FormCaption->installEventFilter(this);

    for (TRichEditOle* control : {main_memo, Send_Memo}) {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(control, &QWidget::customContextMenuRequested, this, [this, control] {
            // A fresh menu is built for each request and deleted when it closes, so its enabled
            // items match the current selection and role.
            QMenu* menu = BuildDialogPopup(control);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(QCursor::pos());
        });
        connect(control, &TRichEditOle::URLClick, this, &TfrmMessage::OpenLink);
    }
    // Every edit of the input box reapplies the user's font and reports the new length to the
    // session.
    connect(Send_Memo, &QTextEdit::textChanged, this, &TfrmMessage::SendMemoChanged);
    Send_Memo->installEventFilter(this);
    main_memo->installEventFilter(this);
    // The history view's mouse events arrive at its viewport, so the double-click filter has to be
    // installed there and not only on the editor itself.
    main_memo->viewport()->installEventFilter(this);
}

void TfrmMessage::Unbind()
{
    // The early return makes Unbind safe to call twice (from closeEvent and again from the
    // destructor), so Unbound is emitted only once.
    if (!bound_)
        return;
    bound_ = false;
    // From here on, Session() returns null and every session_ test in this window skips sending
    // and typing notices.
    session_ = nullptr;
    emit Unbound(sign_);
}

void TfrmMessage::FormShow()
{
    // The input box takes the user's font before anything is typed. RefreshHeader and
    // ShowUnreadMessages both need the contact record.
    Send_Memo->ApplyFont(Settings.Font);
    RefreshHeader(true);
    ShowUnreadMessages();
    Send_Memo->setFocus();
}

QString TfrmMessage::OwnNickName() const
{
    TContactRecord own;
    // If the own record is missing, outgoing unread messages show with an empty name.
    return context_.Users.Get(OwnSign, own) ? own.NickName() : QString();
}

void TfrmMessage::ShowUnreadMessages()
{
    TContactRecord contact;
    // If the contact is unknown, its unread messages stay with the session and are not taken.
    if (!context_.Users.Get(sign_, contact))
        return;
    const QString ownName = OwnNickName();
    if (!session_)
        return;
    // takeUnread hands over the messages. Outgoing ones are named with the own nickname and
    // incoming ones with the contact's, all in the default font.
    for (const TChatRecord& message : session_->takeUnread())
        backlog_.push_back({message.Outgoing(), message.Outgoing() ? ownName : contact.NickName(), DefaultFontFormat(),
                            message.Text(), message.Time()});
    ShowBacklog();
}

void TfrmMessage::ShowBacklog()
{
    // A long backlog is written a slice at a time with the view locked, laid out once a
    // slice, so the window (and every other) stays responsive while it fills.
    QElapsedTimer slice;
    // The time check runs before each message and starts near 0 ms, so every call writes at least
    // one message when the queue is not empty, then stops once 8 ms have passed.
    slice.start();
    // While writingBacklog_ is set, AppendMessage leaves the lock and the scrolling to this loop,
    // so a slice is laid out and scrolled only once.
    writingBacklog_ = true;
    main_memo->LockRedraw(true);
    while (!backlog_.empty() && slice.elapsed() < BacklogSliceMilliseconds) {
        const TShownMessage message = std::move(backlog_.front());
        backlog_.pop_front();
        AppendMessage(message.Outgoing, message.Name, message.Font, message.Text, message.Time);
    }
    writingBacklog_ = false;
    main_memo->LockRedraw(false);
    main_memo->ScrollToEnd();
    if (!backlog_.empty())
        QTimer::singleShot(0, this, &TfrmMessage::ShowBacklog);
}

void TfrmMessage::ShowMessage(TShownMessage message)
{
    // While older unread messages are still queued, a new message must wait behind them, or it
    // would appear above them in the history.
    if (!backlog_.empty()) {
        backlog_.push_back(std::move(message)); // after the older ones still waiting
        return;
    }
    AppendMessage(message.Outgoing, message.Name, message.Font, message.Text, message.Time);
}

// ---- header ----

void TfrmMessage::RefreshHeader(bool firstShow)
{
    Q_UNUSED(firstShow); // a missing avatar is fetched once pictures travel
    TContactRecord contact;
    if (!context_.Users.Get(sign_, contact))
        return;
    // The caption reads as the nickname followed by the user id in parentheses.
    contactCaption_ = contact.NickName() + QLatin1Char('(') + contact.UserId() + QLatin1Char(')');
    ShowCaption();
    setWindowTitle(QStringLiteral("与 ") + contact.NickName() + QStringLiteral(" 交谈中"));

    switch (contact.Status()) {
    case StatusOnline:
        Image_InfoArea->HideInfo();
        break;
    case StatusAway:
        Image_InfoArea->ShowInfo(QStringLiteral("对方离开,可能无法立即回复"), TInfoArea::iiWarning, false);
        break;
    default:
        Image_InfoArea->ShowInfo(QStringLiteral("对方不在线,可能无法立即回复"), TInfoArea::iiWarning, false);
        // An offline contact cannot be typing, so any typing mark left in the session is cleared
        // here.
        if (session_)
            session_->setPeerTyping(false); // nobody types there any more
        break;
    }

    // The status picture comes from the computed number; an away woman loads "Tree7.png". If the
    // file does not load, the window icon and title icon stay as they were.
    const QPixmap statusPicture = LoadSkinPixmap(QStringLiteral("Tree%1.png").arg(StatusPicture(contact)));
    if (!statusPicture.isNull()) {
        setWindowIcon(QIcon(statusPicture));
        Image_TitleIcon->setPixmap(statusPicture);
    }
    WorkArea->ShowContactCard(contact.NickName(), contact.Communication(), AvatarFileOf(contact), contact.Email(),
                              contact.Phone());
}

void TfrmMessage::ShowCaption()
{
    // Once the window has unbound, session_ is null and the caption shows without the typing mark.
    const bool typing = session_ && session_->peerTyping();
    Lab_FormCaption->setText(typing ? contactCaption_ + TypingMark : contactCaption_);
    Lab_FormCaption->setToolTip(Lab_FormCaption->text());
}

// ---- events ----

void TfrmMessage::DoChatEvent(const TEventData& data)
{
    switch (data.Code) {
    case evContactChanged:
        // Contact changes for other contacts are ignored. The sign is compared case-insensitively.
        if (data.Key.compare(sign_, Qt::CaseInsensitive) == 0)
            RefreshHeader();
        break;
    case evChatMessage:
        ReceiveMessage(data.Text);
        break;
    case evTyping:
        break; // the session keeps the mark; the caption follows it
    case evChatNotice:
        AppendNotice(data.Text);
        FlashWindow();
        break;
    case evMediaStopped:
        WorkArea->RemoveMediaPane();
        main_memo->ScrollToEnd();
        break;
    case evFileOver:
        // The event text carries the transfer's number. It is trimmed and parsed, and text that is
        // not a number gives 0.
        WorkArea->RemoveTransferPane(data.Text.trimmed().toULongLong());
        main_memo->ScrollToEnd();
        break;
    case evRemoteStopped:
        WorkArea->RemoveRemotePane();
        main_memo->ScrollToEnd();
        break;
    default:
        break; // picture requests and emoticons arrive once pictures travel
    }
}

void TfrmMessage::ReceiveMessage(const QString& record)
{
    const std::optional<TChatMessage> message = ReadChatMessage(record, QDateTime::currentDateTime());
    // A record that does not parse is dropped without a notice and without flashing.
    if (!message)
        return;
    TContactRecord contact;
    // The lookup's result is not checked, so an unknown contact's message shows with whatever name
    // a default record holds.
    context_.Users.Get(sign_, contact);
    ShowMessage({false, contact.NickName(), message->Font, message->Text, message->Time});
    FlashWindow();
}

void TfrmMessage::FlashWindow()
{
    // The taskbar alert is raised only when the window is not active, so a user already reading
    // the chat is not disturbed.
    if (!isActiveWindow())
        QApplication::alert(this);
}

// ---- the conversation ----

void TfrmMessage::AppendMessage(bool outgoing, const QString& name, const TFontFormat& font, const QString& text,
                                const QDateTime& time)
{
    // Outside a backlog, each message locks and unlocks its own redraw.
    if (!writingBacklog_)
        main_memo->LockRedraw(true);
    main_memo->BeginBlock();
    main_memo->SetHeaderStyle(outgoing);
    main_memo->InsertText(name + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss")));
    main_memo->BeginBlock();
    // The position is taken after the header block, so picture tags are converted only in the body
    // and not in the name and time line.
    const int bodyStart = main_memo->EndPosition();
    main_memo->ApplyBodyFont(font);
    main_memo->InsertText(text);
    main_memo->TagsToPictures(bodyStart);
    if (writingBacklog_) {
        // Within a backlog, the block is ended without scrolling and the redraw stays locked;
        // ShowBacklog unlocks and scrolls once per slice.
        main_memo->EndBlock(false);
        return;
    }
    main_memo->LockRedraw(false);
    main_memo->EndBlock();
}

void TfrmMessage::AppendNotice(const QString& text)
{
    main_memo->BeginBlock();
    main_memo->SetNoticeStyle();
    const int start = main_memo->EndPosition();
    // Conversion starts at the notice's own start, so NoticeIconPicture and any picture tags in
    // the text become images. <a>…</a> spans become links.
    main_memo->InsertText(NoticeIconPicture + text + QLatin1Char('\n'));
    main_memo->TagsToPictures(start);
    main_memo->MarkLinks(start);
    main_memo->EndBlock();
}

// ---- sending ----

void TfrmMessage::SendChatMessage()
{
    TContactRecord contact, own;
    // Sending needs the session and both contact records; if any is missing, nothing is taken from
    // the input box.
    if (!session_ || !context_.Users.Get(sign_, contact) || !context_.Users.Get(OwnSign, own))
        return; // the text stays in the input box
    QString sent;
    // GetMessageText takes the text and empties the input box before send runs. On success, send
    // fills `sent` with the record that was sent.
    if (!session_->send(Send_Memo->GetMessageText(), &sent))
        return;
    // The sent record is parsed the same way as an incoming one, so the own message is shown with
    // the font and time carried in that record.
    const std::optional<TChatMessage> message = ReadChatMessage(sent, QDateTime::currentDateTime());
    if (message)
        ShowMessage({true, own.NickName(), message->Font, message->Text, message->Time});
}

void TfrmMessage::QuickReply(const QString& text)
{
    Send_Memo->setFocus();
    // The flag makes SendMemoChanged return at once for the insertions below, so no typing notice
    // or font merge happens before the send.
    suppressTyping_ = true; // a quick reply goes at once: no typing notice
    QTextCursor end = Send_Memo->textCursor();
    end.movePosition(QTextCursor::End);
    // Text already in the box is kept: the reply goes on a new line after it, and both are sent
    // together.
    if (!Send_Memo->document()->isEmpty())
        end.insertBlock();
    end.insertText(text);
    suppressTyping_ = false;
    SendChatMessage();
}

void TfrmMessage::SendMemoChanged()
{
    if (suppressTyping_)
        return;
    // Merging the font while text is selected would change that text, which would fire textChanged
    // again.
    if (!Send_Memo->textCursor().hasSelection()) // with a selection the merge would change the text again
        Send_Memo->mergeCurrentCharFormat(CharFormatOf(Settings.Font));
    if (session_)
        session_->inputChanged(Send_Memo->document()->characterCount() - 1);
}

bool TfrmMessage::SendKeyPressed(const QKeyEvent& key) const
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    // The keypad flag is dropped, so keypad Enter behaves like the main Enter key.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    // With Enter sending, Ctrl+Enter and Shift+Enter return false, and eventFilter turns them into
    // a new line. With Ctrl+Enter sending, a plain Enter is the new line.
    return Settings.pressentersend ? modifiers == Qt::NoModifier : modifiers == Qt::ControlModifier;
}

void TfrmMessage::SetPressEnterSend(bool enterSends) { Settings.pressentersend = enterSends; }

// ---- menus and dialogs ----

QString TfrmMessage::QuickReplyCaption(const QString& text)
{
    // A 16-character text is shown whole; a 20-character text shows its first 16 characters
    // followed by "..".
    return text.size() <= QuickReplyCaptionLength ? text : text.left(QuickReplyCaptionLength) + QStringLiteral("..");
}

void TfrmMessage::BuildQuickReplyMenu()
{
    ShortCutPopup->clear();
    for (const QString& text : QuickReplyList) {
        QAction* item = ShortCutPopup->addAction(QuickReplyCaption(text));
        item->setToolTip(text);
        item->setStatusTip(text);
        connect(item, &QAction::triggered, this, [this, text] { QuickReply(text); });
    }
    ShortCutPopup->addSeparator();
    QAction* custom = ShortCutPopup->addAction(QStringLiteral("自定义快捷回复信息..."));
    // The item is greyed out when no settings hook is set, and the handler checks the hook again
    // before calling it.
    custom->setEnabled(bool(ChatWindowHooks().ShowSettings));
    connect(custom, &QAction::triggered, this, [] {
        if (ChatWindowHooks().ShowSettings)
            ChatWindowHooks().ShowSettings(2);
    });
}

QMenu* TfrmMessage::BuildDialogPopup(TRichEditOle* control)
{
    auto* menu = new QMenu(this);
    // Paste and clear work only in the input box. Copy needs a selection, and saving needs exactly
    // one selected picture.
    const bool input = control->Role() == TRichEditOle::TRole::InputBox;
    QAction* copy = menu->addAction(QStringLiteral("复制"), control, &QTextEdit::copy);
    copy->setEnabled(control->textCursor().hasSelection());
    menu->addAction(QStringLiteral("粘贴"), control, &QTextEdit::paste)->setEnabled(input);
    menu->addAction(QStringLiteral("清除"), control, &QTextEdit::clear)->setEnabled(input);
    menu->addAction(QStringLiteral("全选"), control, &QTextEdit::selectAll);
    QAction* save = menu->addAction(QStringLiteral("图片另存为"), this, [this, control] { SavePicture(control); });
    save->setEnabled(!control->SelectedPictureFile().isEmpty());
    return menu;
}

void TfrmMessage::OpenFontDialog()
{
    auto* dialog = new TChatFontDialog(Settings.Font, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { ApplyChosenFont(dialog->ChosenFont()); });
    dialog->open();
}

void TfrmMessage::ApplyChosenFont(const TFontFormat& font)
{
    Settings.Font = font;
    context_.Values.Publish();
    Send_Memo->ApplyFont(font);
}

void TfrmMessage::SavePicture(TRichEditOle* control)
{
    const QString source = control->SelectedPictureFile();
    if (source.isEmpty())
        return;
    QString target = QFileDialog::getSaveFileName(this, QStringLiteral("另存图片为"), Settings.DefaultSaveDir,
                                                  QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.gif)"));
    if (target.isEmpty())
        return;
    const QFileInfo chosen(target);
    // The chosen name keeps its folder and base name but takes the source's suffix, so "a.jpg"
    // chosen for a gif picture becomes "a.gif". completeBaseName drops only the last suffix.
    target = chosen.path() + QLatin1Char('/') + chosen.completeBaseName() + QLatin1Char('.') + QFileInfo(source).suffix();
    // The dialog's overwrite question covered only the name as typed, not the renamed one, so an
    // existing file is refused here and left as it is.
    if (QFileInfo::exists(target)) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("文件已经存在，没有覆盖：") + target);
        return;
    }
    if (!QFile::copy(source, target))
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("无法保存图片：") + target);
}

void TfrmMessage::OpenLink(const QString& link)
{
    const QFileInfo file(link.trimmed());
    // An existing local path is handled before any URL. Everything else falls through to the
    // scheme check, and a link with an unlisted scheme does nothing.
    if (file.exists()) {
        // The file manager shows the folder that holds it; the file itself is never run.
        QDesktopServices::openUrl(QUrl::fromLocalFile(file.isDir() ? file.absoluteFilePath() : file.absolutePath()));
        return;
    }
    const QUrl url(link.trimmed());
    if (IsWebLink(url))
        QDesktopServices::openUrl(url);
}

// ---- keys and closing ----

bool TfrmMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Send_Memo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The send key is consumed here, so the input box never sees it.
        if (SendKeyPressed(*key)) {
            SendChatMessage();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Consuming the key and inserting a paragraph keeps Shift+Enter from becoming a line
            // break inside the same paragraph.
            Send_Memo->textCursor().insertBlock(); // every other Enter is a plain new line
            return true;
        }
    } else if (watched == main_memo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
        // Printable keys typed without Ctrl, Shift or Alt in the history view move focus to the
        // input box and are replayed there, so typing starts without a click.
        if (plain && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            Send_Memo->setFocus();
            QKeyEvent replay(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QApplication::sendEvent(Send_Memo, &replay);
            return true;
        }
    } else if (watched == main_memo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double-click in the history jumps to the end and is consumed.
        main_memo->ScrollToEnd();
        return true;
    } else if (watched == Lab_FormCaption && event->type() == QEvent::MouseButtonRelease) {
        // This event is not consumed; it continues to the base filter after the hook runs.
        if (ChatWindowHooks().ShowFriendInfo)
            ChatWindowHooks().ShowFriendInfo(sign_);
    }
    return TTalkForm::eventFilter(watched, event);
}

bool TfrmMessage::CanCloseAtOnce() const
{
    return Send_Memo->document()->isEmpty() && !WorkArea->HasTransferPanes() && !WorkArea->HasMediaPane() &&
           !WorkArea->HasRemotePane();
}

void TfrmMessage::CloseWithoutAsking()
{
    // The flag lets closeEvent skip the question. A question box that is already open is closed
    // first, so it does not outlive the answer it was waiting for.
    closeConfirmed_ = true;
    if (closeQuestion_)
        closeQuestion_->close();
    close();
}

void TfrmMessage::AskToClose()
{
    // Only one question exists at a time; a repeated close brings it to the front.
    if (closeQuestion_) {
        closeQuestion_->raise();
        return;
    }
    closeQuestion_ = new QMessageBox(QMessageBox::Question, QStringLiteral("提示"),
                                     QStringLiteral("正在聊天，传输文件或语音视频当中，真的要关闭吗？"),
                                     QMessageBox::Ok | QMessageBox::Cancel, this);
    // The box deletes itself on closing and closeQuestion_ is a QPointer, so after any answer the
    // pointer is null and the next close asks again.
    closeQuestion_->setAttribute(Qt::WA_DeleteOnClose);
    closeQuestion_->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    closeQuestion_->button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    connect(closeQuestion_, &QMessageBox::finished, this, [this](int answer) {
        // Cancel, or dismissing the box, leaves the window open and unconfirmed.
        if (answer != QMessageBox::Ok)
            return;
        closeConfirmed_ = true;
        close();
    });
    closeQuestion_->open();
}

void TfrmMessage::closeEvent(QCloseEvent* event)
{
    // An ignored event keeps the window open while the question waits. A confirmed close, or one
    // allowed by the close rule, goes through.
    if (!closeConfirmed_ && !CanCloseAtOnce()) {
        event->ignore();
        AskToClose();
        return;
    }
    // From here on, messages for the contact are kept unread instead of going to this window.
    Unbind();
    event->accept();
}
