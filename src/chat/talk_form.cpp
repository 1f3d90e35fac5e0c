/*
 * Builds the chat window's widgets inside the skinned frame. The left column stacks the session
 * buttons, the information bar, the history view, the tool bar, the input box and the send
 * buttons; the strip picture and the side WorkArea sit to its right. Skin pictures come from
 * loadSkinPixmap, and a picture that fails to load leaves the previous picture, or none, in place.
 * The work area is bound to this window so that its size changes can resize the window, and its
 * panesChanged signal makes the frame recompute its minimum height and the strip picture.
 */
#include "talk_form.h"

#include "chat/expand_work_form.h"
#include "chat/info_area.h"
#include "chat/rich_edit_ole.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace telmir {

namespace {

// Builds a picture label with a tooltip and a hand cursor. When the skin picture fails to load,
// the label simply shows no picture.
ClickLabel* pictureButton(const QString& picture, const QString& hint, QWidget* parent)
{
    auto* button = new ClickLabel(parent);
    const QPixmap pixmap = loadSkinPixmap(picture);
    if (!pixmap.isNull())
        button->setPixmap(pixmap);
    button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton* toolButton(const QString& picture, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(loadSkinPixmap(picture)));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    // NoFocus keeps a click on the button from taking keyboard focus away from the widget that has
    // it, such as the input box.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Swaps a picture button's picture while the pointer is over it.
void addHover(ClickLabel* button, const QString& normal, const QString& hot)
{
    // Each lambda uses the button as its context object, so the connection ends when the button is
    // destroyed. A failed load of either picture keeps whatever picture is shown.
    QObject::connect(button, &ClickLabel::entered, button, [button, hot] {
        const QPixmap pixmap = loadSkinPixmap(hot);
        if (!pixmap.isNull())
            button->setPixmap(pixmap);
    });
    QObject::connect(button, &ClickLabel::left, button, [button, normal] {
        const QPixmap pixmap = loadSkinPixmap(normal);
        if (!pixmap.isNull())
            button->setPixmap(pixmap);
    });
}

} // namespace

ChatWindowFrame::ChatWindowFrame(QWidget* parent)
    : SkinnedFrame(FrameStyle {.toolWindow = false, .grip = GripEdge::Bottom}, parent)
{
    // Lab_FormCaption is only a second pointer to the frame's own caption label.
    Lab_FormCaption = Lab_Caption;
    buildContent();
    // The 640x540 starting size is above the 590x512 minimum.
    setMinimumSize(SmallestChatSize);
    setMaximumSize(LargestSize);
    resize(640, 540);
}

void ChatWindowFrame::buildContent()
{
    auto* chatColumn = new QVBoxLayout;
    // The right margin is 0 so the strip picture sits directly against the column.
    chatColumn->setContentsMargins(6, 2, 0, 6);
    chatColumn->setSpacing(4);
    // Widgets appear top to bottom in the order they are added. Only the history view has stretch
    // 1, so it takes any spare height while the input box stays fixed at 110.
    chatColumn->addWidget(buildSessionButtons());
    Image_InfoArea = new InfoArea(Panel_Frame);
    chatColumn->addWidget(Image_InfoArea);
    main_memo = new RichTextView(RichTextView::Role::HistoryView, Panel_Frame);
    main_memo->setObjectName(QStringLiteral("main_memo"));
    chatColumn->addWidget(main_memo, 1);
    chatColumn->addWidget(buildToolBar());
    Send_Memo = new RichTextView(RichTextView::Role::InputBox, Panel_Frame);
    Send_Memo->setObjectName(QStringLiteral("Send_Memo"));
    Send_Memo->setFixedHeight(110);
    chatColumn->addWidget(Send_Memo);
    chatColumn->addWidget(buildSendButtons());

    Image_HidePanel = pictureButton(QStringLiteral("Indent.bmp"), QStringLiteral("隐藏显示侧边条"), Panel_Frame);
    // The strip toggles the work area, and setWorkAreaVisible also swaps the strip's picture to
    // match.
    connect(Image_HidePanel, &ClickLabel::clicked, this, [this] { setWorkAreaVisible(!workAreaVisible()); });

    workArea = new WorkArea(Panel_Frame);
    // Without this binding the work area cannot resize this window when its width changes or a
    // session needs more height.
    workArea->bindChatWindow(this);
    connect(workArea, &WorkArea::panesChanged, this, [this] {
        updateSizeLimits();
        showHidePanelPicture();
    });

    auto* content = new QHBoxLayout(Panel_Frame);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    // Only the column gets stretch 1, so the strip and the fixed-width work area keep their
    // widths, and resizing the window changes only the chat column.
    content->addLayout(chatColumn, 1);
    content->addWidget(Image_HidePanel, 0, Qt::AlignVCenter);
    content->addWidget(workArea);
}

QWidget* ChatWindowFrame::buildSessionButtons()
{
    auto* bar = new QWidget(Panel_Frame);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 0);
    row->setSpacing(8);
    Lab_SendFile = pictureButton(QStringLiteral("ActSendFile.png"), QStringLiteral("发送文件"), bar);
    Lab_VSChat = pictureButton(QStringLiteral("ActVideo.png"), QStringLiteral("语音视频聊天"), bar);
    Lab_RmtControl = pictureButton(QStringLiteral("ActRemote.png"), QStringLiteral("远程协助对方"), bar);
    row->addWidget(Lab_SendFile);
    row->addWidget(Lab_VSChat);
    row->addWidget(Lab_RmtControl);
    // The trailing stretch pushes the session buttons to the left.
    row->addStretch(1);
    return bar;
}

