/*
 * Gives the remote viewer its title bar and a full-screen mode on top of SkinnedFrame. The
 * constructor builds the title parts, then the hidden full-screen bar, then loads the pictures and
 * shows level 1. showLevel swaps the indicator and bar pictures together, using levels 0 to 3 as
 * indexes into the level tables. enterFullScreen and leaveFullScreen save and restore geometry,
 * maximum size and the frame's edges, and resizeEvent lays out either the full-screen content or
 * the normal title, depending on fullScreen_.
 */
#include "remote_viewer_frame.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

namespace telmir {

namespace {

// Four entries each, indexed by colour level 0 to 3: the picture-name suffix and the tooltip.
const char* const levelFiles[] = {"16C", "8", "16", "32"};
const char* const levelHints[] = {
    "转换屏幕色彩为 16色 适用于低速网络",
    "转换屏幕色彩为 8位色 适用于速度较好的广域网或局域网",
    "转换屏幕色彩为 16位色 适用于局域网",
    "转换屏幕色彩为 32位色 适用于高速局域网",
};
// Where the level segments lie in the indicator and in the bar's colour picture.
constexpr int IndicatorSegmentX[] = {2, 33, 64, 95};
constexpr int BarSegmentX[] = {8, 53, 98, 143};
// The bar's colour picture covers x 0 to 189; the exit part starts at 190 and takes the rest of
// the 217-pixel bar, 27 pixels.
constexpr int BarColoursWidth = 190;

const QString titleButtons = QStringLiteral("RmtCtlSysCtl.bmp");

} // namespace

RemoteViewerFrame::RemoteViewerFrame(QWidget* parent)
    : SkinnedFrame(FrameStyle {.titleLeftPicture = QStringLiteral("Dis029.jpg")}, parent)
{
    setWindowTitle(QStringLiteral("远程协助"));
    buildTitle();
    buildFullScreenBar();
    loadViewerSkin();
    showLevel(1); // without asking the remote side for it
}

void RemoteViewerFrame::buildTitle()
{
    fullScreenButton_ = new ClickLabel(titleBar_);
    fullScreenButton_->setToolTip(QStringLiteral("全屏幕"));
    // Stays disabled until the viewer calls setFullScreenAllowed; enterFullScreen checks the same
    // state.
    fullScreenButton_->setEnabled(false);
    connect(fullScreenButton_, &ClickLabel::clicked, this, [this] {
        if (fullScreenButton_->isEnabled())
            enterFullScreen();
    });
    // The viewer's own pictures light its four buttons, in place of the common frame's three.
    const std::pair<ClickLabel*, QString> hot[] = {
        {fullScreenButton_, QStringLiteral("RmtCtlSysCtlFSHot.bmp")},
        {minimizeButton_, QStringLiteral("RmtCtlSysCtlMinHot.bmp")},
        {maximizeButton_, QStringLiteral("RmtCtlSysCtlMaxHot.bmp")},
        {closeButton_, QStringLiteral("RmtCtlSysCtlCloseHot.bmp")},
    };
    for (const auto& [button, picture] : hot) {
        // Drops every handler this frame had on the button's hover signals, so only the viewer's
        // pictures below answer them.
        disconnect(button, &ClickLabel::entered, this, nullptr);
        disconnect(button, &ClickLabel::left, this, nullptr);
        // Hovering a button swaps the whole title-buttons picture for that button's lit version;
        // leaving restores the plain one.
        connect(button, &ClickLabel::entered, this, [this, name = picture] { setTitleButtons(name); });
        connect(button, &ClickLabel::left, this, [this] { setTitleButtons(titleButtons); });
    }

    indicator_ = new SkinImage(titleBar_);
    makeMoveHandle(indicator_); // a picture of the title bar: dragging it moves the window
    for (int level = 0; level < 4; ++level) {
        // Hints only: the title bar's levels take no clicks.
        auto* label = new ClickLabel(indicator_);
        label->setToolTip(QString::fromUtf8(levelHints[level]));
        // Segments of 28x17 at x 2, 33, 64 and 95 line up with the indicator picture's four
        // levels.
        label->setGeometry(IndicatorSegmentX[level], 5, 28, 17);
        makeMoveHandle(label);
        titleColours_[level] = label;
    }
}

void RemoteViewerFrame::buildFullScreenBar()
{
    fullScreenBar_ = new QWidget(this);
    fullScreenBar_->setFixedSize(FullScreenBarSize);
    barColours_ = new SkinImage(fullScreenBar_);
    barExit_ = new SkinImage(fullScreenBar_);
    barExit_->move(BarColoursWidth, 0);
    for (int level = 0; level < 4; ++level) {
        auto* button = new ClickLabel(fullScreenBar_);
        button->setToolTip(QString::fromUtf8(levelHints[level]));
        button->setGeometry(BarSegmentX[level], 4, 40, 17);
        button->setCursor(Qt::PointingHandCursor);
        fullScreenColours_[level] = button;
        // Level 0 gets a tooltip but no click handler, so it is never chosen or sent.
        if (level > 0)
            connect(button, &ClickLabel::clicked, this, [this, level] {
                // The level is shown here before the signal, without waiting for the remote side.
                showLevel(level);
                emit colourChosen(level);
            });
    }
    exitButton_ = new ClickLabel(fullScreenBar_);
    exitButton_->setToolTip(QStringLiteral("退出全屏状态"));
    exitButton_->setGeometry(BarColoursWidth, 0, FullScreenBarSize.width() - BarColoursWidth,
                             FullScreenBarSize.height());
    exitButton_->setCursor(Qt::PointingHandCursor);
    connect(exitButton_, &ClickLabel::entered, this,
            [this] { barExit_->loadSkin(QStringLiteral("FSRCtlBarExitHot.bmp")); });
    connect(exitButton_, &ClickLabel::left, this, [this] { barExit_->loadSkin(QStringLiteral("FSRCtlBarExit.bmp")); });
    connect(exitButton_, &ClickLabel::clicked, this, &RemoteViewerFrame::leaveFullScreen);
    fullScreenBar_->hide();
}

void RemoteViewerFrame::loadViewerSkin()
{
    // Default indicator picture; the constructor's showLevel(1) replaces it when that level's
    // picture loads.
    indicator_->loadSkin(QStringLiteral("RmtCtlSysCtlColorDef.bmp"));
    indicator_->resize(IndicatorSize);
    barExit_->loadSkin(QStringLiteral("FSRCtlBarExit.bmp"));
    setTitleButtons(titleButtons);
}

void RemoteViewerFrame::setTitleButtons(const QString& name)
{
    titleRight_->loadSkin(name);
    titleRight_->resize(TitleButtonsWidth, TitleHeight);
    titleRight_->move(width() - TitleButtonsWidth, 0);
    // The full-screen button sits 5 pixels into the 144-wide buttons picture: at width 800 the
    // picture starts at 656 and the button at 661. raise keeps it above the reloaded picture.
    fullScreenButton_->setGeometry(width() - 139, 1, 28, 19);
    fullScreenButton_->raise();
}

void RemoteViewerFrame::setFullScreenAllowed(bool allowed) { fullScreenButton_->setEnabled(allowed); }

void RemoteViewerFrame::showLevel(int level)
{
    shownLevel_ = level;
    const QString suffix = QString::fromLatin1(levelFiles[level]) + QStringLiteral(".bmp");
    // The bar picture changes only when the indicator's did, so both show the same level;
    // shownLevel_ is set either way.
    if (indicator_->loadSkin(QStringLiteral("RmtCtlSysCtlColor") + suffix))
        barColours_->loadSkin(QStringLiteral("FSCtlBarColor") + suffix);
}

void RemoteViewerFrame::enterFullScreen()
{
    if (fullScreen_ || !fullScreenButton_->isEnabled())
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    fullScreen_ = true;
    // Saved before the geometry changes so leaveFullScreen can put them back.
    wasMaximized_ = isMaximized();
    savedGeometry_ = geometry();
    savedLargest_ = maximumSize();
    // The screen may exceed the viewer's largest size, which would otherwise clamp the geometry
    // set below.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    titleBar_->hide();
    leftEdge_->hide();
    rightEdge_->hide();
    bottomEdge_->hide();
    setGeometry(screen->geometry());
    clearMask(); // square corners
    content_->setGeometry(rect());
    // Centred at the top: on a 1920-wide screen the bar's left edge is at (1920-217)/2 = 851.
    fullScreenBar_->move((width() - fullScreenBar_->width()) / 2, 0);
    fullScreenBar_->show();
    fullScreenBar_->raise();
}

void RemoteViewerFrame::leaveFullScreen()
{
    if (!fullScreen_)
        return;
    fullScreen_ = false;
    fullScreenBar_->hide();
    titleBar_->show();
    leftEdge_->show();
    rightEdge_->show();
    bottomEdge_->show();
    // The maximum comes back before the geometry, so the saved geometry is applied within it.
    setMaximumSize(savedLargest_);
    if (wasMaximized_)
        showMaximized();
    else
        setGeometry(savedGeometry_);
    // A frame as large as the screen comes back without a resize: lay it out here.
    QResizeEvent relayout(size(), size());
    resizeEvent(&relayout);
}

void RemoteViewerFrame::resizeEvent(QResizeEvent* event)
{
    if (fullScreen_) {
        // Skips SkinnedFrame's resize, which would round the corners and lay out the hidden title.
        QWidget::resizeEvent(event);
        content_->setGeometry(rect());
        fullScreenBar_->move((width() - fullScreenBar_->width()) / 2, 0);
        fullScreenBar_->raise();
        return;
    }
    SkinnedFrame::resizeEvent(event); // rounded corners again
    // Keeps a lit picture while the pointer is on a button; an empty name means none was loaded
    // yet.
    setTitleButtons(titleRight_->skinName().isEmpty() ? titleButtons : titleRight_->skinName());
    // The indicator sits just left of the title buttons but never closer than 60 pixels to the
    // caption's left: at width 800 it is at 800-144-128 = 528.
    indicator_->move(std::max(caption_->x() + 60, width() - TitleButtonsWidth - IndicatorSize.width()), 0);
    // The caption takes what is left, 4 pixels short of the indicator, and never a negative width.
    caption_->resize(std::max(0, indicator_->x() - caption_->x() - 4), TitleHeight);
}

} // namespace telmir
