#pragma once
#include <deque>
#include "chat/talk_form.h"
#include "codec/share.h"
#include "core/chat_session.h"
#include "core/event_bus.h"
#include "core/model_context.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

class QMenu;

class TRichEditOle;

// The window of a chat with one contact: showing messages and notices, the typing mark, the
// header with the contact's state, the send-key, quick-reply and text menus, and the close
// rule. What the chat is (its mark, its events, the typing notices, sending) is its
// session's; the window shows it. Created by OpenTalkForm (chat_window.h).
class TfrmMessage : public TTalkForm {
    Q_OBJECT
public:
    static constexpr int QuickReplyCaptionLength = 16;

    // The window ends when the session ends.
    explicit TfrmMessage(telmir::ChatSession& session, QWidget* parent = nullptr);
    ~TfrmMessage() override;

    const QString& UserSign() const { return sign_; }
    // The chat shown; null once the window let go of it (it is closing).
    telmir::ChatSession* Session() const { return session_; }
    // First showing: the user's font, the header, the unread messages (marked read).
    void FormShow();

    void RefreshHeader(bool firstShow = false);
    void SendChatMessage();
    void QuickReply(const QString& text);
    void ApplyChosenFont(const TFontFormat& font);
    void SetPressEnterSend(bool enterSends);
    void AppendMessage(bool outgoing, const QString& name, const TFontFormat& font, const QString& text,
                       const QDateTime& time);
    void AppendNotice(const QString& text);

    // The close rule: at once when nothing is typed and no session pane is open.
    bool CanCloseAtOnce() const;
    // Closes without the question (the program is ending).
    void CloseWithoutAsking();
    // The question asked by a close that needs it; null while none is open.
    QMessageBox* CloseQuestion() const { return closeQuestion_; }

    // The menus as they are built on opening.
    QMenu* SendKeyPopup = nullptr;
    QMenu* ShortCutPopup = nullptr;
    void BuildQuickReplyMenu();
    QMenu* BuildDialogPopup(TRichEditOle* control);
    static QString QuickReplyCaption(const QString& text);

signals:
    // The window no longer stands for its contact (it is closing): its chat ends.
    void Unbound(const QString& sign);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BindCommands();
    void DoChatEvent(const TEventData& data);
    void ReceiveMessage(const QString& record);
    void SendMemoChanged();
    void ShowCaption();
    void ShowUnreadMessages();
    void AskToClose();
    // The window stands for its contact no more.
    void Unbind();
    void FlashWindow();
    void OpenFontDialog();
    void OpenLink(const QString& link);
    void SavePicture(TRichEditOle* control);
    bool SendKeyPressed(const QKeyEvent& key) const;
    QString OwnNickName() const;

    TModelContext context_;
    QPointer<telmir::ChatSession> session_;
    QString sign_;
    QString contactCaption_;
    bool bound_ = false;
    bool suppressTyping_ = false;
    bool closeConfirmed_ = false;
    QPointer<QMessageBox> closeQuestion_;
    // A message as the conversation shows it, waiting while a backlog is written.
    struct TShownMessage {
        bool Outgoing;
        QString Name;
        TFontFormat Font;
        QString Text;
        QDateTime Time;
    };
    static constexpr int BacklogSliceMilliseconds = 8;
    void ShowBacklog();
    void ShowMessage(TShownMessage message);
    std::deque<TShownMessage> backlog_; // unread messages still to be written, oldest first
    bool writingBacklog_ = false;
};