QWidget* ChatWindowFrame::buildToolBar()
{
    auto* bar = new QWidget(Panel_Frame);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    Tsb_Font = toolButton(QStringLiteral("ToolFont.png"), QStringLiteral("字体"), bar);
    Tsb_Icon = toolButton(QStringLiteral("ToolEmoticon.png"), QStringLiteral("表情"), bar);
    Tsb_SendImage = toolButton(QStringLiteral("ToolImage.png"), QStringLiteral("发送图片"), bar);
    Tsb_CopyScreen = toolButton(QStringLiteral("ToolCapture.png"), QStringLiteral("快速截屏"), bar);
    Tsb_QuickSend = toolButton(QStringLiteral("ToolQuickReply.png"), QStringLiteral("快捷回复"), bar);
    // The loop order is the left-to-right order of the tool buttons.
    for (QToolButton* button : {Tsb_Font, Tsb_Icon, Tsb_SendImage, Tsb_CopyScreen, Tsb_QuickSend})
        row->addWidget(button);
    row->addStretch(1);
    return bar;
}

QWidget* ChatWindowFrame::buildSendButtons()
{
    auto* bar = new QWidget(Panel_Frame);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Lab_SendMsg = pictureButton(QStringLiteral("SendMsg.bmp"), QStringLiteral("发送信息"), bar);
    addHover(Lab_SendMsg, QStringLiteral("SendMsg.bmp"), QStringLiteral("SendMsgHot.bmp"));
    Lab_SendMsgMenu = pictureButton(QStringLiteral("SendMsgMenu.bmp"), QStringLiteral("发送信息设定"), bar);
    addHover(Lab_SendMsgMenu, QStringLiteral("SendMsgMenu.bmp"), QStringLiteral("SendMsgMenuHot.bmp"));
    // The leading stretch pushes both send buttons to the right edge.
    row->addStretch(1);
    row->addWidget(Lab_SendMsg);
    row->addWidget(Lab_SendMsgMenu);
    return bar;
}

void ChatWindowFrame::setWorkAreaVisible(bool visible)
{
    workArea->setVisible(visible);
    showHidePanelPicture();
}

// isHidden reports only an explicit hide, so the answer is correct even before the frame has been
// shown, when isVisible would still be false.
bool ChatWindowFrame::workAreaVisible() const { return !workArea->isHidden(); }

void ChatWindowFrame::showHidePanelPicture()
{
    // Indent.bmp shows while the work area is open and Expand.bmp while it is closed.
    const QPixmap picture = loadSkinPixmap(workAreaVisible() ? QStringLiteral("Indent.bmp")
                                                             : QStringLiteral("Expand.bmp"));
    if (!picture.isNull())
        Image_HidePanel->setPixmap(picture);
}

void ChatWindowFrame::updateSizeLimits()
{
    // Only the minimum height depends on the panes: 562 while a media pane exists, otherwise 512.
    // The minimum width stays 590.
    const int smallestHeight = workArea->hasMediaPane() ? SmallestHeightWithMedia : SmallestChatSize.height();
    setMinimumSize(SmallestChatSize.width(), smallestHeight);
}

} // namespace telmir
