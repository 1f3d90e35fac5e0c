#include "talk_form.h"

#include "chat/expand_work_form.h"
#include "chat/info_area.h"
#include "chat/rich_edit_ole.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TClickLabel* PictureButton(const QString& picture, const QString& hint, QWidget* parent)
{
    auto* button = new TClickLabel(parent);
    const QPixmap pixmap = LoadSkinPixmap(picture);
    if (!pixmap.isNull())
        button->setPixmap(pixmap);
    button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton* ToolButton(const QString& picture, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(LoadSkinPixmap(picture)));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Swaps a picture button's picture while the pointer is over it.
void AddHover(TClickLabel* button, const QString& normal, const QString& hot)
{
    QObject::connect(button, &TClickLabel::Entered, button, [button, hot] {
        const QPixmap pixmap = LoadSkinPixmap(hot);
        if (!pixmap.isNull())
            button->setPixmap(pixmap);
    });
    QObject::connect(button, &TClickLabel::Left, button, [button, normal] {
        const QPixmap pixmap = LoadSkinPixmap(normal);
        if (!pixmap.isNull())
            button->setPixmap(pixmap);
    });
}

} // namespace

TTalkForm::TTalkForm(QWidget* parent) : TSkinnedFrame(TFrameStyle{.ToolWindow = false, .Grip = TGripEdge::Bottom}, parent)
{
    Lab_FormCaption = Lab_Caption;
    BuildContent();
    setMinimumSize(SmallestChatSize);
    setMaximumSize(LargestSize);
    resize(640, 540);
}

void TTalkForm::BuildContent()
{
    auto* chatColumn = new QVBoxLayout;
    chatColumn->setContentsMargins(6, 2, 0, 6);
    chatColumn->setSpacing(4);
    chatColumn->addWidget(BuildSessionButtons());
    Image_InfoArea = new TInfoArea(Panel_Frame);
    chatColumn->addWidget(Image_InfoArea);
    main_memo = new TRichEditOle(TRichEditOle::TRole::HistoryView, Panel_Frame);
    main_memo->setObjectName(QStringLiteral("main_memo"));
    chatColumn->addWidget(main_memo, 1);
    chatColumn->addWidget(BuildToolBar());
    Send_Memo = new TRichEditOle(TRichEditOle::TRole::InputBox, Panel_Frame);
    Send_Memo->setObjectName(QStringLiteral("Send_Memo"));
    Send_Memo->setFixedHeight(110);
    chatColumn->addWidget(Send_Memo);
    chatColumn->addWidget(BuildSendButtons());

    Image_HidePanel = PictureButton(QStringLiteral("Indent.bmp"), QStringLiteral("隐藏显示侧边条"), Panel_Frame);
    connect(Image_HidePanel, &TClickLabel::Clicked, this, [this] { SetWorkAreaVisible(!WorkAreaVisible()); });

    WorkArea = new TFrmExpandWorkForm(Panel_Frame);
    WorkArea->BindChatWindow(this);
    connect(WorkArea, &TFrmExpandWorkForm::PanesChanged, this, [this] {
        UpdateSizeLimits();
        ShowHidePanelPicture();
    });

    auto* content = new QHBoxLayout(Panel_Frame);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addLayout(chatColumn, 1);
    content->addWidget(Image_HidePanel, 0, Qt::AlignVCenter);
    content->addWidget(WorkArea);
}

QWidget* TTalkForm::BuildSessionButtons()
{
    auto* bar = new QWidget(Panel_Frame);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 0);
    row->setSpacing(8);
    Lab_SendFile = PictureButton(QStringLiteral("ActSendFile.png"), QStringLiteral("发送文件"), bar);
    Lab_VSChat = PictureButton(QStringLiteral("ActVideo.png"), QStringLiteral("语音视频聊天"), bar);
    Lab_RmtControl = PictureButton(QStringLiteral("ActRemote.png"), QStringLiteral("远程协助对方"), bar);
    row->addWidget(Lab_SendFile);
    row->addWidget(Lab_VSChat);
    row->addWidget(Lab_RmtControl);
    row->addStretch(1);
    return bar;
}

QWidget* TTalkForm::BuildToolBar()
{
    auto* bar = new QWidget(Panel_Frame);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    Tsb_Font = ToolButton(QStringLiteral("ToolFont.png"), QStringLiteral("字体"), bar);
    Tsb_Icon = ToolButton(QStringLiteral("ToolEmoticon.png"), QStringLiteral("表情"), bar);
    Tsb_SendImage = ToolButton(QStringLiteral("ToolImage.png"), QStringLiteral("发送图片"), bar);
    Tsb_CopyScreen = ToolButton(QStringLiteral("ToolCapture.png"), QStringLiteral("快速截屏"), bar);
    Tsb_QuickSend = ToolButton(QStringLiteral("ToolQuickReply.png"), QStringLiteral("快捷回复"), bar);
    for (QToolButton* button : {Tsb_Font, Tsb_Icon, Tsb_SendImage, Tsb_CopyScreen, Tsb_QuickSend})
        row->addWidget(button);
    row->addStretch(1);
    return bar;
}

QWidget* TTalkForm::BuildSendButtons()
{
    auto* bar = new QWidget(Panel_Frame);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Lab_SendMsg = PictureButton(QStringLiteral("SendMsg.bmp"), QStringLiteral("发送信息"), bar);
    AddHover(Lab_SendMsg, QStringLiteral("SendMsg.bmp"), QStringLiteral("SendMsgHot.bmp"));
    Lab_SendMsgMenu = PictureButton(QStringLiteral("SendMsgMenu.bmp"), QStringLiteral("发送信息设定"), bar);
    AddHover(Lab_SendMsgMenu, QStringLiteral("SendMsgMenu.bmp"), QStringLiteral("SendMsgMenuHot.bmp"));
    row->addStretch(1);
    row->addWidget(Lab_SendMsg);
    row->addWidget(Lab_SendMsgMenu);
    return bar;
}

void TTalkForm::SetWorkAreaVisible(bool visible)
{
    WorkArea->setVisible(visible);
    ShowHidePanelPicture();
}

bool TTalkForm::WorkAreaVisible() const { return !WorkArea->isHidden(); }

void TTalkForm::ShowHidePanelPicture()
{
    const QPixmap picture = LoadSkinPixmap(WorkAreaVisible() ? QStringLiteral("Indent.bmp") : QStringLiteral("Expand.bmp"));
    if (!picture.isNull())
        Image_HidePanel->setPixmap(picture);
}

void TTalkForm::UpdateSizeLimits()
{
    const int smallestHeight = WorkArea->HasMediaPane() ? SmallestHeightWithMedia : SmallestChatSize.height();
    setMinimumSize(SmallestChatSize.width(), smallestHeight);
}
