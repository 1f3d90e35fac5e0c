#pragma once
#include "widgets/skinned_frame.h"

#include <QSize>

class QToolButton;

namespace telmir {

class WorkArea;
class InfoArea;
class RichTextView;

// The chat window's skinned frame and layout: session buttons, the history view with the
// information bar above it, the tool bar, the input box, the send buttons, and the side work
// area with the strip that shows and hides it. The chat logic lives in ChatWindow.
class ChatWindowFrame : public SkinnedFrame {
    Q_OBJECT
public:
    static constexpr QSize SmallestChatSize {590, 512};
    static constexpr int SmallestHeightWithMedia = 562;

    explicit ChatWindowFrame(QWidget* parent = nullptr);

    // The work area's visibility, as workAreaToggle_ toggles it.
    void setWorkAreaVisible(bool visible);
    bool workAreaVisible() const;

    QLabel* chatCaption() const { return chatCaption_; }
    RichTextView* historyView() const { return historyView_; }
    RichTextView* inputBox() const { return inputBox_; }
    InfoArea* infoArea() const { return infoArea_; }
    ClickLabel* workAreaToggle() const { return workAreaToggle_; }
    WorkArea* workArea() const { return workArea_; }

private:
    void buildContent();
    QWidget* buildSessionButtons();
    QWidget* buildToolBar();
    QWidget* buildSendButtons();
    void updateSizeLimits();
    void showHidePanelPicture();

protected:
    QLabel* chatCaption_ = nullptr; // the caption in the title bar
    ClickLabel* sendFileButton_ = nullptr;
    ClickLabel* videoChatButton_ = nullptr;
    ClickLabel* remoteAssistButton_ = nullptr;
    InfoArea* infoArea_ = nullptr;
    RichTextView* historyView_ = nullptr;
    QToolButton* fontButton_ = nullptr;
    QToolButton* emoticonButton_ = nullptr;
    QToolButton* sendPictureButton_ = nullptr;
    QToolButton* screenCaptureButton_ = nullptr;
    QToolButton* quickReplyButton_ = nullptr;
    RichTextView* inputBox_ = nullptr;
    ClickLabel* sendButton_ = nullptr;
    ClickLabel* sendMenuButton_ = nullptr;
    ClickLabel* workAreaToggle_ = nullptr;
    WorkArea* workArea_ = nullptr;
};

} // namespace telmir
