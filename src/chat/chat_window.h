#pragma once
#include <deque>
#include "chat/chat_window_frame.h"
#include "codec/share.h"
#include "core/chat_session.h"
#include "core/event_bus.h"
#include "core/handler_context.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <memory>

class QMenu;

namespace telmir {

class RichTextView;
class PictureDownloader;
class QuitLosses;
class EmoticonPicker;

// The window of a chat with one contact: showing messages and notices, the typing mark, the
// header with the contact's state, the send-key, quick-reply and text menus, and the close
// rule. What the chat is (its mark, its events, the typing notices, sending) is its
// session's; the window shows it. Created by openTalkForm (chat_window.h).
class ChatWindow : public ChatWindowFrame {
    Q_OBJECT
public:
    static constexpr int QuickReplyCaptionLength = 16;

    // The window ends when the session ends.
    explicit ChatWindow(telmir::ChatSession& session, QWidget* parent = nullptr);
    ~ChatWindow() override;

    const QString& userSign() const { return sign_; }
    // The chat shown; null once the window let go of it (it is closing).
    telmir::ChatSession* session() const { return session_; }
    // First showing: the user's font, the header, the unread messages (marked read).
    void formShow();

    void refreshHeader(bool firstShow = false);
    void sendChatMessage();
    void quickReply(const QString& text);
    void applyChosenFont(const FontFormat& font);
    void setPressEnterSend(bool enterSends);
    // A message waiting in the outbox (its history handle) shows the waiting mark after it.
    void appendMessage(bool outgoing, const QString& name, const FontFormat& font, const QString& text,
                       const QDateTime& time, std::uint32_t waitingHandle = 0);
    void appendNotice(const QString& text);
    // "发送图片": a picture file of at most 2048 KB into the input box, under its name.
    void insertPictureFile(const QString& file);
    PictureDownloader* pictures() const { return pictures_.get(); }

    // The close rule: at once when nothing is typed and no session pane is open.
    bool canCloseAtOnce() const;
    // Closes without the question (the program is ending).
    void closeWithoutAsking();
    // What the window would lose if the program ended now: the draft and the session panes.
    void addQuitLosses(QuitLosses& losses) const;
    // The question asked by a close that needs it; null while none is open.
    QMessageBox* closeQuestion() const { return closeQuestion_; }

    // The menus as they are built on opening.
    void buildQuickReplyMenu();
    QMenu* buildDialogPopup(RichTextView* control);
    QMenu* sendKeyMenu() const { return sendKeyMenu_; }
    QMenu* quickReplyMenu() const { return quickReplyMenu_; }
    static QString quickReplyCaption(const QString& text);

signals:
    // The window no longer stands for its contact (it is closing): its chat ends.
    void unbound(const QString& sign);
    // Files pasted or dropped into the input box, for the file transfer.
    void filesOffered(const QStringList& files);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* sendKeyMenu_ = nullptr;
    QMenu* quickReplyMenu_ = nullptr;
    void bindCommands();
    void doChatEvent(const Event& received);
    void receiveMessage(const QString& record);
    void sendMemoChanged();
    void showCaption();
    void showUnreadMessages();
    void askToClose();
    // The window stands for its contact no more.
    void unbind();
    void flashWindow();
    void openFontDialog();
    void openLink(const QString& link);
    void savePicture(RichTextView* control);
    bool sendKeyPressed(const QKeyEvent& key) const;
    QString ownNickName() const;

    HandlerContext context_;
    QPointer<telmir::ChatSession> session_;
    QString sign_;
    QString contactCaption_;
    bool bound_ = false;
    bool suppressTyping_ = false;
    bool closeConfirmed_ = false;
    QPointer<QMessageBox> closeQuestion_;
    // A message as the conversation shows it, waiting while a backlog is written.
    struct ShownMessage {
        bool outgoing;
        QString name;
        FontFormat font;
        QString text;
        QDateTime time;
        std::uint32_t waitingHandle = 0;
    };
    static constexpr int BacklogSliceMilliseconds = 8;
    void showBacklog();
    void showMessage(ShownMessage message);
    std::deque<ShownMessage> backlog_; // unread messages still to be written, oldest first
    bool writingBacklog_ = false;

    // Pictures: the missing ones of this chat are fetched from the contact, avatar first.
    QString nextMissingPicture();
    void pictureDownloaded(const QString& name);
    // A copy of the picture reached the cache, from wherever: its placeholders show it.
    void pictureArrived(const QString& name);
    // Failed pictures of `name` (all when empty) and a failed avatar are fetched again.
    void retryPictures(const QString& name = {});
    // Waiting marks of messages that were sent meanwhile go.
    void refreshWaitingMarks();
    int shownStatus_ = -1; // the contact's status as the header last showed it
    void choosePictureFile();
    std::unique_ptr<PictureDownloader> pictures_;
    QString avatarAsked_;                      // asked for once a window
    EmoticonPicker* emoticonPicker_ = nullptr; // made on first use
public:
    EmoticonPicker* emoticonPicker() const { return emoticonPicker_; }
    void showEmoticonPicker();
    // "快速截屏": the captured part of the screen into the input box.
    void captureScreen();
    // A bitmap pasted into the input box: copied into the images folder and shown there.
    void insertPastedPicture(const QString& file);
};

} // namespace telmir
