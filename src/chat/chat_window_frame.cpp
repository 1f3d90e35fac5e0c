/*
 * Builds the chat window's body inside the skinned frame: a chat column (session buttons,
 * information area, history view, tool bar, fixed-height input box, send buttons) beside a toggle
 * picture and the side work area. The constructor keeps the base frame's caption label and fills
 * content_, which comes from SkinnedFrame, then sets the size limits. The toggle flips the work
 * area through setWorkAreaVisible, which also swaps the toggle's picture. A change of the work
 * area's panes re-runs updateSizeLimits and the picture swap, so the minimum height follows
 * whether a media pane is present.
 */
#include "chat_window_frame.h"

#include "chat/work_area.h"
#include "chat/info_area.h"
#include "chat/rich_text_view.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace telmir {

namespace {

// Makes a clickable picture label; when the skin picture fails to load, no pixmap is set, so only
// the tooltip and the hand cursor remain.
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

// Makes a flat tool button with a 20 x 20 icon; NoFocus keeps keyboard focus where it was, for
// example in the input box, when the button is clicked.
QToolButton* toolButton(const QString& picture, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(loadSkinPixmap(picture)));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Swaps a picture button's picture while the pointer is over it.
void addHover(ClickLabel* button, const QString& normal, const QString& hot)
{
    // Both lambdas use the button as their context object, so the connections end with the button;
    // a picture that fails to load leaves the current one in place.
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
    // The title-bar caption belongs to the base frame; this class only keeps a second pointer to
    // it for chatCaption().
    chatCaption_ = caption_;
    buildContent();
    // updateSizeLimits later raises only the minimum height, to SmallestHeightWithMedia (562
    // instead of 512) when the work area holds a media pane.
    setMinimumSize(SmallestChatSize);
    setMaximumSize(LargestSize);
    // 640 x 540 is above SmallestChatSize (590 x 512) in both directions.
    resize(640, 540);
}

void ChatWindowFrame::buildContent()
{
    auto* chatColumn = new QVBoxLayout;
    // The right margin is 0 because the toggle strip follows the column directly.
    chatColumn->setContentsMargins(6, 2, 0, 6);
    chatColumn->setSpacing(4);
    chatColumn->addWidget(buildSessionButtons());
    infoArea_ = new InfoArea(content_);
    chatColumn->addWidget(infoArea_);
    historyView_ = new RichTextView(RichTextView::Role::HistoryView, content_);
    historyView_->setObjectName(QStringLiteral("historyView"));
    // Stretch factor 1 gives the history view all the height the column gains when the window
    // grows; the input box keeps its fixed 110 pixels.
    chatColumn->addWidget(historyView_, 1);
    chatColumn->addWidget(buildToolBar());
    inputBox_ = new RichTextView(RichTextView::Role::InputBox, content_);
    inputBox_->setObjectName(QStringLiteral("inputBox"));
    inputBox_->setFixedHeight(110);
    chatColumn->addWidget(inputBox_);
    chatColumn->addWidget(buildSendButtons());

    // The toggle starts with the Indent picture, which matches a visible work area;
    // showHidePanelPicture switches between Indent and Expand afterwards.
    workAreaToggle_ = pictureButton(QStringLiteral("Indent.bmp"), QStringLiteral("隐藏显示侧边条"), content_);
    // Each click inverts the visibility as read back from the work area, so the toggle needs no
    // state of its own.
    connect(workAreaToggle_, &ClickLabel::clicked, this, [this] { setWorkAreaVisible(!workAreaVisible()); });

    workArea_ = new WorkArea(content_);
    workArea_->bindChatWindow(this);
    // A pane change can add or remove the media pane, so the minimum size is recomputed and the
    // toggle picture is set again to match the work area's visibility.
    connect(workArea_, &WorkArea::panesChanged, this, [this] {
        updateSizeLimits();
        showHidePanelPicture();
    });

    auto* content = new QHBoxLayout(content_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    // Only the chat column stretches; the toggle sits vertically centred between it and the work
    // area.
    content->addLayout(chatColumn, 1);
    content->addWidget(workAreaToggle_, 0, Qt::AlignVCenter);
    content->addWidget(workArea_);
}

// Builds the row of three picture buttons above the information area, pushed left by a trailing
// stretch. The buttons are stored in members, and nothing in this file connects their clicks.
QWidget* ChatWindowFrame::buildSessionButtons()
{
    auto* bar = new QWidget(content_);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 0);
    row->setSpacing(8);
    sendFileButton_ = pictureButton(QStringLiteral("ActSendFile.png"), QStringLiteral("发送文件"), bar);
    videoChatButton_ = pictureButton(QStringLiteral("ActVideo.png"), QStringLiteral("语音视频聊天"), bar);
    remoteAssistButton_ = pictureButton(QStringLiteral("ActRemote.png"), QStringLiteral("远程协助对方"), bar);
    row->addWidget(sendFileButton_);
    row->addWidget(videoChatButton_);
    row->addWidget(remoteAssistButton_);
    row->addStretch(1);
    return bar;
}

// Five tool buttons are placed in one row and kept left by the final stretch; as with the session
// buttons, their clicks are not connected here.
QWidget* ChatWindowFrame::buildToolBar()
{
    auto* bar = new QWidget(content_);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    fontButton_ = toolButton(QStringLiteral("ToolFont.png"), QStringLiteral("字体"), bar);
    emoticonButton_ = toolButton(QStringLiteral("ToolEmoticon.png"), QStringLiteral("表情"), bar);
    sendPictureButton_ = toolButton(QStringLiteral("ToolImage.png"), QStringLiteral("发送图片"), bar);
    screenCaptureButton_ = toolButton(QStringLiteral("ToolCapture.png"), QStringLiteral("快速截屏"), bar);
    quickReplyButton_ = toolButton(QStringLiteral("ToolQuickReply.png"), QStringLiteral("快捷回复"), bar);
    for (QToolButton* button :
         {fontButton_, emoticonButton_, sendPictureButton_, screenCaptureButton_, quickReplyButton_})
        row->addWidget(button);
    row->addStretch(1);
    return bar;
}

// The stretch comes first, so the send button and its menu button sit at the right edge, touching
// each other because spacing is 0.
QWidget* ChatWindowFrame::buildSendButtons()
{
    auto* bar = new QWidget(content_);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sendButton_ = pictureButton(QStringLiteral("SendMsg.bmp"), QStringLiteral("发送信息"), bar);
    // Hover swaps between each button's plain picture and its Hot picture.
    addHover(sendButton_, QStringLiteral("SendMsg.bmp"), QStringLiteral("SendMsgHot.bmp"));
    sendMenuButton_ = pictureButton(QStringLiteral("SendMsgMenu.bmp"), QStringLiteral("发送信息设定"), bar);
    addHover(sendMenuButton_, QStringLiteral("SendMsgMenu.bmp"), QStringLiteral("SendMsgMenuHot.bmp"));
    row->addStretch(1);
    row->addWidget(sendButton_);
    row->addWidget(sendMenuButton_);
    return bar;
}

// Sets the visibility and refreshes the toggle's picture together, so picture and state stay in
// step for every caller.
void ChatWindowFrame::setWorkAreaVisible(bool visible)
{
    workArea_->setVisible(visible);
    showHidePanelPicture();
}

// isHidden is used instead of isVisible, so the answer is right even before the window is shown: a
// work area that was never explicitly hidden counts as visible.
bool ChatWindowFrame::workAreaVisible() const { return !workArea_->isHidden(); }

// Indent while the work area shows, Expand while it is hidden; a picture that fails to load leaves
// the old one.
void ChatWindowFrame::showHidePanelPicture()
{
    const QPixmap picture = loadSkinPixmap(workAreaVisible() ? QStringLiteral("Indent.bmp")
                                                             : QStringLiteral("Expand.bmp"));
    if (!picture.isNull())
        workAreaToggle_->setPixmap(picture);
}

// Only the minimum height depends on the media pane: with one, the minimum becomes 590 x 562;
// without one, it is 590 x 512. The maximum size set in the constructor is left as it is.
void ChatWindowFrame::updateSizeLimits()
{
    const int smallestHeight = workArea_->hasMediaPane() ? SmallestHeightWithMedia : SmallestChatSize.height();
    setMinimumSize(SmallestChatSize.width(), smallestHeight);
}

} // namespace telmir
