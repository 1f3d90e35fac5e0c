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

    // The work area's visibility, as Image_HidePanel toggles it.
    void setWorkAreaVisible(bool visible);
    bool workAreaVisible() const;

    QLabel* Lab_FormCaption = nullptr; // the caption in the title bar
    ClickLabel* Lab_SendFile = nullptr;
    ClickLabel* Lab_VSChat = nullptr;
    ClickLabel* Lab_RmtControl = nullptr;
    InfoArea* Image_InfoArea = nullptr;
    RichTextView* main_memo = nullptr;
    QToolButton* Tsb_Font = nullptr;
    QToolButton* Tsb_Icon = nullptr;
    QToolButton* Tsb_SendImage = nullptr;
    QToolButton* Tsb_CopyScreen = nullptr;
    QToolButton* Tsb_QuickSend = nullptr;
    RichTextView* Send_Memo = nullptr;
    ClickLabel* Lab_SendMsg = nullptr;
    ClickLabel* Lab_SendMsgMenu = nullptr;
    ClickLabel* Image_HidePanel = nullptr;
    WorkArea* workArea = nullptr;

private:
    void buildContent();
    QWidget* buildSessionButtons();
    QWidget* buildToolBar();
    QWidget* buildSendButtons();
    void updateSizeLimits();
    void showHidePanelPicture();
};

} // namespace telmir
