#pragma once
#include "widgets/skinned_frame.h"

#include <QSize>

class QToolButton;
class TFrmExpandWorkForm;
class TInfoArea;
class TRichEditOle;

// The chat window's skinned frame and layout: session buttons, the history view with the
// information bar above it, the tool bar, the input box, the send buttons, and the side work
// area with the strip that shows and hides it. The chat logic lives in TfrmMessage.
class TTalkForm : public TSkinnedFrame {
    Q_OBJECT
public:
    static constexpr QSize SmallestChatSize{590, 512};
    static constexpr int SmallestHeightWithMedia = 562;

    explicit TTalkForm(QWidget* parent = nullptr);

    // The work area's visibility, as Image_HidePanel toggles it.
    void setWorkAreaVisible(bool visible);
    bool workAreaVisible() const;

    QLabel* Lab_FormCaption = nullptr; // the caption in the title bar
    TClickLabel* Lab_SendFile = nullptr;
    TClickLabel* Lab_VSChat = nullptr;
    TClickLabel* Lab_RmtControl = nullptr;
    TInfoArea* Image_InfoArea = nullptr;
    TRichEditOle* main_memo = nullptr;
    QToolButton* Tsb_Font = nullptr;
    QToolButton* Tsb_Icon = nullptr;
    QToolButton* Tsb_SendImage = nullptr;
    QToolButton* Tsb_CopyScreen = nullptr;
    QToolButton* Tsb_QuickSend = nullptr;
    TRichEditOle* Send_Memo = nullptr;
    TClickLabel* Lab_SendMsg = nullptr;
    TClickLabel* Lab_SendMsgMenu = nullptr;
    TClickLabel* Image_HidePanel = nullptr;
    TFrmExpandWorkForm* workArea = nullptr;

private:
    void buildContent();
    QWidget* buildSessionButtons();
    QWidget* buildToolBar();
    QWidget* buildSendButtons();
    void updateSizeLimits();
    void showHidePanelPicture();
};
